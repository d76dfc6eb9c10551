#pragma once
// Program settings: endpoints, fallback values, secrets' file names. Code asks with the default it
// would use; a config file and command-line overrides replace defaults. Process-wide: settings describe
// the installation, not one run of the main loop.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// A key the program reads. Declared at namespace scope beside the code that reads it, so that a config
// file or a command-line override naming any other key is refused rather than silently ignored.
struct SettingKey {
    explicit SettingKey(std::string_view name);
    const std::string_view name;
};

struct Settings {
    static std::string GetString(std::string_view key, std::string_view fallback);
    static int64_t GetInt(std::string_view key, int64_t fallback);
    static void Set(std::string_view key, std::string value);
    // Reads "key = value" lines ('#' starts a comment). False, with one line naming the file and the
    // line, when it cannot be read, a line is not of that form or names a key no SettingKey declares;
    // nothing is changed then.
    static bool LoadFile(const std::filesystem::path& file);
    // Takes "key=value" of a declared key; false, with one line for an undeclared key.
    static bool SetFromText(std::string_view assignment);
    static void Clear();
};
