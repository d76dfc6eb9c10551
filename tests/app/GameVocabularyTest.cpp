/*
 * Checks that the names used by the content and the code lead to real sounds, effect looks and
 * sprites, and that the sounds keep their shape. The wanted names come from the content's JSON
 * files and from the tables below, and each is looked up in its registry after the content has
 * loaded. The clips are also compared with recorded hashes and measured for loudness, range and
 * clean looping. The JSON files are found through BRASMORIA_SOURCE_DIR, so the tests that read
 * them need it set.
 */
#include "app/Composition.h"
#include "battle/content/Content.h"
#include "platform/audio/AudioClips.h"
#include "platform/render/EffectLooks.h"
#include "platform/render/UiSprites.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

// The names the game's code plays besides those its content names.
const char* const kCodeClips[] = {"click", "accept", "decline", "purchase", "menu_music", "battle_music"};
// Must match the clips marked as loopable exactly: a looping clip missing here fails the
// well-formed test, and so does a one-shot listed here.
const char* const kLoops[] = {"rocket_flight", "motor_tank",    "motor_car",       "motor_rover",
                              "motor_walker",  "wreck_burning", "forest_ambience", "fountain",
                              "waterfall",     "menu_music",    "battle_music"};

// Walks the whole tree and gathers the values of `field` at any depth. It goes on into a value
// that has already matched, so nested uses are found too; plain values end the descent, and the
// set drops repeats. For the field "clip", {"a": [{"clip": "click"}]} yields "click".
void Collect(const nlohmann::json& node, const std::string& field, std::set<std::string>& names) {
    if (node.is_object()) {
        for (auto& [key, value] : node.items()) {
            if (key == field && value.is_string()) names.insert(value.get<std::string>());
            // An effect names its kind inside: "effect": {"kind": ...}.
            if (key == field && value.is_object() && value.contains("kind"))
                names.insert(value["kind"].get<std::string>());
            Collect(value, field, names);
        }
    } else if (node.is_array()) {
        for (auto& item : node) Collect(item, field, names);
    }
}

// Every value of `field` in the content's JSON files.
std::set<std::string> ContentNames(const std::string& field) {
    std::set<std::string> names;
    const char* root = std::getenv("BRASMORIA_SOURCE_DIR");
    // Gives an empty set when the variable is missing. The callers demand a minimum count, because
    // a loop over no names would pass without checking anything.
    if (!root) return names;
    for (auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / "content")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // With exceptions off, a file that does not parse becomes a discarded value, which is
        // neither object nor array and so adds no names.
        Collect(nlohmann::json::parse(in, nullptr, false), field, names);
    }
    return names;
}

// Root mean square of the samples from `from` up to but not including `to`; an empty range gives 0
// instead of a division by zero. The samples 0.6 and -0.8 give the root of (0.36 + 0.64) / 2,
// about 0.707. The sum is a double because long clips add up hundreds of thousands of small
// squares.
float Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? static_cast<float>(std::sqrt(sum / double(to - from))) : 0.0f;
}

struct GameVocabularyTest : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(Game::Load(GamePlay::DefaultContentDirectory())); }
};

// Every clip's length and samples as they were made before the recipes moved out of platform/audio
// (FNV-1a over the samples' bytes): a recipe that changes its sound by accident fails here.
struct Made {
    const char* name;
    size_t samples;
    uint64_t hash;
};
// An intended change to a recipe needs its new sample count and hash here. A clip that is not
// listed is not compared.
const Made kMade[] = {
    {"menu_music", 705600, 0x90d945f334ba54d4ull},      {"battle_music", 604800, 0x48d3484b5da07344ull},
    {"gun_shot", 9702, 0xdfca5b15f6748729ull},          {"rocket_launch", 41895, 0xa9a6e5d948de1122ull},
    {"rocket_flight", 88200, 0xc50a617cf6ba3f3full},    {"explosion", 83790, 0x97fa46d1054ee037ull},
    {"acceleration", 57330, 0xb472c54ff4f48881ull},     {"motor_tank", 44100, 0x3d8f50e1aa8fa6b8ull},
    {"motor_car", 44100, 0x9f391aa543fb7d6bull},        {"motor_rover", 44100, 0xf24f638f6a0c07f4ull},
    {"motor_walker", 44100, 0x152b0d33d5f536b0ull},     {"healing", 35280, 0x25cf2364696073afull},
    {"new_target", 13230, 0x35bc037983f425e3ull},       {"hit_robot", 17640, 0x1481b4b5db328e72ull},
    {"hit_ground", 17640, 0x0d8e40132aa2636bull},       {"wreck_burning", 132300, 0xee7567915fb1a36cull},
    {"forest_ambience", 352800, 0x641cfa15cb91d4b1ull}, {"fountain", 132300, 0x8e9c397fbef49488ull},
    {"waterfall", 132300, 0x407c3820dceed87aull},       {"click", 2646, 0x1b6073711eab039aull},
    {"accept", 26460, 0xe0a7564d342bd7caull},           {"decline", 19845, 0xa3e31980150bff01ull},
    {"purchase", 44100, 0x37a72d8746ff110bull},
};

uint64_t Hash(const std::vector<float>& samples) {
    uint64_t h = 1469598103934665603ull;
    for (float v : samples) {
        uint32_t bits;
        // The hash takes the exact bit pattern, so even a change in a sample's last bit shows.
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 4; ++k) {
            // Shifting feeds the lowest byte first on any machine: 1.0f is 0x3F800000 and goes in
            // as 00, 00, 80, 3F.
            h ^= (bits >> (8 * k)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

}  // namespace

TEST_F(GameVocabularyTest, EveryClipIsMadeSampleForSampleAsBefore) {
    for (const Made& m : kMade) {
        SCOPED_TRACE(m.name);
        const AudioClip* clip = AudioClips::Find(m.name);
        ASSERT_NE(clip, nullptr);
        // Compared apart from the hash, so that a failure tells a changed length from changed
        // samples.
        EXPECT_EQ(clip->samples.size(), m.samples);
        EXPECT_EQ(Hash(clip->samples), m.hash);
    }
}

TEST_F(GameVocabularyTest, EveryClipTheContentAndTheCodeNameExists) {
    std::set<std::string> wanted = ContentNames("clip");
    ASSERT_GE(wanted.size(), 17u) << "the content's clips were not found; is BRASMORIA_SOURCE_DIR set?";
    for (const char* name : kCodeClips) wanted.insert(name);
    for (const std::string& name : wanted) EXPECT_NE(AudioClips::Find(name), nullptr) << name;
    // An unknown name must give null; if Find fell back to some default clip, the checks above
    // would pass for any name.
    EXPECT_EQ(AudioClips::Find("no_such_clip"), nullptr);
}

// Each clip sounds (not silent), stays within full scale, is finite, and is a sensible length; one-shots
// end at (nearly) zero so that they do not click, loops are marked as loops.
TEST_F(GameVocabularyTest, EveryClipIsAudibleBoundedAndWellFormed) {
    const std::set<std::string> loops(std::begin(kLoops), std::end(kLoops));
    for (const std::string& name : AudioClips::Names()) {
        SCOPED_TRACE(name);
        const AudioClip* clip = AudioClips::Find(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->sampleRate, AudioClips::kSampleRate);
        EXPECT_GT(clip->length(), 0.03f);
        EXPECT_LT(clip->length(), 20.0f);
        float peak = 0;
        for (float v : clip->samples) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(peak, 0.2f);
        // The peak alone would accept a single spike: one sample of 1 among 10000 zeros has a peak
        // of 1 but a root mean square of only 0.01, and fails here.
        EXPECT_GT(Rms(clip->samples, 0, clip->samples.size()), 0.02f);
        EXPECT_EQ(clip->loopable, loops.count(name) == 1);
        if (!clip->loopable) {
            EXPECT_LT(std::fabs(clip->samples.back()), 0.01f);
        }
    }
}

// A loop's end runs into its start: the step from the last sample to the first is no bigger than the
// steps inside the clip, and the loudness does not jump there.
TEST_F(GameVocabularyTest, LoopsHaveNoSeam) {
    for (const char* name : kLoops) {
        SCOPED_TRACE(name);
        const AudioClip* clip = AudioClips::Find(name);
        ASSERT_NE(clip, nullptr);
        const std::vector<float>& s = clip->samples;
        float largestStep = 0;
        // The clip's own largest step is the measure for the seam, so a noisy clip may jump
        // further at its ends than a smooth one.
        for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
        EXPECT_LE(std::fabs(s.front() - s.back()), largestStep);
        // One twentieth of the clip at each end: 2205 samples for a clip of 44100.
        const size_t window = s.size() / 20;
        const float head = Rms(s, 0, window), tail = Rms(s, s.size() - window, s.size());
        // Larger over smaller, so it does not matter which end is louder. Ends of 0.1 and 0.25
        // give 2.5 and pass; 0.1 and 0.35 give 3.5 and fail.
        EXPECT_LT(std::max(head, tail) / std::min(head, tail), 3.0f);
    }
}

TEST_F(GameVocabularyTest, EveryEffectKindTheContentNamesHasALook) {
    // Covers both ways of writing an effect, as a plain string and as an object with a "kind".
    const std::set<std::string> kinds = ContentNames("effect");
    ASSERT_GE(kinds.size(), 10u) << "the content's effects were not found";
    for (const std::string& kind : kinds) EXPECT_NE(EffectLooks::Find(kind), nullptr) << kind;
}

TEST_F(GameVocabularyTest, EverySpriteTheHudNamesHasARecipe) {
    for (const char* name : {"rounded", "circle", "ring", "knob", "crosshair", "plasma", "bar_frame",
                             "icon_shoot", "icon_rocket", "icon_acceleration", "icon_back"})
        EXPECT_NE(UiSprites::Find(name), nullptr) << name;
    // Finding a recipe does not show that it is the right one; these two lines also pin how the
    // ring and the knob are filled, so that swapping them fails.
    EXPECT_EQ(UiSprites::Find("ring")->radialFill, SpriteRecipe::RadialFill::Band);
    EXPECT_EQ(UiSprites::Find("knob")->radialFill, SpriteRecipe::RadialFill::Ellipse);
}
