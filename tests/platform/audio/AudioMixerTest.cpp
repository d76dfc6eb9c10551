/*
 * Each test renders AudioMixer by hand: it starts voices on in-memory clips, pulls frames through
 * Mix and compares them with values worked out beforehand. Successive Mix calls on one mixer
 * continue the same playback, so the frame counts of earlier calls decide what a later call
 * returns. Local clips are declared before the mixers that play them and so outlive them.
 */
#include "platform/audio/AudioClips.h"
#include "platform/audio/AudioMixer.h"
#include "tests/platform/audio/TestClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 48000;
// 48000 / 200 is 240 frames; tests mix 480 to see a whole glide and what follows it.
constexpr int kGlide = kRate / 200;  // the mixer's 5 ms glide, in frames

// With a flat waveform, a change in the output can only come from gain, mixing or the clip's end.
AudioClip Constant(float value, int length, int rate = kRate) {
    return AudioClip{"constant", rate, std::vector<float>(static_cast<size_t>(length), value), false};
}

// Sample i holds 0.5 * i / length, so an output value tells which position of the clip was read.
AudioClip Ramp(int length) {
    AudioClip c{"ramp", kRate, {}, false};
    // Below the soft-clip knee, so that what comes out is what went in.
    for (int i = 0; i < length; ++i) c.samples.push_back(0.5f * static_cast<float>(i) / length);
    return c;
}

std::vector<float> Mix(AudioMixer& mixer, int frames, int channels = 2) {
    std::vector<float> out(static_cast<size_t>(frames * channels), 99.0f);  // Mix overwrites all of it
    mixer.Mix(out.data(), frames, channels);
    return out;
}

}  // namespace

TEST(AudioMixer, PlaysAVoiceAtItsVolumeCentredAndEndsAOneShotAtItsEnd) {
    const AudioClip clip = Constant(0.5f, 100);
    AudioMixer mixer(kRate);
    const uint32_t voice = mixer.Start(clip, {.volume = 0.5f});
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(mixer.IsPlaying(voice));
    // Clip value 0.5 times volume 0.5 gives 0.25 on both sides: a centred voice loses nothing to
    // panning. The clip covers 100 of the 200 frames and the rest must be exact silence.
    const auto out = Mix(mixer, 200);
    for (int f = 0; f < 100; ++f) {
        EXPECT_NEAR(out[2 * f], 0.25f, 1e-6f) << f;
        EXPECT_NEAR(out[2 * f + 1], 0.25f, 1e-6f) << f;
    }
    for (int f = 100; f < 200; ++f) EXPECT_EQ(out[2 * f], 0.0f) << f;
    EXPECT_FALSE(mixer.IsPlaying(voice));
    EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST(AudioMixer, PitchChangesTheRateTheClipIsRead) {
    const AudioClip clip = Ramp(100);
    AudioMixer mixer(kRate);
    mixer.Start(clip, {.pitch = 2});
    const auto out = Mix(mixer, 60, 1);
    // Frame f reads sample 2f, so frame 10 gives sample 20, which is 0.1, and the 100 samples last
    // 50 frames.
    for (int f = 0; f < 50; ++f) EXPECT_NEAR(out[f], clip.samples[2 * f], 1e-6f) << f;
    for (int f = 50; f < 60; ++f) EXPECT_EQ(out[f], 0.0f) << f;

    // Half speed reads between the samples.
    mixer.Start(clip, {.pitch = 0.5f});
    // The first voice has ended, so only the new one is heard. Frame 1 reads position 0.5, the
    // mean of 0 and 0.005.
    const auto slow = Mix(mixer, 4, 1);
    EXPECT_NEAR(slow[1], (clip.samples[0] + clip.samples[1]) / 2, 1e-6f);
    EXPECT_NEAR(slow[2], clip.samples[1], 1e-6f);
}

TEST(AudioMixer, AClipOfAnotherRateIsResampled) {
    const AudioClip clip = Constant(0.5f, 441, 44100);  // 10 ms
    AudioMixer mixer(kRate);
    mixer.Start(clip, {});
    const auto out = Mix(mixer, 600, 1);
    // Counting the frames that are not zero measures how long the clip sounded; one frame of slack
    // allows for rounding at its end.
    int sounding = 0;
    for (float v : out) sounding += v != 0 ? 1 : 0;
    EXPECT_NEAR(sounding, 480, 1);  // 10 ms at 48 kHz
}

TEST(AudioMixer, ALoopingVoiceGoesOnFromItsStart) {
    const AudioClip clip = Ramp(100);
    AudioMixer mixer(kRate);
    const uint32_t voice = mixer.Start(clip, {.loop = true});
    const auto out = Mix(mixer, 350, 1);
    for (int f = 0; f < 350; ++f) EXPECT_NEAR(out[f], clip.samples[f % 100], 1e-6f) << f;
    EXPECT_TRUE(mixer.IsPlaying(voice));

    // Turning loop off lets it play to the end of the clip and stop.
    mixer.Set(voice, {.loop = false});
    // 350 frames are three and a half passes, so the voice stands at sample 50 and has 50 frames
    // left: frame 49 is the last sample and frame 50 is silent.
    const auto rest = Mix(mixer, 100, 1);
    EXPECT_NEAR(rest[49], clip.samples[99], 1e-6f);
    EXPECT_EQ(rest[50], 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(voice));
}

TEST(AudioMixer, StopFadesOutWithinAFewMillisecondsAndFreesTheVoice) {
    const AudioClip clip = Constant(0.5f, kRate);
    AudioMixer mixer(kRate);
    const uint32_t voice = mixer.Start(clip, {.loop = true});
    Mix(mixer, 64);
    mixer.Stop(voice);
    // The voice counts as stopped at once, although its fade is still to be mixed.
    EXPECT_FALSE(mixer.IsPlaying(voice));
    const auto out = Mix(mixer, 2 * kGlide, 1);
    EXPECT_GT(out[0], 0.0f);
    EXPECT_LT(out[kGlide / 2], out[0]);  // fading, not cut
    for (int f = kGlide; f < 2 * kGlide; ++f) EXPECT_EQ(out[f], 0.0f) << f;
    EXPECT_EQ(mixer.activeVoices(), 0);
    // A stale id changes nothing, even once its slot is reused.
    const uint32_t next = mixer.Start(clip, {.volume = 0.2f, .loop = true});
    // Ids must not repeat along with the slot, or the Stop below would end a sound that another
    // caller started.
    EXPECT_NE(next, voice);
    mixer.Stop(voice);
    EXPECT_TRUE(mixer.IsPlaying(next));
}

TEST(AudioMixer, MasterVolumeScalesEverythingAndGlidesWhenChangedWhilePlaying) {
    const AudioClip clip = Constant(0.5f, kRate);
    {
        AudioMixer muted(kRate);
        muted.SetMasterVolume(0);
        muted.Start(clip, {.loop = true});
        for (float v : Mix(muted, 256)) EXPECT_EQ(v, 0.0f);  // nothing leaks before the first glide
    }
    AudioMixer mixer(kRate);
    mixer.Start(clip, {.loop = true});
    Mix(mixer, 64);
    mixer.SetMasterVolume(0.5f);
    const auto out = Mix(mixer, 2 * kGlide, 1);
    // The first frame is still above the target; by frame 479 the glide is over and 0.5 * 0.5
    // remains.
    EXPECT_GT(out[0], 0.25f);
    EXPECT_NEAR(out[2 * kGlide - 1], 0.25f, 1e-5f);
    mixer.SetMasterVolume(7);
    EXPECT_EQ(mixer.masterVolume(), 1.0f);
    // NaN passes through ordinary comparisons unnoticed and would spoil the samples it scales, so
    // it has to become 0.
    mixer.SetMasterVolume(std::nanf(""));
    EXPECT_EQ(mixer.masterVolume(), 0.0f);
}

TEST(AudioMixer, PanMovesAVoiceBetweenTheSidesAtConstantPower) {
    const AudioClip clip = Constant(0.5f, kRate);
    AudioMixer mixer(kRate);
    mixer.Start(clip, {.pan = 1, .loop = true});
    const auto right = Mix(mixer, 4);
    EXPECT_NEAR(right[0], 0.0f, 1e-6f);
    // Centred, each side has gain 1, a total power of 2. Hard right has to carry all of it on one
    // side, hence a gain of sqrt(2).
    EXPECT_NEAR(right[1], 0.5f * std::sqrt(2.0f), 1e-5f);
}

TEST(AudioMixer, ManyLoudVoicesSaturateWithinFullScale) {
    const AudioClip clip = Constant(0.9f, 1000);
    AudioMixer mixer(kRate);
    // The plain sum would be 9. Only 500 of the 1000 frames are mixed, so no voice ends during the
    // check.
    for (int i = 0; i < 10; ++i) mixer.Start(clip, {});
    for (float v : Mix(mixer, 500)) {
        EXPECT_LE(v, 1.0f);
        EXPECT_GT(v, 0.95f);
    }
}

TEST(AudioMixer, WhenEveryVoiceIsBusyTheOldestOneShotGivesWayButLoopsDoNot) {
    const AudioClip clip = Constant(0.1f, kRate);
    AudioMixer mixer(kRate);
    std::vector<uint32_t> shots;
    // Nothing is mixed in between, so no voice can end and free a slot; the next Start has to take
    // one from a playing shot.
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i) shots.push_back(mixer.Start(clip, {}));
    const uint32_t late = mixer.Start(clip, {});
    EXPECT_NE(late, 0u);
    EXPECT_FALSE(mixer.IsPlaying(shots.front()));
    EXPECT_TRUE(mixer.IsPlaying(shots[1]));

    AudioMixer loops(kRate);
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i) loops.Start(clip, {.loop = true});
    // With only loops playing there is nothing to take, so Start reports failure with id 0 and the
    // loops stay.
    EXPECT_EQ(loops.Start(clip, {}), 0u);
    EXPECT_EQ(loops.activeVoices(), AudioMixer::kMaxVoices);
}

TEST(AudioMixer, MixesARealClipIntoMonoAndStereoAlike) {
    const AudioClip* shot = AudioClips::Find("test_shot");
    ASSERT_NE(shot, nullptr);
    AudioMixer stereo(AudioClips::kSampleRate), mono(AudioClips::kSampleRate);
    stereo.Start(*shot, {});
    mono.Start(*shot, {});
    // Mixer and clip share one rate, so output frame f is clip sample f; checking each 97th is a
    // sufficient spread.
    const int frames = static_cast<int>(shot->samples.size());
    const auto two = Mix(stereo, frames, 2);
    const auto one = Mix(mono, frames, 1);
    for (int f = 0; f < frames; f += 97) {
        EXPECT_NEAR(two[2 * f], shot->samples[f], 1e-5f);
        EXPECT_NEAR(one[f], shot->samples[f], 1e-5f);
    }
}
