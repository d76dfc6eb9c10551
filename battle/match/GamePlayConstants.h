#pragma once
// The phase durations of a match, in seconds: the server's timings when it sent them, else built-in.

namespace GamePlay {

struct GamePlayConstants {
    static constexpr float OfflinePreparationTime = 3;
    static constexpr float Ar_OfflinePreparationTime = 10;
    static constexpr float OfflineDrivingTime = 2;
    static constexpr float OfflineGameTime = 150;
    static constexpr float OfflineRespawnTime = 3;

    static float GetPreparationTime();
    static float GetDrivingTime();
    static float GetGameTime();
    static float GetRespawnTime();
    // 0 in a single-player battle, 2 in a multiplayer one; plus 1 in AR gives the timing row.
    static int ArrayMode();
};

}  // namespace GamePlay
