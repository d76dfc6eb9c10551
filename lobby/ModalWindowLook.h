#pragma once
// The look shared by the lobby's modal windows and screens.
#include "platform/core/GameObject.h"
#include "platform/math/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiBuild.h"

#include <string>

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

// The close cross at the top right of a panel.
inline Button* CloseCross(Transform* panel) {
    GameObject* close = UiBuild::Node("CloseButton", panel, {1, 1}, {-38, -38}, {56, 56});
    Button* button = UiBuild::AddButton(close, "rounded", kButtonBase);
    UiBuild::AddText(UiBuild::Fill("Cross", &close->transform()), "✕", Look(30, true));
    return button;
}

// A small window: a panel on `root` with a wrapped text in the middle, one main button below it and the
// close cross.
struct SmallWindow {
    Text* text = nullptr;
    Button* mainBtn = nullptr;
    Button* closeBtn = nullptr;
};
inline SmallWindow BuildSmallWindow(GameObject& root, const std::string& textName, const std::string& text,
                                    const std::string& buttonName, const std::string& buttonLabel,
                                    float buttonWidth, Color buttonColor) {
    using namespace UiBuild;
    Place(&root, {0.5f, 0.5f}, {0, 0}, {680, 360});
    AddImage(&root, "rounded", kPanel, true);
    Transform* p = &root.transform();
    SmallWindow window;
    window.text = AddText(Node(textName, p, {0.5f, 0.5f}, {0, 40}, {600, 190}), text, Look(28));
    window.text->wrap = true;
    GameObject* main = Node(buttonName, p, {0.5f, 0}, {0, 62}, {buttonWidth, 70});
    window.mainBtn = AddButton(main, "rounded", buttonColor);
    AddText(Fill("ButtonText", &main->transform()), buttonLabel, Look(28, true));
    window.closeBtn = CloseCross(p);
    return window;
}

}  // namespace ModalWindowLook
