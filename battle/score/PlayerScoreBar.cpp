/*
 * Builds and fills one row of a result table. Create makes it with four empty-handed text
 * children, and Initial writes the values, chooses the colours and activates it. The values are
 * also kept in row_, so readers need not parse the texts.
 */
#include "PlayerScoreBar.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"

namespace GamePlay {

PlayerScoreBar* PlayerScoreBar::Create(const std::string& objectName, Transform* parent) {
    GameObject* row = GameObject::Create(objectName, parent);
    // Stays inactive until Initial, so an unfilled row is neither seen nor counted among the shown
    // rows.
    row->SetActive(false);
    auto* bar = row->AddComponent<PlayerScoreBar>();
    bar->position = UiBuild::TextChild("Position", &row->transform());
    bar->name = UiBuild::TextChild("Name", &row->transform());
    bar->kills = UiBuild::TextChild("Kills", &row->transform());
    bar->deaths = UiBuild::TextChild("Deaths", &row->transform());
    return bar;
}

void PlayerScoreBar::Initial(bool isRedColor, int newPosition, const std::string& newName, int newKills,
                             int newDeaths) {
    gameObject()->SetActive(true);
    row_ = {newPosition, newName, newKills, newDeaths, isRedColor};
    if (position) position->text = std::to_string(newPosition);
    if (name) {
        name->text = newName;
        // Set in both cases because rows are reused: a row that was red must turn white again.
        name->color = isRedColor ? kRedColor : Color::white();
    }
    if (kills) kills->text = std::to_string(newKills);
    if (deaths) deaths->text = std::to_string(newDeaths);
    const Color figures = isRedColor ? kRedFiguresColor : Color::white();
    for (Text* text : {position, kills, deaths})
        if (text) text->color = figures;
    // Create leaves plate null; a row has one only if its layout assigns it.
    if (plate) plate->color = isRedColor ? kRedPlateColor : kPlateColor;
}

}  // namespace GamePlay
