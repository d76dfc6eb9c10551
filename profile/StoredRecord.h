#pragma once
// Reading a record that the device kept, keeping whatever of it can still be read: a text cut short
// gives the values written before the cut, a value of the wrong type keeps the field it would have
// replaced, and keys of another layout are passed over. The record being read over keeps every field
// the text does not give.
#include "backend/RecordJson.h"

#include <string>
#include <string_view>
#include <vector>

namespace StoredRecord {

template <class T>
struct IsOptionalRecordT : std::false_type {};
template <RecordJson::Record R>
struct IsOptionalRecordT<std::optional<R>> : std::true_type {};
template <class T>
struct IsRecordVectorT : std::false_type {};
template <RecordJson::Record R>
struct IsRecordVectorT<std::vector<R>> : std::true_type {};

// Parses as much of `text` as is whole. `problem` says what was wrong (empty when nothing); `cut` gets
// the objects and arrays left open where the text broke off. False when not even the start of a value
// could be read.
bool ParseSalvaging(std::string_view text, nlohmann::json& out, std::string& problem,
                    std::vector<const nlohmann::json*>& cut);

class Overlay {
public:
    // `cut` lists the objects and arrays that the end of a damaged text went through.
    Overlay(std::string_view recordName, std::vector<const nlohmann::json*> cut)
        : recordName_(recordName), cut_(std::move(cut)) {}

    template <class T>
    void Read(const nlohmann::json& value, T& out) {
        if constexpr (RecordJson::Record<T>) {
            if (!value.is_object()) return Leaf(value, out);
            constexpr auto description = RecordJson::DescriptionOf<T>();
            std::apply([&](const auto&... field) { (ReadField(value, out, field), ...); },
                       description.fields);
        } else if constexpr (IsOptionalRecordT<T>::value) {
            if (!value.is_object()) return Leaf(value, out);
            if (!out) out.emplace();
            Read(value, *out);
        } else if constexpr (IsRecordVectorT<T>::value) {
            if (!value.is_array()) return Leaf(value, out);
            // A whole list replaces the old one; a list the cut went through is read over the old one
            // position by position, so the entries after the cut stay.
            const bool cut = IsCut(value);
            T items = cut ? out : T{};
            for (size_t i = 0; i < value.size(); ++i) {
                if (i == items.size()) items.emplace_back();
                if (value[i].is_null()) continue;
                path_.push_back({{}, {}, i, true});
                Read(value[i], items[i]);
                path_.pop_back();
            }
            out = std::move(items);
        } else {
            Leaf(value, out);
        }
    }

    // A top-level object none of whose keys the record knows is a layout of another time.
    template <class T>
    void ReadTop(const nlohmann::json& value, T& out) {
        if (value.is_object() && !value.empty()) {
            bool known = false;
            std::apply([&](const auto&... field) { ((known = known || value.contains(field.key)), ...); },
                       RecordJson::DescriptionOf<T>().fields);
            if (!known) {
                Note("Cannot read " + std::string(recordName_) + ": none of its keys is a field of it");
                return;
            }
        }
        Read(value, out);
    }

    int unreadable() const { return unreadable_; }
    int read() const { return read_; }
    const std::string& firstProblem() const { return first_; }

private:
    struct Step {
        std::string_view record;
        std::string_view key;
        size_t index;
        bool isIndex;
    };

    template <class R, class M>
    void ReadField(const nlohmann::json& object, R& record, const RecordJson::Field<R, M>& field) {
        if constexpr (RecordJson::NotStored<M>()) {
            return;
        } else {
            auto found = object.find(field.key);
            if (found == object.end() || found->is_null()) return;
            path_.push_back({RecordJson::DescriptionOf<R>().name, field.key, 0, false});
            Read(*found, record.*(field.member));
            path_.pop_back();
        }
    }

    // A value read whole or not at all; on failure `out` keeps what it had.
    template <class T>
    void Leaf(const nlohmann::json& value, T& out) {
        RecordJson::ReadContext context(recordName_, RecordJson::Form::Storage);
        for (const Step& step : path_) {
            if (step.isIndex)
                context.PushIndex(step.index);
            else
                context.PushField(step.record, step.key);
        }
        T fresh{};
        if (RecordJson::ReadValue(value, fresh, context)) {
            out = std::move(fresh);
            ++read_;
        } else {
            Note(context.TakeError());
        }
    }

    bool IsCut(const nlohmann::json& value) const {
        for (const nlohmann::json* open : cut_)
            if (open == &value) return true;
        return false;
    }

    void Note(std::string problem) {
        if (unreadable_++ == 0) first_ = std::move(problem);
    }

    std::string_view recordName_;
    std::vector<const nlohmann::json*> cut_;
    std::vector<Step> path_;
    int unreadable_ = 0;
    int read_ = 0;
    std::string first_;
};

// Reads the stored `text` over `record`. Returns whether any value was read from it; `problem` says
// what could not be (empty when all of it was).
template <RecordJson::Record T>
bool ReadOver(std::string_view text, T& record, std::string& problem) {
    problem.clear();
    nlohmann::json value;
    std::string parseProblem;
    std::vector<const nlohmann::json*> cut;
    if (!ParseSalvaging(text, value, parseProblem, cut)) {
        problem = parseProblem;
        return false;
    }
    Overlay overlay(RecordJson::DescriptionOf<T>().name, std::move(cut));
    overlay.ReadTop(value, record);
    problem = parseProblem;
    if (overlay.unreadable() > 0) {
        if (!problem.empty()) problem += "; ";
        problem += overlay.firstProblem();
        if (overlay.unreadable() > 1)
            problem += " (and " + std::to_string(overlay.unreadable() - 1) + " more)";
    }
    return overlay.read() > 0;
}

}  // namespace StoredRecord
