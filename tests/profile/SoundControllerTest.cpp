/*
 * Exercises the sound controller's volume, music and interface sounds by running the engine
 * without an audio device. The fixture registers the clips and starts the audio system before
 * fetching the controller; tests then call its play methods and advance frames to see which
 * sources still play. A separate test covers the creation event and survival across scene loads.
 */
#include "platform/audio/AudioClips.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Runtime.h"
#include "profile/SoundClips.h"
#include "profile/SoundController.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SoundControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SoundClips::Register();
        AudioSystem::Current().Start({.openDevice = false});
        sounds = SoundController::inst();
    }

    Engine engine;
    SoundController* sounds = nullptr;
};

TEST_F(SoundControllerTest, ChangeVolumeSetsTheMasterVolumeWithinZeroToOne) {
    struct Case {
        float asked, heard;
    };
    // Values outside the range are clamped, not rejected: 1.5 is heard as 1 and -0.2 as 0.
    for (Case c : {Case{0.4f, 0.4f}, Case{0, 0}, Case{1, 1}, Case{1.5f, 1}, Case{-0.2f, 0}}) {
        sounds->ChangeVolume(c.asked);
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.heard) << c.asked;
    }
}

TEST_F(SoundControllerTest, TheMusicLoopsAndSwitchesBetweenTheLobbyAndTheBattle) {
    sounds->PlayMenuMusic();
    engine.RunFrame();
    EXPECT_EQ(sounds->musicSource->clip, "menu_music");
    EXPECT_TRUE(sounds->musicSource->loop);
    EXPECT_TRUE(sounds->musicSource->isPlaying());
    EXPECT_NE(AudioClips::Find(sounds->musicSource->clip), nullptr);

    sounds->PlayMenuMusic();  // already playing: not started again
    EXPECT_EQ(sounds->musicSource->playCount(), 1);

    // Both tunes share musicSource, so switching replaces its clip and starts it a second time.
    // Still playing after five more seconds is what looping gives it.
    sounds->PlayBattleMusic();
    engine.RunFrame();
    EXPECT_EQ(sounds->musicSource->clip, "battle_music");
    EXPECT_EQ(sounds->musicSource->playCount(), 2);
    EXPECT_NE(AudioClips::Find(sounds->musicSource->clip), nullptr);
    engine.RunFor(5);
    EXPECT_TRUE(sounds->musicSource->isPlaying());
}

TEST_F(SoundControllerTest, EachInterfaceSoundPlaysItsClipOnceWithoutCuttingTheOthers) {
    // Pairs a play method with the source it should use. The lambdas capture nothing, so they
    // convert to plain function pointers, and the member pointer is applied to the controller
    // under test.
    struct Case {
        void (*play)(SoundController&);
        AudioSource* SoundController::*source;
        std::string clip;
    };
    const Case cases[] = {
        {[](SoundController& s) { s.PlayClickSound(); }, &SoundController::clickSource, "click"},
        {[](SoundController& s) { s.PlayAcceptSound(); }, &SoundController::acceptSource, "accept"},
        {[](SoundController& s) { s.PlayDeclineSound(); }, &SoundController::declineSource, "decline"},
        {[](SoundController& s) { s.PlayPurchaseSound(); }, &SoundController::purchaseSource, "purchase"},
    };
    // The four sounds start with no frame between them. Finding them all playing after the next
    // frame shows that none cut another off, and five seconds later they have run out because they
    // do not loop.
    for (const Case& c : cases) {
        c.play(*sounds);
        AudioSource* source = sounds->*c.source;
        EXPECT_EQ(source->clip, c.clip);
        EXPECT_FALSE(source->loop);
        EXPECT_EQ(source->playCount(), 1) << c.clip;
        EXPECT_NE(AudioClips::Find(c.clip), nullptr) << c.clip;
    }
    engine.RunFrame();
    for (const Case& c : cases) EXPECT_TRUE((sounds->*c.source)->isPlaying()) << c.clip;
    engine.RunFor(5);
    for (const Case& c : cases) EXPECT_FALSE((sounds->*c.source)->isPlaying()) << c.clip << " ended";
}

// Does not use the fixture, whose SetUp fetches the controller before a test body could subscribe
// to its creation.
TEST(SoundControllerLifetime, ThereIsOneAnnouncedInstanceThatOutlivesSceneChanges) {
    Engine engine;
    int announced = 0;
    SoundController* heard = nullptr;
    // The address of this local identifies the subscription. Removal passes the same address with
    // a different, empty lambda, and it must happen before the captured locals go out of scope.
    const int key = 0;
    SoundController::SoundControllerCreated.Add({&key, [&](SoundController* s) {
                                                     ++announced;
                                                     heard = s;
                                                 }});
    SceneManager::RegisterScene("SoundA", [] {});
    ASSERT_TRUE(engine.LoadSceneNow("SoundA"));
    SoundController* sounds = SoundController::inst();
    EXPECT_EQ(SoundController::inst(), sounds);
    // Loading the scene again must neither replace the controller nor announce another one.
    ASSERT_TRUE(engine.LoadSceneNow("SoundA"));
    engine.RunFrame();
    EXPECT_EQ(SoundController::registered(), sounds);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(heard, sounds);
    SoundController::SoundControllerCreated.Remove({&key, [](SoundController*) {}});
}

}  // namespace
