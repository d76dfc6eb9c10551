#pragma once
// The stream side of the relay wire protocol: a frame is an int32 length that counts the whole frame,
// then a message that starts with the magic. The relay client, the development relay and the tests'
// scripted relay all cut their received stream bytes into frames here.
#include "RelayProtocol.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Writes the length field of `frame` (its first four bytes): the frame's size.
inline void WriteFrameLength(std::span<uint8_t> frame) {
    RelayWire::PutI32(frame.data(), static_cast<int32_t>(frame.size()));
}

enum class FrameStatus : uint8_t {
    Whole,    // the next whole frame is ready
    Partial,  // more bytes are needed
    Bad,      // the frame at start() has a length outside the limits or a wrong magic
};

// Holds the received bytes of one stream in a buffer its owner provides and cuts them into frames that
// are read in place; nothing is allocated. A frame is judged once a minimum frame's bytes of it are
// held. The buffer must outlive the framer and hold at least `limits.maxSize` bytes.
class StreamFramer {
public:
    StreamFramer(std::span<uint8_t> buffer, RelayWire::FrameLimits limits);
    StreamFramer(const StreamFramer&) = delete;
    StreamFramer& operator=(const StreamFramer&) = delete;

    // Where the next read goes; Commit says how many bytes of it arrived.
    std::span<uint8_t> Space();
    void Commit(size_t bytes);
    // Copies what fits of `bytes`; returns how many were taken.
    size_t Append(std::span<const uint8_t> bytes);

    // On Whole, `frame` is the next frame, its length field included, valid until the framer changes.
    // After Bad the held bytes cannot be trusted to start a frame: the owner says so and calls Clear.
    FrameStatus Pop(std::span<const uint8_t>& frame);
    void Clear();

    size_t start() const { return start_; }     // offset of the frame being parsed
    int32_t length() const { return length_; }  // its length field as received; 0 before any
    size_t held() const { return held_; }       // bytes in the buffer, popped frames included
    size_t capacity() const { return buffer_.size(); }

private:
    // Moves the unpopped bytes to the front of the buffer.
    void Compact();

    std::span<uint8_t> buffer_;
    RelayWire::FrameLimits limits_;
    size_t start_ = 0;
    size_t next_ = 0;  // first byte not popped yet
    size_t held_ = 0;
    int32_t length_ = 0;
};
