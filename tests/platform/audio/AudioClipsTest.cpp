#include "platform/audio/AudioClips.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

// The names the game's code plays besides those its content names.
const char* const kCodeClips[] = {"click", "accept", "decline", "purchase", "menu_music", "battle_music"};
const char* const kLoops[] = {"rocket_flight", "motor_tank",    "motor_car",       "motor_rover",
                              "motor_walker",  "wreck_burning", "forest_ambience", "fountain",
                              "waterfall",     "menu_music",    "battle_music"};

void CollectClips(const nlohmann::json& node, std::set<std::string>& names) {
    if (node.is_object()) {
        for (auto& [key, value] : node.items()) {
            if (key == "clip" && value.is_string()) names.insert(value.get<std::string>());
            CollectClips(value, names);
        }
    } else if (node.is_array()) {
        for (auto& item : node) CollectClips(item, names);
    }
}

// Every "clip" value in the content's JSON files.
std::set<std::string> ContentClips() {
    std::set<std::string> names;
    const char* root = std::getenv("BRASMORIA_SOURCE_DIR");
    if (!root) return names;
    for (auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / "content")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        CollectClips(nlohmann::json::parse(in, nullptr, false), names);
    }
    return names;
}

float Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? static_cast<float>(std::sqrt(sum / double(to - from))) : 0.0f;
}

}  // namespace

TEST(AudioClips, EveryClipTheContentAndTheCodeNameExists) {
    std::set<std::string> wanted = ContentClips();
    ASSERT_GE(wanted.size(), 17u) << "the content's clips were not found; is BRASMORIA_SOURCE_DIR set?";
    for (const char* name : kCodeClips) wanted.insert(name);
    for (const std::string& name : wanted) EXPECT_NE(AudioClips::Find(name), nullptr) << name;
    EXPECT_EQ(AudioClips::Find("no_such_clip"), nullptr);
}

// Each clip sounds (not silent), stays within full scale, is finite, and is a sensible length; one-shots
// end at (nearly) zero so that they do not click, loops are marked as loops.
TEST(AudioClips, EveryClipIsAudibleBoundedAndWellFormed) {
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
        EXPECT_GT(Rms(clip->samples, 0, clip->samples.size()), 0.02f);
        EXPECT_EQ(clip->loopable, loops.count(name) == 1);
        if (!clip->loopable) {
            EXPECT_LT(std::fabs(clip->samples.back()), 0.01f);
        }
    }
}

// A loop's end runs into its start: the step from the last sample to the first is no bigger than the
// steps inside the clip, and the loudness does not jump there.
TEST(AudioClips, LoopsHaveNoSeam) {
    for (const char* name : kLoops) {
        SCOPED_TRACE(name);
        const AudioClip* clip = AudioClips::Find(name);
        ASSERT_NE(clip, nullptr);
        const std::vector<float>& s = clip->samples;
        float largestStep = 0;
        for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
        EXPECT_LE(std::fabs(s.front() - s.back()), largestStep);
        const size_t window = s.size() / 20;
        const float head = Rms(s, 0, window), tail = Rms(s, s.size() - window, s.size());
        EXPECT_LT(std::max(head, tail) / std::min(head, tail), 3.0f);
    }
}

TEST(AudioClips, TheSameClipIsReturnedEveryTime) {
    const AudioClip* first = AudioClips::Find("gun_shot");
    EXPECT_EQ(AudioClips::Find("gun_shot"), first);
    const auto names = AudioClips::Names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "names are unique";
}
