#pragma once
// Reading of the content files: a view of one JSON value that knows where it is ("spawnPoints[4]")
// and turns every fault into one sentence naming the file and the field. A fault stops the reading
// of its file; the loader catches it and logs the sentence.
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

#include <glm/vec4.hpp>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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

    ContentNode(const nlohmann::ordered_json& value, const std::string& file)
        : value_(&value), file_(&file) {}

    const std::string& file() const { return *file_; }
    // "spawnPoints[4].position"; empty for the whole file.
    const std::string& path() const { return path_; }
    const nlohmann::ordered_json& json() const { return *value_; }

    // A field that must be there.
    ContentNode operator[](std::string_view key) const;
    // A field that may be left out.
    std::optional<ContentNode> Find(std::string_view key) const;
    bool Has(std::string_view key) const;
    // Faults on any field of this object not in `known`: a misspelt optional field is an error too.
    void AllowOnly(std::initializer_list<std::string_view> known) const;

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
    // An object's fields, in file order.
    std::vector<std::pair<std::string, ContentNode>> Fields() const;

    // Shorthands for optional fields.
    float Number(std::string_view key, float otherwise) const;
    bool Bool(std::string_view key, bool otherwise) const;

    [[noreturn]] void Fail(std::string_view what) const;
    // "spawnPoints[4]" or "the file", as the subject of a sentence.
    std::string Subject() const { return path_.empty() ? "the file" : path_; }

private:
    ContentNode(const nlohmann::ordered_json& value, const std::string& file, std::string path)
        : value_(&value), file_(&file), path_(std::move(path)) {}
    ContentNode Child(const nlohmann::ordered_json& value, std::string_view key) const;
    void RequireObject() const;

    const nlohmann::ordered_json* value_;
    const std::string* file_;
    std::string path_;
};

}  // namespace GamePlay
