#pragma once
// One row of a result panel: the 1-based position, the name, the kills and the deaths, each a text. The
// name is red for an opponent and white otherwise. A row shows when its object is active.
//
// The red of the name is too dark to read on the panel's dark grey, so an opponent's row is drawn on a
// light plate with dark figures, and every other row on a dark plate with white ones.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

#include <string>

class Image;
class Text;
class Transform;

namespace GamePlay {

// What a filled row says, read back from its texts' values.
struct ScoreRow {
    int position = 0;  // 1-based rank
    std::string name;
    int kills = 0;
    int deaths = 0;
    bool isRedColor = false;
};

class PlayerScoreBar : public Component {
public:
    static constexpr Color kRedColor{0.72f, 0.024f, 0.03f, 1};
    static constexpr Color kPlateColor{0.24f, 0.26f, 0.31f, 1};
    static constexpr Color kRedPlateColor{0.93f, 0.91f, 0.89f, 1};
    static constexpr Color kRedFiguresColor{0.12f, 0.13f, 0.16f, 1};

    Text* position = nullptr;
    Text* name = nullptr;
    Text* kills = nullptr;
    Text* deaths = nullptr;
    Image* plate = nullptr;  // the row's background, when the layout gives it one

    // A hidden row named `objectName` under `parent`, with its four texts as children.
    static PlayerScoreBar* Create(const std::string& objectName, Transform* parent);

    // Shows the row and writes it; `position` is 1-based.
    void Initial(bool isRedColor, int position, const std::string& name, int kills, int deaths);

    // What the row says; meaningful once Initial has run.
    const ScoreRow& Row() const { return row_; }

private:
    ScoreRow row_;
};

}  // namespace GamePlay
