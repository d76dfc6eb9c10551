/*
 * Answers from settings, environment variables and one small file, keeping nothing in memory
 * between calls. The data folder is worked out and created on each request, and the device id is
 * stored inside it, so pointing the setting at another folder gives another id.
 */
#include "Device.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

#include <cstdlib>
#include <fstream>
#include <random>

namespace {
constexpr const char* kDeviceIdFile = "device_id";
const SettingKey kDataFolderSetting{"storage.dir"};
}  // namespace

std::filesystem::path Device::DataPath(std::error_code& error) {
    std::filesystem::path dir = Settings::GetString(kDataFolderSetting.name, "");
    if (dir.empty()) {
        // A variable that is set but empty counts as unset; joined as it is, it would give the
        // relative path "brasmoria" in the working directory.
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            dir = std::filesystem::path(xdg) / "brasmoria";
        else if (const char* home = std::getenv("HOME"); home && *home)
            dir = std::filesystem::path(home) / ".local" / "share" / "brasmoria";
        else
            dir = std::filesystem::temp_directory_path() / "brasmoria";
    }
    error.clear();
    // A folder that already exists is not an error. The path is returned even on failure, so that
    // the caller can name it in a message.
    std::filesystem::create_directories(dir, error);
    return dir;
}

std::filesystem::path Device::DataPath() {
    std::error_code ec;
    std::filesystem::path dir = DataPath(ec);
    if (ec) Debug::LogError("{}: the data folder cannot be created: {}", dir.string(), ec.message());
    return dir;
}

std::string Device::DeviceUniqueIdentifier() {
    const auto file = DataPath() / kDeviceIdFile;
    std::string id;
    // Reading with >> drops the trailing newline. A missing, shortened or edited file fails the
    // test, and a new id then replaces its contents.
    if (std::ifstream in(file);
        in >> id && id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos)
        return id;
    std::random_device rd;
    static constexpr char kHex[] = "0123456789abcdef";
    id.clear();
    // 32 hex digits of 4 bits each make the 128 bits.
    for (int i = 0; i < 32; ++i) id += kHex[rd() % 16];
    std::ofstream out(file, std::ios::trunc);
    out << id << '\n';
    if (!out) Debug::LogError("{}: the device id cannot be kept", file.string());
    return id;
}

std::string Device::SystemLanguage() {
    // The order is the one POSIX gives these variables. The name is cut at the first separator, so
    // "pt_BR.UTF-8" gives "pt" and "de@euro" gives "de"; a name without one stays whole.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v || std::string_view(v) == "C" || std::string_view(v) == "POSIX") continue;
        std::string lang(v);
        return lang.substr(0, lang.find_first_of("_.@"));
    }
    return "en";
}

std::string Device::ApplicationVersion() { return BRASMORIA_VERSION; }
