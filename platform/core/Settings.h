#pragma once
// Program settings: endpoints, fallback values, secrets' file names. Code asks with the default it
// would use; a config file and command-line overrides replace defaults. Process-wide: settings describe
// the installation, not one run of the main loop.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct Settings {
    static std::string GetString(std::string_view key, std::string_view fallback);
    static int64_t GetInt(std::string_view key, int64_t fallback);
    static void Set(std::string_view key, std::string value);
    // Reads "key = value" lines ('#' starts a comment). False, with one line naming the file and the
    // line, when it cannot be read or a line is not of that form; nothing is changed then.
    static bool LoadFile(const std::filesystem::path& file);
    // Takes "key=value".
    static bool SetFromText(std::string_view assignment);
    static void Clear();
};
