/*
 * Builds the one error line of a failed record read, and parses and dumps JSON text. The reading
 * templates push a path step before they descend and pop it only on success, so when Fail runs the
 * path still leads to the offending value. The line then stays in the context until Read takes it.
 */
#include "RecordJson.h"

#include "platform/core/Log.h"

#include <charconv>

namespace RecordJson {

namespace {

// Keys come from the other side; an error line shows at most this much of one.
constexpr size_t MaxKeyShown = 40;

std::string QuotedKey(std::string_view key) {
    const bool cut = key.size() > MaxKeyShown;
    // The cut counts bytes and may split a UTF-8 character; the replace handler turns the broken
    // tail into U+FFFD where the default one would throw. Dumping also escapes quotes and control
    // characters, so a key cannot break the line.
    std::string shown = nlohmann::json(std::string(key.substr(0, MaxKeyShown)))
                            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Goes in before the closing quote.
    if (cut) shown.insert(shown.size() - 1, "...");
    return shown;
}

}  // namespace

bool ReadContext::Fail(std::string_view expected, std::string_view got) {
    error_ = "Cannot read " + std::string(recordName_) + ": ";
    if (path_.empty()) {
        error_ += "the value";
    } else {
        error_ += Path();
        // A one-step path lies directly in the record already named at the start of the line.
        if (path_.size() > 1) {
            // Searches backwards for the innermost field, since index and key steps carry no
            // record: timings[2].T_F gets " (TimingsData.T_F)".
            for (auto step = path_.rbegin(); step != path_.rend(); ++step) {
                if (step->kind != Kind::Field) continue;
                error_ += " (" + std::string(step->record) + "." + std::string(step->key) + ")";
                break;
            }
        }
    }
    error_ += " must be " + std::string(expected) + ", not " + std::string(got);
    return false;
}

bool ReadContext::FailTooDeep() {
    Fail("at most " + std::to_string(MaxRawDepth) + " levels deep", "deeper");
    return false;
}

std::string ReadContext::Describe(nlohmann::json::value_t type, const std::string& number) {
    using T = nlohmann::json::value_t;
    switch (type) {
        case T::null:
            return "null";
        case T::object:
            return "an object";
        case T::array:
            return "an array";
        case T::string:
            return "a string";
        case T::boolean:
            return "a boolean";
        case T::number_integer:
        case T::number_unsigned:
        case T::number_float:
            return number.empty() ? "a number" : number;
        case T::binary:
            return "binary data";
        case T::discarded:
            break;
    }
    return "nothing";
}

// Checks the whole path, not just its last step, so values nested inside a credential are withheld
// too.
bool ReadContext::UnderCredential() const {
    for (const Step& step : path_)
        if (step.kind == Kind::Field && IsCredentialKey(step.key)) return true;
    return false;
}

bool IsCredentialKey(std::string_view key) {
    for (std::string_view credential : CredentialKeys)
        if (key == credential) return true;
    return false;
}

std::string ReadContext::Path() const {
    std::string path;
    for (const Step& step : path_) {
        switch (step.kind) {
            case Kind::Field:
                if (!path.empty()) path += '.';
                path += step.key;
                break;
            case Kind::Index:
                path += '[' + std::to_string(step.index) + ']';
                break;
            case Kind::Key:
                path += '[' + QuotedKey(step.key) + ']';
                break;
        }
    }
    return path;
}

double WireNumber(float value) {
    char text[32];
    // The shortest form of a float fits easily in 32 characters, so the result needs no error
    // check.
    const auto written = std::to_chars(text, text + sizeof(text), value);
    double wide = value;
    std::from_chars(text, written.ptr, wide);
    return wide;
}

bool ParseText(std::string_view text, nlohmann::json& out, std::string& problem) {
    try {
        // A throw comes before the assignment, so `out` keeps its old value on failure.
        out = nlohmann::json::parse(text.begin(), text.end());
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        problem = "the text is not JSON (error at byte " + std::to_string(e.byte) + ")";
    } catch (const nlohmann::json::exception&) {
        problem = "the text is not JSON";
    }
    return false;
}

std::string Dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void LogReadError(const std::string& line) { Debug::LogError(line); }

}  // namespace RecordJson
