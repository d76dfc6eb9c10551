/*
 * Builds the local player's identity record from settings, read anew for each request, and hands
 * it to the callback before returning. The player id alone decides whether the service counts as
 * present; the other fields may arrive empty or zero.
 */
#include "GameCenter.h"

#include "platform/core/Settings.h"

namespace {

const SettingKey kPlayerId{"game_center.player_id"};
const SettingKey kAlias{"game_center.alias"};
const SettingKey kBundleId{"game_center.bundle_id"};
const SettingKey kPublicKeyUrl{"game_center.public_key_url"};
const SettingKey kSignature{"game_center.signature"};
const SettingKey kSalt{"game_center.salt"};
const SettingKey kTimestamp{"game_center.timestamp"};

}  // namespace

bool GameCenter::IsAvailable() { return !Settings::GetString(kPlayerId.name, "").empty(); }

void GameCenter::GenerateIdentityVerificationSignature(
    const std::function<void(const std::optional<GameCenterIdentity>&)>& done) {
    // Calling an empty std::function would throw, and without a receiver there is no record to
    // build.
    if (!done) return;
    if (!IsAvailable()) return done(std::nullopt);
    GameCenterIdentity identity;
    identity.playerId = Settings::GetString(kPlayerId.name, "");
    identity.alias = Settings::GetString(kAlias.name, "");
    identity.bundleId = Settings::GetString(kBundleId.name, "");
    identity.publicKeyUrl = Settings::GetString(kPublicKeyUrl.name, "");
    identity.signature = Settings::GetString(kSignature.name, "");
    identity.salt = Settings::GetString(kSalt.name, "");
    // A negative number would wrap in the unsigned field, -1 becoming 18446744073709551615, so it
    // is given as 0.
    const int64_t timestamp = Settings::GetInt(kTimestamp.name, 0);
    identity.timestamp = timestamp > 0 ? static_cast<uint64_t>(timestamp) : 0;
    done(identity);
}
