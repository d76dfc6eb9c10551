// The match message parser: any bytes from any source. What it accepts must write back to bytes that it
// accepts again as the same record, and write back the same way a second time.
#include "FuzzEntries.h"

#include "battle/net/messages/MatchMessages.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace {

#define Require(condition) \
    ((condition) ? void(0) : (std::fprintf(stderr, "fuzz invariant failed: %s\n", #condition), std::abort()))

std::span<const uint8_t> Written(const MatchMessage& message, std::array<uint8_t, 2048>& buffer) {
    WireWriter writer(buffer.data(), buffer.size());
    std::visit([&](const auto& m) { WriteMatchMessage(writer, m); }, message);
    return {buffer.data(), writer.cursor()};
}

}  // namespace

void FuzzMatchMessages(const uint8_t* data, size_t size) {
    // Three bytes of source (direction and sender, then the room's member mask), then the message.
    if (size < 3) return;
    MessageSource source;
    source.fromHost = (data[0] & 0x80) != 0;
    source.sender = static_cast<uint16_t>(data[0] & 0x0F);
    source.members = static_cast<uint16_t>(data[1] | (data[2] << 8));
    const std::span<const uint8_t> bytes(data + 3, size - 3);

    std::string dropped;
    const std::optional<MatchMessage> message = ParseMatchMessage(bytes, source, &dropped);
    Require(message.has_value() == dropped.empty());
    Require(message.has_value() == ParseMatchMessage(bytes, source).has_value());
    if (!message) return;
    Require(bytes[0] < kDataIdCount);

    std::array<uint8_t, 2048> first{};
    std::array<uint8_t, 2048> second{};
    const std::span<const uint8_t> once = Written(*message, first);
    const std::optional<MatchMessage> again = ParseMatchMessage(once, source);
    Require(again.has_value());
    Require(again->index() == message->index());
    const std::span<const uint8_t> twice = Written(*again, second);
    Require(once.size() == twice.size() && std::equal(once.begin(), once.end(), twice.begin()));
}
