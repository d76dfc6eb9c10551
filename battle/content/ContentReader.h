#pragma once
// Reading of the content files: a view of one JSON value that knows where it is ("spawnPoints[4]")
// and turns every fault into one sentence naming the file and the field. A fault stops the reading
// of its file; the loader catches it and logs the sentence. The views of one file note every field
// they read, so that a field the reading never looked at is a fault too: a format's fields are
// exactly the ones its reader reads.
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

#include <glm/vec4.hpp>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace GamePlay {

// The one-line message of a content fault, "content/arenas/map2.json: spawnPoints[4] has no position".
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ContentNode {
public:
    // Parses a file; throws ContentError when it cannot be read or is not JSON. `shownName` is how
    // messages name the file.
    static nlohmann::ordered_json ParseFile(const std::filesystem::path& path, const std::string& shownName);

    // Parses a file and returns `read(root)`; a field that `read` did not read is then a fault
    // ("objects[3] has an unknown field yawn"), so a misspelt optional field does not go unnoticed.
    template <class Read>
    static auto ReadFile(const std::filesystem::path& path, const std::string& shownName, Read read) {
        const nlohmann::ordered_json json = ParseFile(path, shownName);
        const ContentNode root(json, shownName);
        auto result = read(root);
        root.FailOnUnread();
        return result;
    }

    ContentNode(const nlohmann::ordered_json& value, std::string file)
        : value_(&value), reading_(std::make_shared<Reading>(Reading{std::move(file), {}})) {}

    const std::string& file() const { return reading_->file; }
    // "spawnPoints[4].position"; empty for the whole file.
    const std::string& path() const { return path_; }
    const nlohmann::ordered_json& json() const { return *value_; }

    // A field that must be there; it counts as read.
    ContentNode operator[](std::string_view key) const;
    // A field that may be left out; it counts as read.
    std::optional<ContentNode> Find(std::string_view key) const;
    // Whether a field is there; asking does not read it.
    bool Has(std::string_view key) const;

    float Number() const;
    float PositiveNumber() const;
    int Integer() const;
    bool Bool() const;
    std::string String() const;  // not empty
    Vector3 Vec3() const;
    glm::vec4 Vec4() const;
    // "#RRGGBB" or "#RRGGBBAA".
    Color Colour() const;
    // An array's items (may be empty).
    std::vector<ContentNode> Items() const;
    // An object's fields, in file order, all read: an object whose names are the file's own (materials).
    std::vector<std::pair<std::string, ContentNode>> Fields() const;

    // Shorthands for optional fields.
    float Number(std::string_view key, float otherwise) const;
    bool Bool(std::string_view key, bool otherwise) const;

    [[noreturn]] void Fail(std::string_view what) const;
    // "spawnPoints[4]" or "the file", as the subject of a sentence.
    std::string Subject() const { return path_.empty() ? "the file" : path_; }

private:
    // Shared by the views of one file.
    struct Reading {
        std::string file;
        std::unordered_set<const nlohmann::ordered_json*> read;  // the fields read, by value
    };

    ContentNode(const nlohmann::ordered_json& value, std::shared_ptr<Reading> reading, std::string path)
        : value_(&value), reading_(std::move(reading)), path_(std::move(path)) {}
    ContentNode Child(const nlohmann::ordered_json& value, std::string_view key) const;
    ContentNode ReadField(const nlohmann::ordered_json& value, std::string_view key) const;
    void RequireObject() const;
    [[noreturn]] void FailUnknown(std::string_view key) const;
    // Faults on the first field, in file order, below this value that was not read.
    void FailOnUnread() const;

    const nlohmann::ordered_json* value_;
    std::shared_ptr<Reading> reading_;
    std::string path_;
};

}  // namespace GamePlay
