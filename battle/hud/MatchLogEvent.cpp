#include "MatchLogEvent.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace GamePlay {

namespace {
constexpr float kMarkSize = 22;  // the crosshair mark between the names
constexpr float kNameWidth = (MatchLogEvent::kWidth - kMarkSize) / 2 - 8;
constexpr Color kBackground{0, 0, 0, 0.45f};

Text* NameText(GameObject& entry, const char* name, Vector2 anchor, TextAnchor alignment) {
    Transform* found = entry.transform().Find(name);
    Text* text = found ? found->gameObject()->GetComponent<Text>() : nullptr;
    if (!text) return nullptr;
    auto* rect = found->gameObject()->GetComponent<RectTransform>();
    if (!rect) rect = found->gameObject()->AddComponent<RectTransform>();
    rect->SetAnchor(anchor, {anchor.x == 0 ? 6.0f : -6.0f, 0}, {kNameWidth, MatchLogEvent::kHeight});
    text->fontSize = MatchLogEvent::kFontSize;
    text->alignment = alignment;
    text->shadow = true;
    text->raycastTarget = false;
    return text;
}
}  // namespace

MatchLogEvent* MatchLogEvent::Of(GameObject& entry) {
    if (auto* existing = entry.GetComponent<MatchLogEvent>()) return existing;
    Text* left = NameText(entry, "LeftName", {0, 0.5f}, TextAnchor::MiddleRight);
    Text* right = NameText(entry, "RightName", {1, 0.5f}, TextAnchor::MiddleLeft);
    if (!left || !right) {
        Debug::LogError("MatchLogEvent: the entry {} has no LeftName and RightName texts", entry.name());
        return nullptr;
    }
    auto* rect = entry.GetComponent<RectTransform>();
    if (!rect) rect = entry.AddComponent<RectTransform>();
    rect->SetAnchor({1, 1}, {0, 0}, {kWidth, kHeight});
    auto* background = entry.AddComponent<Image>();
    background->sprite = "rounded";
    background->color = kBackground;
    background->raycastTarget = false;
    GameObject* markObject = GameObject::Create("Mark", &entry.transform());
    markObject->AddComponent<RectTransform>()->SetAnchor({0.5f, 0.5f}, {0, 0}, {kMarkSize, kMarkSize});
    auto* mark = markObject->AddComponent<Image>();
    mark->sprite = "crosshair";
    mark->raycastTarget = false;

    auto* event = entry.AddComponent<MatchLogEvent>();
    event->leftName = left;
    event->rightName = right;
    return event;
}

void MatchLogEvent::Write(const std::string& left, bool leftIsOpponent, const std::string& right,
                          bool rightIsOpponent) {
    if (leftName) {
        leftName->text = left;
        leftName->color = leftIsOpponent ? kOpponentColor : kOwnColor;
    }
    if (rightName) {
        rightName->text = right;
        rightName->color = rightIsOpponent ? kOpponentColor : kOwnColor;
    }
}

}  // namespace GamePlay
