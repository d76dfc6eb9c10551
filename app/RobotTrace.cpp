/*
 * Writes a text log of robot positions while a match runs. Open creates the file, Render appends
 * to it on each call, and the destructor closes it; without an open file or a current match,
 * Render writes nothing.
 */
#include "RobotTrace.h"

#include "battle/match/GamePlayManager.h"
#include "battle/net/ClientThing.h"
#include "battle/net/SyncControlServer.h"
#include "battle/robot/RobotBehaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

#include <chrono>
#include <cstring>

namespace Game {

RobotTrace::~RobotTrace() {
    if (file_) std::fclose(file_);
}

bool RobotTrace::Open(const std::filesystem::path& path) {
    // Mode "w" empties a file already at this path, so a trace holds one run only.
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) Debug::LogError("cannot write the robot trace {}: {}", path.string(), std::strerror(errno));
    return file_ != nullptr;
}

void RobotTrace::Render() {
    GamePlay::GamePlayManager* match = GamePlay::GamePlayManager::Instance();
    if (!file_ || !match) return;
    // Read once before the loop, so that all robots of a frame share one timestamp.
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch());
    for (const auto& [id, ref] : match->AllRobots) {
        GamePlay::RobotBehaviour* robot = ref.get();
        if (!robot || !robot->gameObject()->activeInHierarchy() || robot->CurrentHp <= 0) continue;
        // This device drives its own robot and, when it hosts, the robots its bot logic drives.
        const auto* sync = robot->GetComponent<GamePlay::SyncControlServer>();
        // On the host, a robot without a sync component counts as driven here too.
        const bool own =
            id == ClientThing::LocalPlayerId || (ClientThing::IsServer && (!sync || sync->isBot));
        const Vector3 p = robot->transform()->position();
        std::fprintf(file_, "%.1f %d %d %.3f %.3f\n", ms.count(), id, own ? 1 : 0, p.x, p.z);
    }
}

}  // namespace Game
