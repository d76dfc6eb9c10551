/*
 * Cuts a byte stream into length-prefixed frames inside a buffer the caller owns. Bytes enter
 * through Append, or are written into Space and then counted with Commit; Pop returns one frame at
 * a time as a view into that buffer. Unread bytes lie between next_ and held_.
 */
#include "StreamFramer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

StreamFramer::StreamFramer(std::span<uint8_t> buffer, RelayWire::FrameLimits limits)
    : buffer_(buffer), limits_(limits) {
    // A smaller buffer could never hold the largest frame and would stall the stream.
    assert(buffer.size() >= limits.maxSize && limits.minSize >= 2 * RelayWire::FrameLengthSize);
}

// Compacting moves the unread bytes, so finish with a frame from Pop before calling Space or
// Append.
std::span<uint8_t> StreamFramer::Space() {
    Compact();
    return buffer_.subspan(held_);
}

void StreamFramer::Commit(size_t bytes) { held_ = std::min(held_ + bytes, buffer_.size()); }

size_t StreamFramer::Append(std::span<const uint8_t> bytes) {
    const std::span<uint8_t> space = Space();
    const size_t n = std::min(bytes.size(), space.size());
    if (n > 0) std::memcpy(space.data(), bytes.data(), n);
    held_ += n;
    return n;
}

FrameStatus StreamFramer::Pop(std::span<const uint8_t>& frame) {
    if (held_ - next_ < limits_.minSize) {
        Compact();
        return FrameStatus::Partial;
    }
    const uint8_t* at = buffer_.data() + next_;
    start_ = next_;
    length_ = RelayWire::GetI32(at);
    // Signed and wide, so a negative length fails the minimum test instead of becoming a huge
    // size.
    const int64_t length = length_;
    if (length < static_cast<int64_t>(limits_.minSize) || length > static_cast<int64_t>(limits_.maxSize) ||
        RelayWire::GetI32(at + RelayWire::FrameLengthSize) != RelayWire::MAGIC_i32) {
        // next_ stays put, so Pop keeps reporting Bad until Clear.
        return FrameStatus::Bad;
    }
    // With 30 bytes held and a first frame of 20, the second Pop sees 10; if its length says 13,
    // those 10 move to the front and wait.
    if (held_ - next_ < static_cast<size_t>(length)) {
        Compact();
        return FrameStatus::Partial;
    }
    frame = std::span<const uint8_t>(at, static_cast<size_t>(length));
    next_ += static_cast<size_t>(length);
    return FrameStatus::Whole;
}

void StreamFramer::Clear() {
    start_ = next_ = held_ = 0;
    length_ = 0;
}

void StreamFramer::Compact() {
    if (next_ == 0) return;
    // Source and destination may overlap, which memcpy does not allow.
    std::memmove(buffer_.data(), buffer_.data() + next_, held_ - next_);
    held_ -= next_;
    next_ = 0;
    start_ = 0;
}
