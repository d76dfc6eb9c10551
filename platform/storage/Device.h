#pragma once
// What the game asks of the device: where its data lives, a stable device id, the system language
// and the application's version.
#include <filesystem>
#include <string>
#include <system_error>

struct Device {
    // The application's data folder: the setting "storage.dir", else $XDG_DATA_HOME/brasmoria, else
    // ~/.local/share/brasmoria. Created when missing.
    static std::filesystem::path DataPath();
    // The same folder; `error` says why it could not be created, and nothing is logged.
    static std::filesystem::path DataPath(std::error_code& error);
    // A random 128-bit id in hex, made on first use and kept in the data folder.
    static std::string DeviceUniqueIdentifier();
    // The system language from the environment ("ru" for ru_RU.UTF-8); "en" when none is set.
    static std::string SystemLanguage();
    static std::string ApplicationVersion();
};
