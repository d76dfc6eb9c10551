/*
 * Supplies the program-wide texts that are looked up at run time: the version comes from the
 * device layer, the pass and the store links from the settings, with the constants here as
 * fallbacks.
 */
#include "GP.h"

#include "platform/core/Settings.h"
#include "platform/storage/Device.h"

namespace {
// Renaming a key leaves a deployment's existing value unread, and the default is used again.
const SettingKey kClientPassSetting{"backend.client_pass"};
const SettingKey kGoogleMarketUrlSetting{"store.google_market_url"};
const SettingKey kAppStoreUrlSetting{"store.app_store_url"};
// The client pass the game ships with; a deployment gives its own through the setting.
constexpr std::string_view kDefaultClientPass = "47193";
constexpr std::string_view kDefaultGoogleMarketUrl =
    "https://play.google.com/store/apps/details?id=com.brasmoria.game";
constexpr std::string_view kDefaultAppStoreUrl = "https://apps.apple.com/app/brasmoria/id1493217650";
}  // namespace

std::string GP::version() { return Device::ApplicationVersion(); }

std::string GP::pass() { return Settings::GetString(kClientPassSetting.name, kDefaultClientPass); }

std::string GP::googleMarketUrl() {
    return Settings::GetString(kGoogleMarketUrlSetting.name, kDefaultGoogleMarketUrl);
}

std::string GP::appStoreUrl() { return Settings::GetString(kAppStoreUrlSetting.name, kDefaultAppStoreUrl); }
