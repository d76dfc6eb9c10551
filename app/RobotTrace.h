#pragma once
// A record of where this device shows every robot of the battle, frame by frame, for measuring how
// closely the robots driven elsewhere follow their drivers. One line per robot per frame:
//   <steady clock ms> <robot id> <1 when this device drives the robot, else 0> <x> <z>
// The steady clock is the machine's, shared by every process on it, so records of several game
// processes on one machine can be laid side by side.
#include "platform/core/Engine.h"

#include <cstdio>
#include <filesystem>

namespace Game {

// An engine system: it samples once per frame, after the frame's updates.
class RobotTrace : public EngineSystem {
public:
    RobotTrace() = default;
    ~RobotTrace() override;
    RobotTrace(const RobotTrace&) = delete;
    RobotTrace& operator=(const RobotTrace&) = delete;

    // False, after one line, when the file cannot be written.
    bool Open(const std::filesystem::path& path);
    // Records the robots on the field now (the living ones, after this frame's moves).
    void Render() override;

private:
    std::FILE* file_ = nullptr;
};

}  // namespace Game
