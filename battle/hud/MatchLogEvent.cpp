/*
 * Dresses a plain pooled object as a kill-feed row and writes the names into it. Of does the
 * dressing once per copy and leaves a MatchLogEvent component on it as the sign that it is done;
 * Write then runs for each kill on the texts Of found.
 */
#include "MatchLogEvent.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"

namespace GamePlay {

namespace {
constexpr float kMarkSize = 22;  // the crosshair mark between the names
// Each side of the mark has (340 - 22) / 2 = 159 units. The 8 taken off covers the 6-unit offset
// from the entry's edge and a gap of 2 before the mark, leaving 151.
constexpr float kNameWidth = (MatchLogEvent::kWidth - kMarkSize) / 2 - 8;
constexpr Color kBackground{0, 0, 0, 0.45f};

// Finds a child's text and places it, or returns null when the child or its Text is absent. The
// offset's sign follows the anchor, so both names move inwards from their edge.
Text* NameText(GameObject& entry, const char* name, Vector2 anchor, TextAnchor alignment) {
    Transform* found = entry.transform().Find(name);
    Text* text = found ? found->gameObject()->GetComponent<Text>() : nullptr;
    if (!text) return nullptr;
    UiBuild::RectOf(found->gameObject())
        ->SetAnchor(anchor, {anchor.x == 0 ? 6.0f : -6.0f, 0}, {kNameWidth, MatchLogEvent::kHeight});
    // Weight and colour stay the pool copy's; Write colours the names.
    UiBuild::Style(text, {MatchLogEvent::kFontSize, alignment, text->bold, text->color, true});
    return text;
}
}  // namespace

MatchLogEvent* MatchLogEvent::Of(GameObject& entry) {
    if (auto* existing = entry.GetComponent<MatchLogEvent>()) return existing;
    // The left name is aligned right and the right name left, so both sit close to the mark
    // whatever their length.
    Text* left = NameText(entry, "LeftName", {0, 0.5f}, TextAnchor::MiddleRight);
    Text* right = NameText(entry, "RightName", {1, 0.5f}, TextAnchor::MiddleLeft);
    if (!left || !right) {
        Debug::LogError("MatchLogEvent: the entry {} has no LeftName and RightName texts", entry.name());
        return nullptr;
    }
    UiBuild::RectOf(&entry)->SetAnchor({1, 1}, {0, 0}, {kWidth, kHeight});
    UiBuild::AddImage(&entry, "rounded", kBackground);
    UiBuild::AddImage(
        UiBuild::Pinned("Mark", &entry.transform(), {0.5f, 0.5f}, {0, 0}, {kMarkSize, kMarkSize}),
        "crosshair", Color::white());

    // Added last, after both texts are known to exist. A reused copy returns at the top of Of, so
    // it does not get a second background or mark.
    auto* event = entry.AddComponent<MatchLogEvent>();
    event->leftName = left;
    event->rightName = right;
    return event;
}

// Sets the colours as well as the names each time, because a reused copy still carries those of
// its previous kill.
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
