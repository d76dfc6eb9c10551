#include "PlayerScoreBar.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

namespace GamePlay {

PlayerScoreBar* PlayerScoreBar::Create(const std::string& objectName, Transform* parent) {
    GameObject* row = GameObject::Create(objectName, parent);
    row->SetActive(false);
    auto* bar = row->AddComponent<PlayerScoreBar>();
    bar->position = GameObject::Create("Position", &row->transform())->AddComponent<Text>();
    bar->name = GameObject::Create("Name", &row->transform())->AddComponent<Text>();
    bar->kills = GameObject::Create("Kills", &row->transform())->AddComponent<Text>();
    bar->deaths = GameObject::Create("Deaths", &row->transform())->AddComponent<Text>();
    return bar;
}

void PlayerScoreBar::Initial(bool isRedColor, int newPosition, const std::string& newName, int newKills,
                             int newDeaths) {
    gameObject()->SetActive(true);
    row_ = {newPosition, newName, newKills, newDeaths, isRedColor};
    if (position) position->text = std::to_string(newPosition);
    if (name) {
        name->text = newName;
        name->color = isRedColor ? kRedColor : Color::white();
    }
    if (kills) kills->text = std::to_string(newKills);
    if (deaths) deaths->text = std::to_string(newDeaths);
}

}  // namespace GamePlay
