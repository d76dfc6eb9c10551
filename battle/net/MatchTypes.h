#pragma once
// The value records of the match messages, shared by the match controller (which keeps them) and the
// message layer (which writes and reads them).
#include "battle/net/messages/RobotTransform.h"

#include <cstdint>
#include <string>
#include <vector>

// The host's record of one robot of the battle.
struct SpawnPlayerInfoStruct {
    int32_t playerId = 0;
    int32_t spawnPointId = 0;  // index into the battlefield's spawn points
    std::string robotId;       // robot model resource name ("UNIT_0", "BOT_2")
    int32_t skinId = 0;
    int32_t teamId = 0;
    std::string playerName;
};

// The records by player id, kept in the order the robots were created (the creation fan-out walks them in
// that order).
class SpawnInfoStructs {
public:
    bool ContainsKey(int32_t playerId) const { return Find(playerId) != nullptr; }
    const SpawnPlayerInfoStruct* Find(int32_t playerId) const;
    SpawnPlayerInfoStruct* Find(int32_t playerId);
    // Replaces the record of `record.playerId`, or appends it.
    void Set(SpawnPlayerInfoStruct record);
    const std::vector<SpawnPlayerInfoStruct>& records() const { return records_; }
    size_t size() const { return records_.size(); }

private:
    std::vector<SpawnPlayerInfoStruct> records_;
};
