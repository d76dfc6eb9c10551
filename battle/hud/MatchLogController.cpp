/*
 * Turns kill events into a short stack of pooled entries. OnKilling pulls and fills an entry,
 * Update ages the list with a single clock, and both drop entries through RemoveOldest and then
 * call Relayout to close the gap. The list holds references that can go empty when an object is
 * destroyed, so the code checks them before use.
 */
#include "MatchLogController.h"

#include "MatchLogEvent.h"
#include "battle/match/EventManager.h"
#include "battle/match/PoolManager.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace GamePlay {

// The subscription holds this object's address, so OnDestroy must end it with the same event and
// method.
void MatchLogController::Awake() {
    EventManager::StartListening(EventManagerDataBase::si_si_Killing, this, &MatchLogController::OnKilling);
}

void MatchLogController::OnDestroy() {
    EventManager::StopListening(EventManagerDataBase::si_si_Killing, this, &MatchLogController::OnKilling);
}

void MatchLogController::OnKilling(const std::string& killerName, int killerTeam,
                                   const std::string& killedName, int killedTeam) {
    if (!content) return;
    GameObject* entry = PoolManager::Pull(kPoolKey, content->position(), content->rotation());
    if (!entry) return;
    entry->transform().SetParent(content);
    entry->transform().SetLocalScale(Vector3::one());
    MatchLogEvent* event = MatchLogEvent::Of(*entry);
    if (!event) {
        // An entry without its texts goes straight back to the pool and never joins the list.
        entry->SetActive(false);
        return;
    }
    eventsList.emplace_back(entry);
    const int localTeam = ClientThing::LocalPlayerTeamId;
    event->Write(killerName, killerTeam != localTeam, killedName, killedTeam != localTeam);
    // The entry has already been added, so the fourth makes the size 4 and the first leaves. That
    // also restarts the clock: with kills at 0, 1, 2 and 2.5 seconds, the second entry goes at
    // about 5.5.
    if (static_cast<int>(eventsList.size()) > kMaxEvents) RemoveOldest();
    Relayout();
}

void MatchLogController::Update() {
    // Entries destroyed from outside go first, so that they neither keep the clock running nor use
    // up a removal.
    std::erase_if(eventsList, [](const Ref<GameObject>& entry) { return !entry; });
    if (eventsList.empty()) return;
    currentRemoveEventTimer += Time::deltaTime();
    if (currentRemoveEventTimer >= removeEventTimer) {
        RemoveOldest();
        Relayout();
    }
}

void MatchLogController::RemoveOldest() {
    if (eventsList.empty()) return;
    if (GameObject* oldest = eventsList.front().get()) oldest->SetActive(false);
    eventsList.erase(eventsList.begin());
    currentRemoveEventTimer = 0;
}

void MatchLogController::Relayout() {
    float top = 0;
    for (const Ref<GameObject>& entry : eventsList) {
        if (!entry) continue;
        // Rows sit at 0, -38 and -76, since y grows upwards; a destroyed entry takes no row.
        if (auto* rect = entry->GetComponent<RectTransform>()) rect->anchoredPosition = {0, top};
        top -= kRowStep;
    }
}

}  // namespace GamePlay
