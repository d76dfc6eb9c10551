#pragma once
// One kill-feed entry: the killer's name on the left, the killed robot's on the right. The entries are
// copies of the "MatchLogEvent" pool, whose content gives the two texts "LeftName" and "RightName"; the
// entry's look (its rect, background and the mark between the names) is added to a copy the first time
// the feed takes it.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

#include <string>

class GameObject;
class Text;

namespace GamePlay {

class MatchLogEvent : public Component {
public:
    static constexpr float kWidth = 340;    // canvas units
    static constexpr float kHeight = 34;    // canvas units
    static constexpr float kFontSize = 20;  // canvas units
    static constexpr Color kOpponentColor{0.95f, 0.22f, 0.16f, 1};
    static constexpr Color kOwnColor = Color::white();

    Text* leftName = nullptr;
    Text* rightName = nullptr;

    // The entry component of a pool copy, made with the entry's look on first use; null when the copy
    // lacks its two texts.
    static MatchLogEvent* Of(GameObject& entry);

    // Writes both names, each red when that robot is an opponent of the local team, else white.
    void Write(const std::string& left, bool leftIsOpponent, const std::string& right, bool rightIsOpponent);
};

}  // namespace GamePlay
