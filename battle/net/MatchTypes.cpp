/*
 * Finds robot records by a linear scan on playerId; Set uses the same lookup, so it never appends
 * an id already present.
 */
#include "MatchTypes.h"

#include <algorithm>

const SpawnPlayerInfoStruct* SpawnInfoStructs::Find(int32_t playerId) const {
    auto it = std::find_if(records_.begin(), records_.end(),
                           [playerId](const SpawnPlayerInfoStruct& r) { return r.playerId == playerId; });
    return it == records_.end() ? nullptr : &*it;
}

SpawnPlayerInfoStruct* SpawnInfoStructs::Find(int32_t playerId) {
    return const_cast<SpawnPlayerInfoStruct*>(static_cast<const SpawnInfoStructs*>(this)->Find(playerId));
}

void SpawnInfoStructs::Set(SpawnPlayerInfoStruct record) {
    // A replaced record keeps its place in the order; an append may reallocate, leaving pointers
    // from Find dangling.
    if (SpawnPlayerInfoStruct* existing = Find(record.playerId))
        *existing = std::move(record);
    else
        records_.push_back(std::move(record));
}
