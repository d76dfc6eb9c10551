#include "Rpc.h"

#include <utility>
#include <vector>

namespace {

constexpr std::string_view Masked = "***";
// Our own messages are a few levels deep; a deeper text is withheld rather than walked.
constexpr size_t MaxMaskDepth = 64;

// Most messages hold no credential; those are logged as they are, unparsed. A key written with escapes
// ("p\u0061ss") could hide from the plain search, so any escape sends the text through the parser.
bool MayHoldCredential(std::string_view text) {
    if (text.find("\\u") != std::string_view::npos) return true;
    for (std::string_view credential : RecordJson::CredentialKeys)
        if (text.find(credential) != std::string_view::npos) return true;
    return false;
}

std::string Withheld(size_t size) { return "(" + std::to_string(size) + " bytes withheld)"; }

}  // namespace

std::string MaskRpcCredentials(std::string_view text) {
    if (!MayHoldCredential(text)) return std::string(text);
    auto message = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (message.is_discarded()) return Withheld(text.size());
    std::vector<std::pair<nlohmann::ordered_json*, size_t>> pending{{&message, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > MaxMaskDepth) return Withheld(text.size());
        const bool object = node->is_object();
        for (auto item = node->begin(); item != node->end(); ++item) {
            if (object && RecordJson::IsCredentialKey(item.key()))
                *item = Masked;
            else if (item->is_structured())
                pending.push_back({&*item, depth + 1});
        }
    }
    return RecordJson::Dump(message);
}
