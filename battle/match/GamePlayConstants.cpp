#include "GamePlayConstants.h"

#include "GameInfo.h"
#include "backend/Records.h"
#include "platform/core/Log.h"

namespace GamePlay {

namespace {

// The server's timing row for this battle's mode, or null for the built-in values.
const TimingsData* ServerTimings() {
    const BattleParamsData* params = GameInfo::BattleParams();
    if (!params || params->timings.empty()) return nullptr;
    const size_t index = static_cast<size_t>(GamePlayConstants::ArrayMode() + (GameInfo::IsAr() ? 1 : 0));
    if (index >= params->timings.size()) {
        // A row the server did not send: the built-in timings are the sound answer.
        Debug::LogWarningOnce(
            fmt::format("battle parameters have {} timing rows, none at {}; using the built-in timings",
                        params->timings.size(), index));
        return nullptr;
    }
    return &params->timings[index];
}

}  // namespace

int GamePlayConstants::ArrayMode() { return GameInfo::IsSinglePlayer() ? 0 : 2; }

float GamePlayConstants::GetPreparationTime() {
    if (const TimingsData* t = ServerTimings()) return t->T_F;
    return GameInfo::IsAr() ? Ar_OfflinePreparationTime : OfflinePreparationTime;
}

float GamePlayConstants::GetDrivingTime() {
    const TimingsData* t = ServerTimings();
    return t ? t->T_B : OfflineDrivingTime;
}

float GamePlayConstants::GetGameTime() {
    const TimingsData* t = ServerTimings();
    return t ? t->T_M : OfflineGameTime;
}

float GamePlayConstants::GetRespawnTime() {
    const TimingsData* t = ServerTimings();
    return t ? t->T_R : OfflineRespawnTime;
}

}  // namespace GamePlay
