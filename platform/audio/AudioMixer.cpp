/*
 * Mixes a fixed set of voices into an interleaved float buffer. Start fills a slot and returns its
 * id; Set and Stop only change what a voice aims at, and Mix moves the gains there frame by frame,
 * frees finished voices and applies the master volume. An id of 0 marks a free slot. Nothing here
 * locks, so the caller must keep other calls from overlapping with Mix.
 */
#include "AudioMixer.h"

#include "AudioClips.h"

#include <algorithm>
#include <cmath>

namespace {

// Gains glide by at most one full scale per this many seconds: short enough to follow a source,
// long enough that a stop or a jump in volume does not click.
constexpr float kGlideSeconds = 0.005f;

// Linear up to the knee, then a smooth bend towards 1, so that many loud voices at once saturate
// instead of cracking.
float SoftClip(float x) {
    constexpr float kKnee = 0.8f;
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    // The bend leaves the knee with slope 1, so there is no corner: 0.8 stays 0.8, and 1.0 becomes
    // 0.8 + 0.2 * tanh(1), about 0.95.
    const float bent = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
    return x < 0 ? -bent : bent;
}

float Glide(float current, float target, float step) {
    // min and max make the gain land exactly on its target; Mix relies on that when it compares
    // gains with 0.
    if (current < target) return std::min(target, current + step);
    return std::max(target, current - step);
}

}  // namespace

AudioMixer::AudioMixer(int outputRate) : rate_(std::max(1, outputRate)) {}

AudioMixer::Voice* AudioMixer::Find(uint32_t id) {
    if (id == 0) return nullptr;
    // The remainder of an id is its slot and the rest a generation, so the id of a voice that has
    // been replaced finds nothing.
    Voice& v = voices_[id % kMaxVoices];
    return v.id == id ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(uint32_t id) const {
    return const_cast<AudioMixer*>(this)->Find(id);
}

void AudioMixer::TargetGains(const Voice& v, float& left, float& right) const {
    // Constant power: a centred voice has each side at 1/sqrt(2) of a one-sided one.
    const float pan = std::clamp(v.params.pan, -1.0f, 1.0f);
    const float angle = (pan + 1) * 0.25f * 3.14159265f;
    // The factor sqrt(2) brings a centred voice to gain 1 on each side; panned fully right it gets
    // 0 and about 1.41. A stopping voice aims at silence whatever Set passes later.
    const float volume = v.stopping ? 0.0f : std::clamp(v.params.volume, 0.0f, 1.0f) * std::sqrt(2.0f);
    left = volume * std::cos(angle);
    right = volume * std::sin(angle);
}

uint32_t AudioMixer::Start(const AudioClip& clip, const VoiceParams& params) {
    Voice* slot = nullptr;
    for (Voice& v : voices_)
        if (v.id == 0) {
            slot = &v;
            break;
        }
    if (!slot) {
        // All slots taken: the oldest voice that does not loop gives way, cut off without a glide.
        // If all of them loop, the new sound is dropped and 0 returned.
        for (Voice& v : voices_)
            if (!v.params.loop && (!slot || v.started < slot->started)) slot = &v;
        if (!slot) return 0;
    }
    const int index = static_cast<int>(slot - voices_.data());
    *slot = Voice{};
    slot->clip = &clip;
    slot->id = nextGeneration_++ * kMaxVoices + static_cast<uint32_t>(index);
    // Wraps before the product above could exceed 32 bits, and to 1 rather than 0, since
    // generation 0 in slot 0 would give the id of a free slot.
    if (nextGeneration_ >= 0xFFFFFFFFu / kMaxVoices) nextGeneration_ = 1;
    slot->started = ++starts_;
    slot->params = params;
    // A new sound starts at its full level: its attack is part of the clip.
    TargetGains(*slot, slot->gainL, slot->gainR);
    return slot->id;
}

void AudioMixer::Set(uint32_t voice, const VoiceParams& params) {
    if (Voice* v = Find(voice)) v->params = params;
}

void AudioMixer::Stop(uint32_t voice) {
    // The voice keeps its slot until Mix has faded it out, though IsPlaying is false at once.
    if (Voice* v = Find(voice)) v->stopping = true;
}

void AudioMixer::StopAll() {
    for (Voice& v : voices_)
        if (v.id) v.stopping = true;
}

bool AudioMixer::IsPlaying(uint32_t voice) const {
    const Voice* v = Find(voice);
    return v && !v->stopping;
}

int AudioMixer::activeVoices() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.id && !v.stopping ? 1 : 0;
    return n;
}

void AudioMixer::SetMasterVolume(float value) {
    master_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (!mixed_) masterGain_ = master_;  // a mixer muted before it plays lets nothing through
}

void AudioMixer::Mix(float* out, int frames, int channels) {
    if (frames <= 0 || channels <= 0) return;
    std::fill(out, out + static_cast<size_t>(frames) * channels, 0.0f);
    mixed_ = true;
    // At 44100 Hz the step is 1 / 220.5, so a full-scale change takes about 221 frames.
    const float step = 1.0f / (kGlideSeconds * rate_);

    for (Voice& v : voices_) {
        if (v.id == 0) continue;
        const std::vector<float>& s = v.clip->samples;
        const double length = static_cast<double>(s.size());
        // Clip samples per output frame: a 22050 Hz clip at pitch 1 into 44100 Hz advances by 0.5.
        // A negative pitch counts as 0 and holds the position.
        const double advance = std::max(0.0f, v.params.pitch) * v.clip->sampleRate / rate_;
        float targetL, targetR;
        TargetGains(v, targetL, targetR);
        bool ended = s.empty();
        for (int f = 0; f < frames && !ended; ++f) {
            const size_t i = static_cast<size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(i));
            // The last sample of a loop blends into the first; a one-shot clip blends with itself,
            // which avoids reading past the end.
            const size_t next = i + 1 < s.size() ? i + 1 : (v.params.loop ? 0 : i);
            const float x = s[i] + frac * (s[next] - s[i]);
            v.gainL = Glide(v.gainL, targetL, step);
            v.gainR = Glide(v.gainR, targetR, step);
            float* frame = out + static_cast<size_t>(f) * channels;
            if (channels == 1) {
                frame[0] += x * 0.5f * (v.gainL + v.gainR);
            } else {
                frame[0] += x * v.gainL;
                frame[1] += x * v.gainR;
            }
            v.position += advance;
            if (v.position >= length) {
                if (v.params.loop)
                    v.position = std::fmod(v.position, length);
                else
                    ended = true;
            }
            // A stopped voice ends only when both sides are silent, so that it does not click.
            if (v.stopping && v.gainL == 0 && v.gainR == 0) ended = true;
        }
        if (ended) v = Voice{};
    }

    for (int f = 0; f < frames; ++f) {
        masterGain_ = Glide(masterGain_, master_, step);
        float* frame = out + static_cast<size_t>(f) * channels;
        // Voices write to the first two channels only; any further ones keep the zeros from the
        // fill above.
        for (int c = 0; c < std::min(channels, 2); ++c) frame[c] = SoftClip(frame[c] * masterGain_);
    }
}
