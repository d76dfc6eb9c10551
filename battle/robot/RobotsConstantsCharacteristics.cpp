/*
 * Computes battle numbers from characteristic points, choosing at each call between the server's
 * records and the built-in constants, so nothing is cached here. Unit row 0 gives the base health,
 * speed and damage, weapon row 0 the bullet timing and clip, weapon row 1 the rocket speed and
 * reload, and the regeneration rows are indexed by robot id. GetMoveSpeed also feeds acceleration
 * and rocket speed, and GetMaxHp feeds healing, so a change to either spreads to those.
 */
#include "RobotsConstantsCharacteristics.h"

#include "backend/Records.h"
#include "battle/match/GameInfo.h"
#include "platform/core/Log.h"
#include "profile/PlayerInfoManager.h"

namespace GamePlay {

namespace {

// One test decides for every formula: the server sent unit parameters.
const BattleParamsData* ServerUnits() {
    const BattleParamsData* p = GameInfo::BattleParams();
    return p && !p->units.empty() ? p : nullptr;
}

// Row `index` of a server list when the server sent unit parameters. A list too short for the index
// falls back to the built-in value with one warning, rather than reading past it.
template <class Row>
const Row* ServerRow(const std::vector<Row> BattleParamsData::*list, size_t index, const char* listName) {
    // The gate is the unit list, not the list asked for: without units, weapon and regeneration
    // rows are ignored even if present, and no warning is logged.
    const BattleParamsData* p = ServerUnits();
    if (!p) return nullptr;
    const auto& rows = p->*list;
    // With a single weapon row, index 1 fails here, so the rocket getters use 6 and 3.
    if (index < rows.size()) return &rows[index];
    Debug::LogWarningOnce(
        fmt::format("battle parameters have {} {} rows, none at {}; using the built-in value", rows.size(),
                    listName, index));
    return nullptr;
}

const WeaponsData* Weapon(size_t index) { return ServerRow(&BattleParamsData::weapons, index, "weapons"); }

const HealthRegenData* HealthRegen(int robotId) {
    // Must come before the cast, which would turn -1 into a huge index and log it as a short list.
    if (robotId < 0) return nullptr;
    return ServerRow(&BattleParamsData::health_regen, static_cast<size_t>(robotId), "health_regen");
}

}  // namespace

using RCC = RobotsConstantsCharacteristics;

RCC::RobotCharacteristics RCC::GetRobotCharacteristics(int robotId) {
    PlayerInfoManager* store = GameInfo::InfoManager();
    // Missing player info or an empty list yields the default 3, 3, 3 silently; only a bad id or
    // absent stats is logged.
    if (!store || store->robotsData.empty()) return {};
    if (robotId < 0 || robotId >= static_cast<int>(store->robotsData.size()) ||
        !store->robotsData[static_cast<size_t>(robotId)].stats) {
        Debug::LogWarningOnce(fmt::format("robot types have no stats for robot {} ({} types); using 3, 3, 3",
                                          robotId, store->robotsData.size()));
        return {};
    }
    const StatsData& s = *store->robotsData[static_cast<size_t>(robotId)].stats;
    // Filled by position: power becomes strength and armor becomes endurance.
    return {s.power, s.armor, s.speed};
}

float RCC::GetMaxHp(int endurance) {
    const BattleParamsData* p = ServerUnits();
    // Each point adds a fifth of the base: endurance 3 on the built-in 100 gives 1.6 * 100 = 160.
    return (1.0f + 0.2f * static_cast<float>(endurance)) * (p ? p->units[0].P : ReserveEndurance);
}

float RCC::GetMoveSpeed(int speed) {
    const BattleParamsData* p = ServerUnits();
    // speedModeConst scales the server's base too. Built-in, speed 3 gives 2.2 * 1.5 * 11 = 36.3.
    return (1.0f + 0.4f * static_cast<float>(speed)) * (p ? p->units[0].S : MoveSpeed) * speedModeConst;
}

float RCC::GetAccelerationSpeed(int speed) { return GetMoveSpeed(speed) * AccelerationFactor; }

float RCC::GetBulletDamage(int strength) {
    const BattleParamsData* p = ServerUnits();
    return (1.0f + 0.2f * static_cast<float>(strength)) * (p ? p->units[0].A_G : BulletDamage);
}

float RCC::GetRocketDamage(int strength) {
    const BattleParamsData* p = ServerUnits();
    return (1.0f + 0.2f * static_cast<float>(strength)) * (p ? p->units[0].A_R : RocketDamage);
}

float RCC::GetRocketSpeed(int, int speed) {
    const WeaponsData* w = Weapon(1);
    return GetMoveSpeed(speed) * (w ? w->S_W : RocketSpeed);
}

float RCC::GetBulletsRateFire() {
    const WeaponsData* w = Weapon(0);
    // Turns shots per second into an interval: 5 becomes 0.2 seconds.
    return 1.0f / (w ? w->R_W : static_cast<float>(BulletsRateFire));
}

int RCC::GetBulletsClipSize() {
    const WeaponsData* w = Weapon(0);
    return w ? static_cast<int>(w->Q_W) : BulletsClipSize;
}

float RCC::GetBulletsCd() {
    const WeaponsData* w = Weapon(0);
    return w ? w->C_W : BulletsCd;
}

float RCC::GetRocketCd() {
    const WeaponsData* w = Weapon(1);
    return w ? w->C_W : RocketCd;
}

float RCC::GetRegenerationCd(int robotId) {
    const HealthRegenData* h = HealthRegen(robotId);
    return h ? h->T_0 : RegenerationCd;
}

float RCC::GetRegenerationPerSecond(int robotId, int endurance) {
    const HealthRegenData* h = HealthRegen(robotId);
    // Endurance 3 with built-in values heals 160 * 0.2 = 32 per tick.
    return GetMaxHp(endurance) * (h ? h->K_R : RegenerationRatio);
}

}  // namespace GamePlay
