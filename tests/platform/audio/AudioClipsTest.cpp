#include "tests/platform/audio/TestClips.h"

#include <gtest/gtest.h>

#include <set>

namespace {

int madeLate = 0;

synth::Buffer Late(int rate) {
    ++madeLate;
    return test_clips::Tone(rate, 0.1f, 500);
}

}  // namespace

TEST(AudioClips, ARegisteredClipIsMadeOnceAtItsRateAndKeptUnderItsName) {
    const AudioClip* blip = AudioClips::Find("test_blip");
    ASSERT_NE(blip, nullptr);
    EXPECT_EQ(blip->name, "test_blip");
    EXPECT_EQ(blip->sampleRate, AudioClips::kSampleRate);
    EXPECT_NEAR(blip->length(), 0.06f, 1e-4f);
    EXPECT_FALSE(blip->loopable);
    EXPECT_TRUE(AudioClips::Find("test_hum")->loopable);
    EXPECT_EQ(AudioClips::Find("test_blip"), blip);
    EXPECT_EQ(AudioClips::Find("no_such_clip"), nullptr);
    const auto names = AudioClips::Names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "names are unique";
}

// The game registers at every content load: the first recipe of a name stays, and a recipe registered
// after the first look-up is made at the next one, leaving the clips already handed out where they are.
TEST(AudioClips, ANameKeepsItsFirstRecipeAndLateRecipesAreMadeAtTheNextLookUp) {
    const AudioClip* boom = AudioClips::Find("test_boom");
    ASSERT_NE(boom, nullptr);
    EXPECT_FALSE(AudioClips::Register("test_boom", true, Late));
    EXPECT_EQ(AudioClips::Find("test_boom"), boom);
    EXPECT_FALSE(boom->loopable);

    ASSERT_TRUE(AudioClips::Register("test_late", false, Late));
    const AudioClip* late = AudioClips::Find("test_late");
    ASSERT_NE(late, nullptr);
    EXPECT_NEAR(late->length(), 0.1f, 1e-4f);
    EXPECT_EQ(AudioClips::Find("test_boom"), boom);
    AudioClips::Find("test_late");
    EXPECT_EQ(madeLate, 1);
}
