#include "UrlOpener.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const SettingKey kOpenerSetting{"services.url_opener"};
constexpr std::string_view kDefaultOpener = "xdg-open";

std::mutex lastLock;
std::string last;

// http(s) only, and nothing the opener could read as an option or a second argument.
bool Acceptable(std::string_view url) {
    if (!(url.starts_with("https://") || url.starts_with("http://"))) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

bool UrlOpener::OpenURL(std::string_view url) {
    {
        std::lock_guard<std::mutex> hold(lastLock);
        last = std::string(url);
    }
    if (!Acceptable(url)) {
        Debug::LogWarning("UrlOpener: not an address to open: '{}'", url);
        return false;
    }
    std::string opener = Settings::GetString(kOpenerSetting.name, kDefaultOpener);
    std::string argument(url);
    std::vector<char*> argv{opener.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        Debug::Log("UrlOpener: no program '{}' to open {} ({})", opener, url, std::strerror(failed));
        return false;
    }
    // Reaped off the main loop: the opener may take a while, and the game does not wait for it.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::string UrlOpener::LastUrl() {
    std::lock_guard<std::mutex> hold(lastLock);
    return last;
}
