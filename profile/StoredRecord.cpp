#include "StoredRecord.h"

namespace StoredRecord {

namespace {

using json = nlohmann::json;

// Builds the value from parse events and, when the text breaks off, keeps what was whole before it.
class SalvagingBuilder : public nlohmann::json_sax<json> {
public:
    explicit SalvagingBuilder(json& root) : root_(root) {}

    bool null() override { return Put(nullptr, false); }
    bool boolean(bool v) override { return Put(v, false); }
    bool number_integer(number_integer_t v) override { return Put(v, true); }
    bool number_unsigned(number_unsigned_t v) override { return Put(v, true); }
    bool number_float(number_float_t v, const string_t&) override { return Put(v, true); }
    bool string(string_t& v) override { return Put(v, false); }
    bool binary(binary_t&) override { return Put(nullptr, false); }
    bool start_object(std::size_t) override {
        Open(json::object());
        return true;
    }
    bool key(string_t& k) override {
        key_ = k;
        return true;
    }
    bool end_object() override {
        stack_.pop_back();
        lastNumber_ = nullptr;
        return true;
    }
    bool start_array(std::size_t) override {
        Open(json::array());
        return true;
    }
    bool end_array() override {
        stack_.pop_back();
        lastNumber_ = nullptr;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        errorAt_ = position;
        return false;
    }

    // After a failed parse: a number that runs to the very end of the text may itself be cut ("12" of
    // "1234"), so it goes.
    void DropCutNumber(std::string_view text) {
        if (!lastNumber_ || errorAt_ < text.size() || text.empty()) return;
        // The text ends in a number only when its last run of number characters follows a separator
        // ("...,\"xp\":987"); a run inside a word ("...\"active") is the start of a key.
        const size_t run = text.find_last_not_of("0123456789.eE+-");
        if (run == text.size() - 1) return;
        if (run != std::string_view::npos &&
            std::string_view(":,[ \t\r\n").find(text[run]) == std::string_view::npos)
            return;
        json& parent = *lastNumber_;
        if (parent.is_object())
            parent.erase(lastNumberKey_);
        else if (parent.is_array() && !parent.empty())
            parent.erase(parent.size() - 1);
    }

    bool started() const { return started_; }
    std::vector<const json*> open() const { return {stack_.begin(), stack_.end()}; }
    size_t errorAt() const { return errorAt_; }

private:
    json* Place(json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            started_ = true;
            return &root_;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool Put(json value, bool number) {
        json* parent = stack_.empty() ? nullptr : stack_.back();
        std::string key = key_;
        Place(std::move(value));
        lastNumber_ = number ? parent : nullptr;
        lastNumberKey_ = std::move(key);
        return true;
    }
    void Open(json container) {
        lastNumber_ = nullptr;
        stack_.push_back(Place(std::move(container)));
    }

    json& root_;
    std::vector<json*> stack_;
    std::string key_;
    bool started_ = false;
    size_t errorAt_ = 0;
    json* lastNumber_ = nullptr;  // the container of the last value when that value was a number
    std::string lastNumberKey_;
};

}  // namespace

bool ParseSalvaging(std::string_view text, nlohmann::json& out, std::string& problem,
                    std::vector<const nlohmann::json*>& cut) {
    problem.clear();
    cut.clear();
    out = nullptr;
    SalvagingBuilder builder(out);
    if (json::sax_parse(text.begin(), text.end(), &builder)) return true;
    if (!builder.started()) {
        problem = "the text is not JSON (error at byte " + std::to_string(builder.errorAt()) + ")";
        return false;
    }
    builder.DropCutNumber(text);
    cut = builder.open();
    problem =
        builder.errorAt() >= text.size()
            ? "the text breaks off at byte " + std::to_string(text.size()) + "; what comes before it is read"
            : "the text is broken at byte " + std::to_string(builder.errorAt()) +
                  "; what comes before it is read";
    return true;
}

}  // namespace StoredRecord
