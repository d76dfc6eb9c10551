#pragma once
// The JSON mapping of value records, written once for all of them. A record lists its fields after its
// declaration with BRASMORIA_RECORD(Type, field, ...); the wire key of a field is its member name.
//
// Reading ignores keys the record does not have, leaves missing keys and keys whose value is null at the
// field's default, and fails on a value of the wrong JSON type, with one line naming the record and the
// field. Reading descends only along the record's own fields, so hostile nesting depth costs nothing.
//
// Two forms:
//   wire    every field in declaration order; an absent optional value, nested record or map is null.
//   storage what the profile store keeps on the device and the default profile the application ships:
//           maps and optional scalar values are neither written nor read, an absent nested record is
//           written as a record with default values.
//
// Field types: bool, int32_t, float, std::string (absent or null reads as ""), std::optional of any of
// them or of a record or map (absent or null reads as none), std::vector (null elements read as default
// elements, so positions hold), std::map<std::string, X> (null entries are dropped), nested records, and
// nlohmann::ordered_json for a value carried as it is (envelopes only).
#include <nlohmann/json.hpp>

#include <cfloat>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace RecordJson {

template <class R, class M>
struct Field {
    std::string_view key;  // wire key
    M R::*member;
};
// Spelled out for compilers without deduction for aggregates (clang 14, which the fuzz build uses).
template <class R, class M>
Field(std::string_view, M R::*) -> Field<R, M>;

template <class... F>
struct Description {
    std::string_view name;  // record name, for error lines
    std::tuple<F...> fields;
};
template <class... F>
Description(std::string_view, std::tuple<F...>) -> Description<F...>;

// Found by argument-dependent lookup in the record's own namespace.
void RecordDescription() = delete;

template <class T>
concept Record = requires {
    RecordDescription(std::type_identity<T>{});
};

template <class T>
constexpr auto DescriptionOf() {
    return RecordDescription(std::type_identity<T>{});
}

template <class T>
struct IsOptionalT : std::false_type {};
template <class T>
struct IsOptionalT<std::optional<T>> : std::true_type {
    using Value = T;
};
template <class T>
struct IsVectorT : std::false_type {};
template <class T>
struct IsVectorT<std::vector<T>> : std::true_type {};
template <class T>
struct IsMapT : std::false_type {};
template <class V>
struct IsMapT<std::map<std::string, V>> : std::true_type {};

template <class T>
concept Optional = IsOptionalT<T>::value;
template <class T>
concept Map = IsMapT<T>::value;
template <class T>
concept Raw = std::is_same_v<T, nlohmann::ordered_json>;

// Fields the storage form leaves out: maps (present or not) and optional scalar values.
template <class T>
constexpr bool NotStored() {
    if constexpr (Map<T>) {
        return true;
    } else if constexpr (Optional<T>) {
        using V = typename IsOptionalT<T>::Value;
        return Map<V> || !Record<V>;
    } else {
        return false;
    }
}

enum class Form { Wire, Storage };

// Keys whose values are secrets: the client pass, the Play Games auth code and the Game Center identity.
// Their values never reach a log line.
inline constexpr std::string_view CredentialKeys[] = {"pass", "auth_code", "gc_identity"};
bool IsCredentialKey(std::string_view key);

// Where a read is, for the one error line. Path steps point into the description or the input, both of
// which outlive the read.
class ReadContext {
public:
    ReadContext(std::string_view recordName, Form form) : form(form), recordName_(recordName) {}

    const Form form;

    void PushField(std::string_view record, std::string_view key) {
        path_.push_back({record, key, 0, Kind::Field});
    }
    void PushIndex(size_t index) { path_.push_back({{}, {}, index, Kind::Index}); }
    void PushKey(std::string_view key) { path_.push_back({{}, key, 0, Kind::Key}); }
    void Pop() { path_.pop_back(); }

    // Records the error line; `got` describes the offending value ("a string", "1.5").
    bool Fail(std::string_view expected, std::string_view got);
    // A number is shown in the line unless it stands under a credential key.
    template <class J>
    bool FailType(std::string_view expected, const J& value) {
        const bool shown = value.is_number() && !UnderCredential();
        return Fail(expected, Describe(value.type(), shown ? value.dump() : std::string()));
    }
    bool FailTooDeep();

    std::string TakeError() { return std::move(error_); }

private:
    enum class Kind { Field, Index, Key };
    struct Step {
        std::string_view record;
        std::string_view key;
        size_t index;
        Kind kind;
    };
    static std::string Describe(nlohmann::json::value_t type, const std::string& number);
    bool UnderCredential() const;
    std::string Path() const;

    std::string_view recordName_;
    std::vector<Step> path_;
    std::string error_;
};

// A float keeps its shortest decimal form on the wire (0.2f is written 0.2, not 0.20000000298023224).
double WireNumber(float value);
// Nesting depth of a value, counted without recursion; stops counting past `limit`.
template <class J>
size_t DepthUpTo(const J& value, size_t limit);
// Parses a text; on failure `problem` says why (no part of the text is repeated in it).
bool ParseText(std::string_view text, nlohmann::json& out, std::string& problem);
// Deepest raw value a record carries through; deeper input is refused before anything copies it.
inline constexpr size_t MaxRawDepth = 128;

template <class J, class T>
bool ReadValue(const J& value, T& out, ReadContext& context);

template <class J, class R, class M>
bool ReadField(const J& object, R& record, const Field<R, M>& field, std::string_view recordName,
               ReadContext& context) {
    if (context.form == Form::Storage && NotStored<M>()) return true;
    auto found = object.find(field.key);
    if (found == object.end() || found->is_null()) return true;
    context.PushField(recordName, field.key);
    if (!ReadValue(*found, record.*(field.member), context)) return false;
    context.Pop();
    return true;
}

template <class J, class T>
bool ReadValue(const J& value, T& out, ReadContext& context) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) return context.FailType("a boolean", value);
        out = value.template get<bool>();
    } else if constexpr (std::is_same_v<T, int32_t>) {
        // A whole number written with a fraction or exponent (5.0, 1e3) is still an integer in JSON.
        if (value.is_number_unsigned()) {
            const auto n = value.template get<uint64_t>();
            if (n > uint64_t(INT32_MAX)) return context.FailType("an int32", value);
            out = int32_t(n);
        } else if (value.is_number_integer()) {
            const auto n = value.template get<int64_t>();
            if (n < INT32_MIN || n > INT32_MAX) return context.FailType("an int32", value);
            out = int32_t(n);
        } else if (value.is_number_float()) {
            const auto d = value.template get<double>();
            if (!(d >= INT32_MIN && d <= INT32_MAX) || d != double(int64_t(d)))
                return context.FailType("an int32", value);
            out = int32_t(d);
        } else {
            return context.FailType("an int32", value);
        }
    } else if constexpr (std::is_same_v<T, float>) {
        if (!value.is_number()) return context.FailType("a number", value);
        const auto d = value.template get<double>();
        if (!(d >= -double(FLT_MAX) && d <= double(FLT_MAX))) return context.FailType("a float", value);
        out = float(d);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) return context.FailType("a string", value);
        out = value.template get_ref<const std::string&>();
    } else if constexpr (Raw<T>) {
        if (DepthUpTo(value, MaxRawDepth) > MaxRawDepth) return context.FailTooDeep();
        out = T(value);
    } else if constexpr (Optional<T>) {
        return ReadValue(value, out.emplace(), context);
    } else if constexpr (IsVectorT<T>::value) {
        if (!value.is_array()) return context.FailType("an array", value);
        out.clear();
        out.reserve(value.size());
        for (const auto& element : value) {
            auto& item = out.emplace_back();
            if (element.is_null()) continue;
            context.PushIndex(out.size() - 1);
            if (!ReadValue(element, item, context)) return false;
            context.Pop();
        }
    } else if constexpr (Map<T>) {
        if (!value.is_object()) return context.FailType("an object", value);
        out.clear();
        for (auto entry = value.begin(); entry != value.end(); ++entry) {
            if (entry->is_null()) continue;
            context.PushKey(entry.key());
            if (!ReadValue(*entry, out[entry.key()], context)) return false;
            context.Pop();
        }
    } else {
        static_assert(Record<T>, "not a field type of a record");
        if (!value.is_object()) return context.FailType("an object", value);
        constexpr auto description = DescriptionOf<T>();
        return std::apply(
            [&](const auto&... field) {
                return (ReadField(value, out, field, description.name, context) && ...);
            },
            description.fields);
    }
    return true;
}

template <Form F, class T>
nlohmann::ordered_json WriteValue(const T& value);

template <Form F, class R, class M>
void WriteField(nlohmann::ordered_json& object, const R& record, const Field<R, M>& field) {
    if constexpr (F == Form::Storage && NotStored<M>()) {
        return;
    } else {
        object[std::string(field.key)] = WriteValue<F>(record.*(field.member));
    }
}

template <Form F, class T>
nlohmann::ordered_json WriteValue(const T& value) {
    if constexpr (std::is_same_v<T, float>) {
        return WireNumber(value);
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                         std::is_same_v<T, std::string> || Raw<T>) {
        return value;
    } else if constexpr (Optional<T>) {
        using V = typename IsOptionalT<T>::Value;
        if (value) return WriteValue<F>(*value);
        if constexpr (F == Form::Storage && Record<V>) return WriteValue<F>(V{});
        return nullptr;
    } else if constexpr (IsVectorT<T>::value) {
        auto array = nlohmann::ordered_json::array();
        for (const auto& item : value) array.push_back(WriteValue<F>(item));
        return array;
    } else if constexpr (Map<T>) {
        auto object = nlohmann::ordered_json::object();
        for (const auto& [key, item] : value) object[key] = WriteValue<F>(item);
        return object;
    } else {
        static_assert(Record<T>, "not a field type of a record");
        auto object = nlohmann::ordered_json::object();
        std::apply([&](const auto&... field) { (WriteField<F>(object, value, field), ...); },
                   DescriptionOf<T>().fields);
        return object;
    }
}

void LogReadError(const std::string& line);

// Reads a record from a parsed value (nlohmann::json or ordered_json) into `out`. On failure `out` is left
// as it was and `error` holds the line naming the record and the field; nothing is logged.
template <Record T, class J>
bool Read(const J& value, T& out, std::string& error, Form form = Form::Wire) {
    ReadContext context(DescriptionOf<T>().name, form);
    T fresh{};
    if (!ReadValue(value, fresh, context)) {
        error = context.TakeError();
        return false;
    }
    out = std::move(fresh);
    return true;
}

template <Record T>
bool ReadText(std::string_view text, T& out, std::string& error, Form form = Form::Wire) {
    nlohmann::json value;
    std::string problem;
    if (!ParseText(text, value, problem)) {
        error = "Cannot read " + std::string(DescriptionOf<T>().name) + ": " + problem;
        return false;
    }
    return Read(value, out, error, form);
}

// The same, logging the error line and returning no record on failure.
template <Record T, class J>
std::optional<T> FromJson(const J& value, Form form = Form::Wire) {
    std::optional<T> out(std::in_place);
    std::string error;
    if (Read(value, *out, error, form)) return out;
    LogReadError(error);
    return std::nullopt;
}

template <Record T>
std::optional<T> FromJsonText(std::string_view text, Form form = Form::Wire) {
    std::optional<T> out(std::in_place);
    std::string error;
    if (ReadText(text, *out, error, form)) return out;
    LogReadError(error);
    return std::nullopt;
}

template <Record T>
nlohmann::ordered_json ToJson(const T& record) {
    return WriteValue<Form::Wire>(record);
}
template <Record T>
nlohmann::ordered_json ToStorageJson(const T& record) {
    return WriteValue<Form::Storage>(record);
}
// Compact text. Bytes that are not UTF-8 (a name typed on a broken keyboard) become U+FFFD instead of
// failing.
std::string Dump(const nlohmann::ordered_json& value);
template <Record T>
std::string ToJsonText(const T& record) {
    return Dump(ToJson(record));
}
template <Record T>
std::string ToStorageText(const T& record) {
    return Dump(ToStorageJson(record));
}

template <class J>
size_t DepthUpTo(const J& value, size_t limit) {
    if (!value.is_structured()) return 0;
    std::vector<std::pair<const J*, size_t>> pending{{&value, 1}};
    size_t deepest = 0;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > deepest) deepest = depth;
        if (deepest > limit) break;
        for (const auto& child : *node)
            if (child.is_structured()) pending.push_back({&child, depth + 1});
    }
    return deepest;
}

}  // namespace RecordJson

// BRASMORIA_RECORD(Type, field, ...) after a record's declaration, in the record's namespace: the fields in
// wire order, each under its member name.
#define BRASMORIA_RECORD(Type, ...)                                                                     \
    constexpr auto RecordDescription(std::type_identity<Type>) {                                        \
        using BrasmoriaSelf = Type;                                                                     \
        return ::RecordJson::Description{#Type,                                                         \
                                         std::tuple{BRASMORIA_FOR_EACH(BRASMORIA_FIELD, __VA_ARGS__)}}; \
    }
#define BRASMORIA_FIELD(member) ::RecordJson::Field{#member, &BrasmoriaSelf::member},

// One application of `macro` per argument (a record has at most 64 fields).
#define BRASMORIA_PARENS ()
#define BRASMORIA_EXPAND1(...) __VA_ARGS__
#define BRASMORIA_EXPAND4(...) \
    BRASMORIA_EXPAND1(BRASMORIA_EXPAND1(BRASMORIA_EXPAND1(BRASMORIA_EXPAND1(__VA_ARGS__))))
#define BRASMORIA_EXPAND16(...) \
    BRASMORIA_EXPAND4(BRASMORIA_EXPAND4(BRASMORIA_EXPAND4(BRASMORIA_EXPAND4(__VA_ARGS__))))
#define BRASMORIA_EXPAND(...) \
    BRASMORIA_EXPAND16(BRASMORIA_EXPAND16(BRASMORIA_EXPAND16(BRASMORIA_EXPAND16(__VA_ARGS__))))
#define BRASMORIA_FOR_EACH(macro, ...) \
    __VA_OPT__(BRASMORIA_EXPAND(BRASMORIA_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define BRASMORIA_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(BRASMORIA_FOR_EACH_AGAIN BRASMORIA_PARENS(macro, __VA_ARGS__))
#define BRASMORIA_FOR_EACH_AGAIN() BRASMORIA_FOR_EACH_STEP
