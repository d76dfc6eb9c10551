#pragma once
// A robot's characteristics and the formulas that turn them into battle values. Server unit parameters
// take precedence over the built-in constants; all arithmetic is single precision.
#include <cstdint>

namespace GamePlay {

struct RobotsConstantsCharacteristics {
    struct RobotCharacteristics {
        int32_t strength = 3;
        int32_t endurance = 3;
        int32_t speed = 3;
    };

    static constexpr float ReserveEndurance = 100;  // base hit points
    static constexpr float MoveSpeed = 1.5f;        // base speed
    static constexpr float speedModeConst = 11;     // multiplier of every movement speed
    static constexpr float AccelerationFactor = 2;
    static constexpr float AccelerationDuration = 1.5f;  // seconds
    static constexpr float AccelerationCd = 10;          // seconds; no server value
    static constexpr float BulletRange = 60;             // world units: shot reach and field of view
    static constexpr float BulletDamage = 4;
    static constexpr int BulletsRateFire = 5;  // shots per second
    static constexpr int BulletsClipSize = 15;
    static constexpr float BulletsCd = 6;  // seconds to reload an emptied clip
    static constexpr float RocketDamage = 20;
    static constexpr float RocketSpeed = 6;  // multiple of the robot's movement speed
    static constexpr float RocketCd = 3;
    static constexpr float RegenerationCd = 4;  // seconds without damage before healing
    static constexpr float RegenerationRatio = 0.2f;

    static RobotCharacteristics GetRobotCharacteristics(int robotId);
    static float GetMaxHp(int endurance);
    static float GetMoveSpeed(int speed);  // world units per second
    static float GetAccelerationSpeed(int speed);
    static float GetBulletDamage(int strength);
    static float GetRocketDamage(int strength);
    static float GetRocketSpeed(int robotId, int speed);
    static float GetBulletsRateFire();  // seconds between two shots
    static int GetBulletsClipSize();
    static float GetBulletsCd();
    static float GetRocketCd();
    static float GetRegenerationCd(int robotId);
    static float GetRegenerationPerSecond(int robotId, int endurance);  // hit points per healing tick
};

}  // namespace GamePlay
