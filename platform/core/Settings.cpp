/*
 * Holds the declared setting keys and their current values in one store guarded by a mutex.
 * SettingKey objects fill the set of known keys; file and command-line text is split, checked
 * against that set and only then stored. Readers get a copy of the value or their own fallback.
 */
#include "Settings.h"

#include "Log.h"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct Store {
    std::mutex mutex;  // the WebSocket thread may read endpoints
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> known;
};

// Built on first use, so SettingKey objects at namespace scope can register whatever order the
// source files initialise in.
Store& store() {
    static Store s;
    return s;
}

// Dropping a trailing '\r' lets files with Windows line ends load. The result views the caller's
// text and must not outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Only the first '=' separates, so "a = b=c" gives key "a" and value "b=c". An empty value is
// accepted, an empty key is not.
bool Split(std::string_view line, std::string& key, std::string& value) {
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = std::string(Trim(line.substr(0, eq)));
    value = std::string(Trim(line.substr(eq + 1)));
    return !key.empty();
}

// Takes the store's mutex, which is not recursive, so callers must not hold it.
bool Known(std::string_view key, std::string_view where) {
    std::lock_guard<std::mutex> lock(store().mutex);
    if (store().known.contains(key)) return true;
    std::string names;
    for (const std::string& name : store().known) names += (names.empty() ? "" : ", ") + name;
    Debug::LogError("{}unknown setting '{}' (settings: {})", where, key, names.empty() ? "none" : names);
    return false;
}

}  // namespace

// The store copies the key, but `name` only views the characters passed in, so they must live as
// long as this object; a string literal does.
SettingKey::SettingKey(std::string_view key) : name(key) {
    std::lock_guard<std::mutex> lock(store().mutex);
    store().known.emplace(key);
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) {
    std::lock_guard<std::mutex> lock(store().mutex);
    auto it = store().values.find(key);
    return it != store().values.end() ? it->second : std::string(fallback);
}

int64_t Settings::GetInt(std::string_view key, int64_t fallback) {
    std::string text = GetString(key, "");
    // An empty value counts as unset and gives the fallback without a warning.
    if (text.empty()) return fallback;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a number in range: "12x" stops at the 'x' and yields the fallback, as
    // does a value too large for int64_t.
    if (ec != std::errc() || end != text.data() + text.size()) {
        Debug::LogWarning("setting {} is not a whole number: '{}'; using {}", key, text, fallback);
        return fallback;
    }
    return v;
}

void Settings::Set(std::string_view key, std::string value) {
    std::lock_guard<std::mutex> lock(store().mutex);
    store().values.insert_or_assign(std::string(key), std::move(value));
}

bool Settings::SetFromText(std::string_view assignment) {
    std::string key, value;
    if (!Split(assignment, key, value) || !Known(key, "")) return false;
    Set(key, std::move(value));
    return true;
}

bool Settings::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        Debug::LogError("{}: cannot be read", file.string());
        return false;
    }
    std::vector<std::pair<std::string, std::string>> read;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string_view t = Trim(line);
        // '#' counts only at the start of a line; after a value it becomes part of that value.
        if (t.empty() || t.front() == '#') continue;
        std::string key, value;
        if (!Split(t, key, value)) {
            Debug::LogError("{}:{}: expected 'key = value'", file.string(), number);
            return false;
        }
        if (!Known(key, file.string() + ":" + std::to_string(number) + ": ")) return false;
        read.emplace_back(std::move(key), std::move(value));
    }
    // Applied only after every line has passed, so a bad line leaves the settings untouched. For a
    // repeated key the last line wins.
    for (auto& [k, v] : read) Set(k, std::move(v));
    return true;
}

void Settings::Clear() {
    std::lock_guard<std::mutex> lock(store().mutex);
    // Declared keys stay known, so settings can be loaded again afterwards.
    store().values.clear();
}
