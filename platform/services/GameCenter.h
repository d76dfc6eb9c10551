#pragma once
// The platform account service of iPhones: the local player's identity-verification record. A desktop
// has none: the service reports itself absent unless the settings give a player ("game_center.player_id")
// and the rest of the record ("game_center.*"). The signature and salt never reach the log.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct GameCenterIdentity {
    std::string publicKeyUrl;
    uint64_t timestamp = 0;
    std::string signature;
    std::string salt;
    std::string playerId;
    std::string alias;
    std::string bundleId;
};

class GameCenter {
public:
    static bool IsAvailable();
    // The record, delivered to `done`; nothing when the service is absent.
    static void GenerateIdentityVerificationSignature(
        const std::function<void(const std::optional<GameCenterIdentity>&)>& done);
};
