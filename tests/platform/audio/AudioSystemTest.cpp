/*
 * Exercises AudioSystem together with its sources and listener inside a running Engine. The
 * fixture starts the system without a device, so playback advances with the game time that RunFor
 * and RunFrames simulate, and the tests can tell exactly when a sound should end. The device tests
 * build their own engine instead, after selecting an SDL driver through the environment.
 */
#include "platform/audio/AudioClips.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "tests/platform/audio/TestClips.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct AudioSystemTest : ::testing::Test {
    // Must stay before audio: members are initialised in order of declaration, and the reference
    // is taken from the engine.
    Engine engine;
    AudioSystem& audio = engine.Service<AudioSystem>();

    void SetUp() override { audio.Start({.openDevice = false}); }

    // The fields are set when the source is already enabled on an active object. That is too late
    // for playOnAwake, so its test builds a source on an inactive object instead.
    AudioSource* Source(const std::string& clip, bool loop = false, float pitch = 1) {
        auto* s = GameObject::Create(clip)->AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        s->pitch = pitch;
        return s;
    }
};

}  // namespace

TEST_F(AudioSystemTest, ASourceIsListedOnlyWhileEnabledAndActive) {
    AudioSource* s = Source("test_blip");
    EXPECT_EQ(audio.sourceCount(), 1);
    s->SetEnabled(false);
    EXPECT_EQ(audio.sourceCount(), 0);
    s->SetEnabled(true);
    s->gameObject()->SetActive(false);
    EXPECT_EQ(audio.sourceCount(), 0);
    s->gameObject()->SetActive(true);
    EXPECT_EQ(audio.sourceCount(), 1);
    // DestroyImmediate acts within the call, so the count drops without running a frame.
    Object::DestroyImmediate(s->gameObject());
    EXPECT_EQ(audio.sourceCount(), 0);
}

// Headless, a one-shot still plays for its length in game time, at its pitch; a loop plays until stopped.
TEST_F(AudioSystemTest, AOneShotPlaysForItsLengthAtItsPitchAndALoopUntilStopped) {
    const float length = AudioClips::Find("test_boom")->length();
    AudioSource* normal = Source("test_boom");
    AudioSource* fast = Source("test_boom", false, 2);
    AudioSource* loop = Source("test_hum", true);
    normal->Play();
    fast->Play();
    loop->Play();
    // The clip is 1.9 s long, so at pitch 2 it lasts 0.95 s. The checks fall at 0.76 s with both
    // playing, 1.14 s with only the normal one, and 2.09 s with neither.
    engine.RunFor(length * 0.4);
    EXPECT_TRUE(normal->isPlaying());
    EXPECT_TRUE(fast->isPlaying());
    engine.RunFor(length * 0.2);
    EXPECT_TRUE(normal->isPlaying());
    EXPECT_FALSE(fast->isPlaying());
    engine.RunFor(length * 0.5);
    EXPECT_FALSE(normal->isPlaying());
    // The hum is 1 s long, so at 2.09 s it can only be playing because it loops.
    EXPECT_TRUE(loop->isPlaying());
    loop->Stop();
    engine.RunFrames(1);
    EXPECT_FALSE(loop->isPlaying());

    // Play again restarts it from the beginning.
    normal->Play();
    engine.RunFor(length * 0.6);
    normal->Play();
    // This is 1.2 lengths after the first of these two Plays but only 0.6 after the second, so it
    // plays on only if Play restarted it. The count of 3 includes the Play at the top.
    engine.RunFor(length * 0.6);
    EXPECT_TRUE(normal->isPlaying());
    EXPECT_EQ(normal->playCount(), 3);
}

TEST_F(AudioSystemTest, PlayOnAwakeStartsEachTimeTheSourceIsEnabled) {
    auto* go = GameObject::Create("burning");
    // Switched off first, so that the fields are in place before the source is enabled for the
    // first time.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = "test_hum";
    s->loop = true;
    s->playOnAwake = true;
    EXPECT_EQ(audio.sourceCount(), 0);
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    go->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_EQ(s->playCount(), 2);
}

TEST_F(AudioSystemTest, AnUnknownClipWarnsOnceAndStaysSilent) {
    LogCapture log;
    // The name belongs to this test alone, so no other test can have used up its one warning. Two
    // sources and a repeated Play share that warning: it is kept per name, not per source or call.
    AudioSource* a = Source("no_such_sound_for_the_system_test");
    AudioSource* b = Source("no_such_sound_for_the_system_test");
    a->Play();
    b->Play();
    engine.RunFrames(2);
    a->Play();
    engine.RunFrames(2);
    EXPECT_EQ(log.CountContaining("no_such_sound_for_the_system_test"), 1);
    EXPECT_EQ(audio.activeVoices(), 0);
}

TEST_F(AudioSystemTest, MasterVolumeIsClampedToZeroToOne) {
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::SetVolume(0.3f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.3f);
    AudioListener::SetVolume(4);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::SetVolume(-1);
    EXPECT_EQ(AudioListener::volume(), 0.0f);
}

// A spatial source is full near the listener, fades to nothing at maxDistance and pans to its side; a
// plain one (interface sounds, music) is heard alike everywhere.
TEST_F(AudioSystemTest, ASpatialSourceFadesWithDistanceAndPansTowardsItsSide) {
    AudioSource* s = Source("test_shot");
    s->volume = 0.8f;
    s->spatialBlend = 1;
    s->minDistance = 5;
    s->maxDistance = 45;
    s->transform()->SetPosition({30, 0, 0});
    EXPECT_FLOAT_EQ(audio.ParamsFor(*s).volume, 0.8f) << "no listener: heard as if next to the player";

    auto* ear = GameObject::Create("camera")->AddComponent<AudioListener>();
    EXPECT_EQ(AudioListener::current(), ear);
    // Between the two distances the volume falls with the square of what is left of the range: at
    // 25 that is (45 - 25) / (45 - 5) = 0.5, squared 0.25, times 0.8 gives 0.2. Within 5 it stays
    // full, and from 45 on it is zero in whatever direction.
    const struct {
        Vector3 at;
        float volume;
    } cases[] = {{{3, 0, 0}, 0.8f}, {{25, 0, 0}, 0.2f}, {{45, 0, 0}, 0}, {{0, 0, 90}, 0}};
    for (auto& c : cases) {
        s->transform()->SetPosition(c.at);
        EXPECT_NEAR(audio.ParamsFor(*s).volume, c.volume, 1e-5f) << c.at.x << "," << c.at.z;
    }
    s->transform()->SetPosition({10, 0, 0});
    EXPECT_GT(audio.ParamsFor(*s).pan, 0.5f);
    s->transform()->SetPosition({-10, 0, 0});
    EXPECT_LT(audio.ParamsFor(*s).pan, -0.5f);
    // Pan follows the listener's own axes, so turning the ear flips the side while the source
    // stays put.
    ear->transform()->SetEulerAngles({0, 180, 0});  // turned round: the left is now on the right
    EXPECT_GT(audio.ParamsFor(*s).pan, 0.5f);

    s->spatialBlend = 0;
    // Far beyond maxDistance, yet full and centred, because a blend of 0 ignores position
    // altogether.
    s->transform()->SetPosition({500, 0, 0});
    EXPECT_FLOAT_EQ(audio.ParamsFor(*s).volume, 0.8f);
    EXPECT_EQ(audio.ParamsFor(*s).pan, 0.0f);

    ear->SetEnabled(false);
    EXPECT_EQ(AudioListener::current(), nullptr);
}

// With SDL's dummy driver the whole path runs: the device opens, its callback thread mixes, and the
// sources' Play and Stop become voices and end them.
TEST(AudioSystemDevice, PlaysThroughADeviceAndStopsTheVoices) {
    // Has to come before the system starts, since SDL reads the variable when it initialises
    // audio. It is removed at the end so that later tests do not inherit it.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine engine;
    AudioSystem& audio = engine.Service<AudioSystem>();
    ASSERT_TRUE(audio.Start());
    EXPECT_TRUE(audio.hasDevice());
    auto* motor = GameObject::Create("robot")->AddComponent<AudioSource>();
    motor->clip = "test_hum";
    motor->loop = true;
    motor->Play();
    engine.RunFrames(1);
    EXPECT_EQ(audio.activeVoices(), 1);
    // A change of pitch must reach the voice that is already playing; a count of 2 would mean that
    // a second one had been started.
    motor->pitch = 1.4f;
    engine.RunFrames(3);
    EXPECT_EQ(audio.activeVoices(), 1);
    motor->Stop();
    engine.RunFrames(1);
    EXPECT_EQ(audio.activeVoices(), 0);
    motor->Play();
    engine.RunFrames(1);
    motor->gameObject()->SetActive(false);
    // No frame has run since SetActive: deactivation frees the voice at once.
    EXPECT_EQ(audio.activeVoices(), 0);
    unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioSystemDevice, WithoutASoundDeviceTheGameIsSilentAndNothingFails) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    LogCapture log;
    Engine engine;
    AudioSystem& audio = engine.Service<AudioSystem>();
    EXPECT_FALSE(audio.Start());
    EXPECT_FALSE(audio.hasDevice());
    EXPECT_EQ(log.CountContaining("audio: no sound"), 1);
    auto* shot = GameObject::Create("gun")->AddComponent<AudioSource>();
    shot->clip = "test_shot";
    shot->Play();
    // One second is longer than the 0.22 s shot, so the source finishes by game time although no
    // device plays it.
    engine.RunFor(1);
    EXPECT_FALSE(shot->isPlaying());
    unsetenv("SDL_AUDIODRIVER");
}
