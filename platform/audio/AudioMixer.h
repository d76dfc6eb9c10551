#pragma once
// The mixer: a fixed table of voices, each a clip played at a volume, a pitch and a left/right gain,
// summed into an interleaved float buffer. Pure: it knows no device and no scene, so tests call Mix
// directly; the AudioSystem calls it from the SDL audio callback under the device lock. Mix allocates
// nothing and takes no lock of its own.
#include <array>
#include <cstdint>

struct AudioClip;

struct VoiceParams {
    float volume = 1;  // 0..1
    float pitch = 1;   // playback rate factor, > 0
    float pan = 0;     // -1 left .. 1 right
    bool loop = false;
};

class AudioMixer {
public:
    static constexpr int kMaxVoices = 64;

    explicit AudioMixer(int outputRate);  // Hz

    // Starts `clip` from its beginning; returns the voice's id (never 0), or 0 when all voices are
    // busy with looping sounds (otherwise the oldest one-shot gives up its voice). The clip must
    // outlive the voice (AudioClips' clips live for the process).
    uint32_t Start(const AudioClip& clip, const VoiceParams& params);
    // Changes a playing voice; volume changes glide over a few milliseconds so they do not click.
    void Set(uint32_t voice, const VoiceParams& params);
    // Fades the voice out over a few milliseconds and frees it.
    void Stop(uint32_t voice);
    void StopAll();
    // False once the voice has ended (a one-shot at the end of its clip) or was stopped.
    bool IsPlaying(uint32_t voice) const;
    int activeVoices() const;

    float masterVolume() const { return master_; }
    void SetMasterVolume(float value);  // clamped to 0..1

    // Writes `frames` frames of `channels` interleaved samples (1 or 2; more get the mix in the first
    // two and silence in the rest), replacing what was in `out`. Clipped to -1..1.
    void Mix(float* out, int frames, int channels);

    int outputRate() const { return rate_; }

private:
    struct Voice {
        const AudioClip* clip = nullptr;
        uint32_t id = 0;       // 0 while free
        uint64_t started = 0;  // start order, to find the oldest
        double position = 0;   // in clip samples
        VoiceParams params;
        float gainL = 0, gainR = 0;  // current gains, gliding towards the targets
        bool stopping = false;
    };

    Voice* Find(uint32_t id);
    const Voice* Find(uint32_t id) const;
    void TargetGains(const Voice& v, float& left, float& right) const;

    std::array<Voice, kMaxVoices> voices_{};
    int rate_;
    float master_ = 1;
    float masterGain_ = 1;  // gliding towards master_
    bool mixed_ = false;
    uint32_t nextGeneration_ = 1;
    uint64_t starts_ = 0;
};
