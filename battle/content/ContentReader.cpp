/*
 * Turns parsed JSON into checked values, and a fault into a ContentError that names the file and
 * the place in it. Views made from one another share a record of the fields read, keyed by the
 * address of each JSON value, so the parsed document must stay alive and unmoved while its views
 * are used. The getters check the JSON type before they convert. Once a reader is done,
 * FailOnUnread walks the same document and compares it with that record.
 */
#include "ContentReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace GamePlay {

using Json = nlohmann::ordered_json;

namespace {
// The check is made on the float, not on the stored number: 1e39 is valid JSON but becomes
// infinite as a float, so it is refused.
bool IsNumbers(const Json& v, size_t count) {
    return v.is_array() && v.size() == count && std::all_of(v.begin(), v.end(), [](const Json& n) {
               return n.is_number() && std::isfinite(n.get<float>());
           });
}
}  // namespace

Json ContentNode::ParseFile(const std::filesystem::path& path, const std::string& shownName) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(fmt::format("{}: cannot be read", shownName));
    std::stringstream text;
    text << in.rdbuf();
    try {
        return Json::parse(text.str());
    } catch (const Json::parse_error& e) {
        // The library's text reads "[json.exception.parse_error.101] parse error at line 3, ...".
        std::string why = e.what();
        if (auto at = why.find("] "); at != std::string::npos) why.erase(0, at + 2);
        throw ContentError(fmt::format("{}: is not valid JSON: {}", shownName, why));
    }
}

void ContentNode::Fail(std::string_view what) const {
    throw ContentError(fmt::format("{}: {} {}", reading_->file, Subject(), what));
}

void ContentNode::FailUnknown(std::string_view key) const {
    Fail(fmt::format("has an unknown field {}", key));
}

void ContentNode::RequireObject() const {
    if (!value_->is_object()) Fail("is not an object");
}

ContentNode ContentNode::Child(const Json& value, std::string_view key) const {
    return ContentNode(value, reading_, path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key));
}

ContentNode ContentNode::ReadField(const Json& value, std::string_view key) const {
    // Notes the address, not the name, so fields of the same name in different objects are told
    // apart.
    reading_->read.insert(&value);
    return Child(value, key);
}

ContentNode ContentNode::operator[](std::string_view key) const {
    RequireObject();
    auto it = value_->find(key);
    if (it == value_->end()) Fail(fmt::format("has no {}", key));
    return ReadField(*it, key);
}

std::optional<ContentNode> ContentNode::Find(std::string_view key) const {
    RequireObject();
    auto it = value_->find(key);
    if (it == value_->end()) return std::nullopt;
    return ReadField(*it, key);
}

bool ContentNode::Has(std::string_view key) const { return value_->is_object() && value_->contains(key); }

// A field is tested before its contents, so an unread object is reported by its own name. Child is
// used because ReadField would mark the field as read. Array items are not noted themselves; the
// fields of objects inside them are.
void ContentNode::FailOnUnread() const {
    if (value_->is_object()) {
        for (auto it = value_->begin(); it != value_->end(); ++it) {
            if (!reading_->read.contains(&it.value())) FailUnknown(it.key());
            Child(it.value(), it.key()).FailOnUnread();
        }
    } else if (value_->is_array()) {
        for (auto& item : Items()) item.FailOnUnread();
    }
}

float ContentNode::Number() const {
    if (!value_->is_number()) Fail("is not a number");
    const float v = value_->get<float>();
    if (!std::isfinite(v)) Fail("is out of range");
    return v;
}

float ContentNode::PositiveNumber() const {
    float v = Number();
    // Tested after the conversion to float, so 1e-50, which becomes 0, fails too.
    if (!(v > 0)) Fail("is not above 0");
    return v;
}

int ContentNode::Integer() const {
    if (!value_->is_number_integer()) Fail("is not a whole number");
    // Taken as 64 bits first, so 3000000000 fails the range check instead of being changed by the
    // cast to int.
    const auto v = value_->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) Fail("is out of range");
    return static_cast<int>(v);
}

bool ContentNode::Bool() const {
    if (!value_->is_boolean()) Fail("is not true or false");
    return value_->get<bool>();
}

std::string ContentNode::String() const {
    if (!value_->is_string()) Fail("is not a text");
    auto s = value_->get<std::string>();
    if (s.empty()) Fail("is empty");
    return s;
}

Vector3 ContentNode::Vec3() const {
    if (!IsNumbers(*value_, 3)) Fail("is not an array of 3 numbers");
    return {(*value_)[0].get<float>(), (*value_)[1].get<float>(), (*value_)[2].get<float>()};
}

glm::vec4 ContentNode::Vec4() const {
    if (!IsNumbers(*value_, 4)) Fail("is not an array of 4 numbers");
    return {(*value_)[0].get<float>(), (*value_)[1].get<float>(), (*value_)[2].get<float>(),
            (*value_)[3].get<float>()};
}

Color ContentNode::Colour() const {
    const char* kFault = "is not a colour \"#RRGGBB\" or \"#RRGGBBAA\"";
    if (!value_->is_string()) Fail(kFault);
    const auto s = value_->get<std::string>();
    // The digits are checked before std::stoi sees them, since it would throw its own exception on
    // "GG" and accept "+5".
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#' || !std::all_of(s.begin() + 1, s.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        Fail(kFault);
    // For "#FF8000" the pairs at 1, 3 and 5 give 255, 128 and 0, and alpha is 255.
    auto byte = [&](size_t at) { return static_cast<uint8_t>(std::stoi(s.substr(at, 2), nullptr, 16)); };
    return Color::FromBytes(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 255);
}

std::vector<ContentNode> ContentNode::Items() const {
    if (!value_->is_array()) Fail("is not an array");
    std::vector<ContentNode> out;
    out.reserve(value_->size());
    for (size_t i = 0; i < value_->size(); ++i)
        out.push_back(ContentNode((*value_)[i], reading_, fmt::format("{}[{}]", path_, i)));
    return out;
}

std::vector<std::pair<std::string, ContentNode>> ContentNode::Fields() const {
    RequireObject();
    std::vector<std::pair<std::string, ContentNode>> out;
    for (auto it = value_->begin(); it != value_->end(); ++it)
        out.emplace_back(it.key(), ReadField(it.value(), it.key()));
    return out;
}

float ContentNode::Number(std::string_view key, float otherwise) const {
    // The fallback stands in only for a missing field; one that is there with the wrong type, null
    // included, still fails.
    auto f = Find(key);
    return f ? f->Number() : otherwise;
}

bool ContentNode::Bool(std::string_view key, bool otherwise) const {
    auto f = Find(key);
    return f ? f->Bool() : otherwise;
}

}  // namespace GamePlay
