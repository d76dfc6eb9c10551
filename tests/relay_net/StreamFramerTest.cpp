/*
 * Checks how a StreamFramer cuts a byte stream into frames, with hand-built bytes and no sockets.
 * Small builders make whole frames, broken headers and cut pieces; Feed plays such pieces through
 * a framer as successive reads and turns what comes out into short strings that a table can
 * compare. Two further tests call the framer directly to pin down where its free space lies and
 * how much it accepts. The framer works inside a buffer that belongs to the caller, so the buffer
 * is declared first and outlives it.
 */
#include "relay_net/StreamFramer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using RelayWire::CR_FrameLimits;
using RelayWire::RC_FrameLimits;

// A frame of `size` bytes whose byte 8 is `tag`, so that each frame can be told apart.
Bytes Frame(size_t size, uint8_t tag) {
    // The size must be at least 9, since the tag goes into byte 8, behind four bytes of length and
    // four of magic.
    Bytes b(size, 0);
    // The length field counts the whole frame, its own four bytes included: a 30-byte frame
    // carries 30.
    WriteFrameLength(b);
    RelayWire::PutI32(b.data() + 4, RelayWire::MAGIC_i32);
    b[8] = tag;
    return b;
}

// The length field is set apart from the real size, so it can contradict the bytes that follow.
// The size must be at least 8 to hold both fields.
Bytes Header(int32_t length, int32_t magic, size_t size) {
    Bytes b(size, 0);
    RelayWire::PutI32(b.data(), length);
    RelayWire::PutI32(b.data() + 4, magic);
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Takes the half-open range from `from` up to but not including `to`, so neighbouring slices such
// as 0..2 and 2..6 neither overlap nor leave a gap.
Bytes Slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

// Feeds the reads one by one and pops after each: per read, what came out ("5:13" is the frame tagged 5
// of 13 bytes, "bad 13/12" a bad frame at offset 13 with length field 12), then the bytes still held.
std::vector<std::string> Feed(RelayWire::FrameLimits limits, const std::vector<Bytes>& reads) {
    // Room for exactly one frame of the largest size, so a longer read has to go in by pieces.
    Bytes buffer(limits.maxSize);
    StreamFramer framer(buffer, limits);
    std::vector<std::string> out;
    for (const Bytes& read : reads) {
        std::string events;
        // As the owners do: append what fits, pop, and go on with the rest of the read.
        for (size_t taken = 0; taken < read.size();) {
            // Append may take less than it is offered. Frames of 9 and 8192 bytes make a read of
            // 8201: the first call takes 8192, and the last 9 bytes fit once the small frame has
            // been popped.
            const size_t n = framer.Append(std::span<const uint8_t>(read).subspan(taken));
            EXPECT_GT(n, 0u) << "the buffer holds a whole frame";
            // With nothing taken, `taken` would stay the same and the loop would never end.
            if (n == 0) break;
            taken += n;
            std::span<const uint8_t> frame;
            // One read can complete several frames, so popping goes on until the framer reports
            // Partial, which also makes room for the next Append.
            for (FrameStatus s; (s = framer.Pop(frame)) != FrameStatus::Partial;) {
                if (!events.empty()) events += ' ';
                if (s == FrameStatus::Bad) {
                    // The offset and the length are read before Clear(), which forgets the bytes
                    // they describe.
                    events += "bad " + std::to_string(framer.start()) + "/" + std::to_string(framer.length());
                    // Clear() drops everything held, not just the bad frame, as a wrong length
                    // leaves no way to find the next one. The next Pop then gives Partial and ends
                    // the loop.
                    framer.Clear();
                    continue;
                }
                EXPECT_TRUE(frame.data() >= buffer.data() &&
                            frame.data() + frame.size() <= buffer.data() + buffer.size())
                    << "a frame is read in place";
                events += std::to_string(frame[8]) + ":" + std::to_string(frame.size());
            }
        }
        out.push_back(events);
    }
    out.push_back("held " + std::to_string(framer.held()));
    return out;
}

TEST(StreamFramerTest, CutsReadsIntoFramesAndReportsBadOnes) {
    // 13 and 2048 are the smallest and largest sizes that CR_FrameLimits admits; the cases refuse
    // 12 and 2049.
    const Bytes a = Frame(13, 1), b = Frame(40, 2), c = Frame(2048, 3);
    const int32_t magic = RelayWire::MAGIC_i32;
    // `expected` has one string per read, empty if the read completed nothing, and then the held
    // count. For example, a header with length 5 cut after 12 bytes yields "", because 13 bytes
    // are needed for a verdict; the 13th byte brings "bad 0/5".
    struct Case {
        const char* what;
        RelayWire::FrameLimits limits;
        std::vector<Bytes> reads;
        std::vector<std::string> expected;
    } cases[] = {
        {"one frame", CR_FrameLimits, {a}, {"1:13", "held 0"}},
        {"several frames in one read", CR_FrameLimits, {Join({a, b, a})}, {"1:13 2:40 1:13", "held 0"}},
        {"a frame across reads, cut in its length, its magic and its body",
         CR_FrameLimits,
         {Slice(b, 0, 2), Slice(b, 2, 6), Slice(b, 6, 30), Slice(b, 30, 40)},
         {"", "", "", "2:40", "held 0"}},
        {"split frames: a whole frame and the start of the next",
         CR_FrameLimits,
         {Join({a, Slice(b, 0, 20)}), Slice(b, 20, 40)},
         {"1:13", "2:40", "held 0"}},
        {"the largest frame",
         CR_FrameLimits,
         {Slice(c, 0, 1000), Slice(c, 1000, 2048)},
         {"", "3:2048", "held 0"}},
        {"length below the minimum", CR_FrameLimits, {Header(12, magic, 13)}, {"bad 0/12", "held 0"}},
        {"length above the maximum", CR_FrameLimits, {Header(2049, magic, 13)}, {"bad 0/2049", "held 0"}},
        {"negative length", CR_FrameLimits, {Header(-1, magic, 13)}, {"bad 0/-1", "held 0"}},
        {"bad magic", CR_FrameLimits, {Header(13, 0x11223344, 13)}, {"bad 0/13", "held 0"}},
        {"a bad frame behind a good one",
         CR_FrameLimits,
         {Join({a, Header(5, magic, 13)})},
         {"1:13 bad 13/5", "held 0"}},
        {"judged only once a minimum frame is held",
         CR_FrameLimits,
         {Header(5, magic, 12), Bytes(1, 0)},
         {"", "bad 0/5", "held 0"}},
        {"after a bad frame the next read starts a frame",
         CR_FrameLimits,
         {Header(0, magic, 13), a},
         {"bad 0/0", "1:13", "held 0"}},
        {"client-side limits",
         RC_FrameLimits,
         {Join({Frame(9, 4), Frame(8192, 5)})},
         {"4:9 5:8192", "held 0"}},
        {"client-side length below the minimum",
         RC_FrameLimits,
         {Header(8, magic, 9)},
         {"bad 0/8", "held 0"}},
        {"client-side length above the maximum",
         RC_FrameLimits,
         {Header(8193, magic, 9)},
         {"bad 0/8193", "held 0"}},
        {"a partial frame stays held",
         RC_FrameLimits,
         {Join({Frame(9, 4), Slice(b, 0, 20)})},
         {"4:9", "held 20"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Feed(c.limits, c.reads), c.expected) << c.what;
}

TEST(StreamFramerTest, ReadsGoStraightIntoTheBufferAndTheHeldRestMovesToTheFront) {
    Bytes buffer(RC_FrameLimits.maxSize);
    StreamFramer framer(buffer, RC_FrameLimits);
    // 21 bytes in all: a whole frame of 9 and the first 12 bytes of a frame of 30.
    const Bytes bytes = Join({Frame(9, 1), Slice(Frame(30, 2), 0, 12)});
    std::span<uint8_t> space = framer.Space();
    ASSERT_EQ(space.data(), buffer.data());
    ASSERT_EQ(space.size(), buffer.size());
    std::copy(bytes.begin(), bytes.end(), space.begin());
    // The framer can't see what was written into its space, so Commit has to tell it the count.
    framer.Commit(bytes.size());

    std::span<const uint8_t> frame;
    ASSERT_EQ(framer.Pop(frame), FrameStatus::Whole);
    EXPECT_EQ(frame.data(), buffer.data());
    // This Pop moves the rest from offset 9 to 0. A span from an earlier Pop points into the same
    // buffer, so it no longer shows its frame afterwards: byte 8 held tag 1 and now holds tag 2.
    ASSERT_EQ(framer.Pop(frame), FrameStatus::Partial);
    EXPECT_EQ(framer.held(), 12u);
    EXPECT_EQ(framer.length(), 30);
    EXPECT_EQ(framer.start(), 0u);
    EXPECT_EQ(buffer[8], 2) << "the partial frame was moved to the front";
    space = framer.Space();
    EXPECT_EQ(space.data(), buffer.data() + 12);
    EXPECT_EQ(space.size(), buffer.size() - 12);
}

TEST(StreamFramerTest, AppendTakesOnlyWhatFits) {
    Bytes buffer(CR_FrameLimits.maxSize);
    StreamFramer framer(buffer, CR_FrameLimits);
    const Bytes big = Frame(2048, 7);
    const Bytes bytes = Join({big, big});
    // 4096 bytes are offered to a buffer of 2048, so the second frame stays with the caller.
    EXPECT_EQ(framer.Append(bytes), 2048u);
    std::span<const uint8_t> frame;
    ASSERT_EQ(framer.Pop(frame), FrameStatus::Whole);
    // The popped frame's room is free again at once, with no Partial in between.
    EXPECT_EQ(framer.Append(std::span<const uint8_t>(bytes).subspan(2048)), 2048u);
    ASSERT_EQ(framer.Pop(frame), FrameStatus::Whole);
    EXPECT_EQ(frame[8], 7);
    EXPECT_EQ(framer.Pop(frame), FrameStatus::Partial);
    EXPECT_EQ(framer.held(), 0u);
}

}  // namespace
