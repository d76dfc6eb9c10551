#pragma once
// The look shared by the lobby's modal windows and screens.
#include "platform/math/Color.h"
#include "platform/ui/UiBuild.h"

namespace ModalWindowLook {

constexpr Color kBackdrop{0, 0, 0, 0.55f};
constexpr Color kPanel{0.12f, 0.14f, 0.18f, 0.97f};
constexpr Color kButtonBase{0.08f, 0.1f, 0.14f, 0.6f};
constexpr Color kAccept{0.2f, 0.55f, 0.28f, 1};

inline UiBuild::TextLook Look(float size, bool bold = false) {
    UiBuild::TextLook look;
    look.fontSize = size;
    look.bold = bold;
    return look;
}

}  // namespace ModalWindowLook
