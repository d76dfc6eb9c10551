#pragma once
// The toolkit clips are synthesised with: a seeded noise source, filters, a sine table, oscillators,
// envelopes and the voices built from them (struck partials, bells, noise grains and bands, sweeps),
// all cheap enough that a game's clips are made in a few tens of milliseconds. The recipes that use it
// live with the game and are registered with AudioClips.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;

// Deterministic white noise in -1..1 (xorshift), so every run makes the same clips.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    float operator()() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) * (2.0f / 4294967295.0f) - 1.0f;
    }
    float Uniform(float lo, float hi) { return lo + (hi - lo) * 0.5f * ((*this)() + 1.0f); }

private:
    uint32_t state_;
};

// sin(2π·phase) for phase in cycles, from a table with linear interpolation.
constexpr int kSineTableSize = 4096;
extern const std::array<float, kSineTableSize + 1> kSineTable;

inline float Sine(double phase) {
    // The phase as a 32-bit fraction of a cycle: the cast wraps it, negative phases included.
    const uint32_t fixed = static_cast<uint32_t>(static_cast<int64_t>(phase * 4294967296.0));
    const uint32_t i = fixed >> 20;  // 12 bits: the table's index
    const float f = static_cast<float>(fixed & 0xFFFFFu) * (1.0f / 1048576.0f);
    return kSineTable[i] + f * (kSineTable[i + 1] - kSineTable[i]);
}

// One-pole low-pass; the high-pass is the input minus it.
class OnePole {
public:
    void SetCutoff(float hz, float rate) { a_ = 1.0f - std::exp(-kTwoPi * hz / rate); }
    float Low(float x) { return y_ += a_ * (x - y_); }
    float High(float x) { return x - Low(x); }

private:
    float a_ = 1, y_ = 0;
};

// Chamberlin state-variable filter: low, band and high outputs of one input; q about 0.5..10.
class StateVariable {
public:
    void Set(float hz, float q, float rate) {
        f_ = 2.0f * std::sin(kPi * std::fmin(hz, rate / 6) / rate);
        damp_ = 1.0f / q;
    }
    void Process(float x) {
        low_ += f_ * band_;
        high_ = x - low_ - damp_ * band_;
        band_ += f_ * high_;
    }
    float low() const { return low_; }
    float band() const { return band_; }
    float high() const { return high_; }

private:
    float f_ = 0.1f, damp_ = 1, low_ = 0, band_ = 0, high_ = 0;
};

// A phase accumulator with band-limited saw and square shapes (polyBLEP), clean enough for the
// music's bass and pads without a table per waveform.
class Oscillator {
public:
    Oscillator(float hz, float rate) : dt_(static_cast<double>(hz) / rate) {}
    // Advances by one sample.
    void Step() {
        phase_ += dt_;
        if (phase_ >= 1) phase_ -= 1;
    }
    double phase() const { return phase_; }
    float Saw() const { return static_cast<float>(2 * phase_ - 1 - Blep(phase_)); }
    float Square() const {
        double shifted = phase_ + 0.5;
        if (shifted >= 1) shifted -= 1;
        return static_cast<float>((phase_ < 0.5 ? 1.0 : -1.0) + Blep(phase_) - Blep(shifted));
    }

private:
    double Blep(double t) const {
        if (t < dt_) {
            t /= dt_;
            return t + t - t * t - 1;
        }
        if (t > 1 - dt_) {
            t = (t - 1) / dt_;
            return t * t + t + t + 1;
        }
        return 0;
    }
    double phase_ = 0, dt_ = 0;
};

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
inline float Midi(float note) { return 440.0f * std::exp2((note - 69) / 12); }

// e^x for x <= 0 to about 1e-3, several times faster than std::exp: envelopes call it every sample.
inline float ExpNegative(float x) {
    if (x < -87) return 0;
    const float y = x * 1.44269504f;  // log2(e)
    int whole = static_cast<int>(y);
    if (static_cast<float>(whole) > y) --whole;
    const float f = y - static_cast<float>(whole);
    // 2^f on [0, 1) (a cubic fit, within 1e-3), times 2^whole put straight into the exponent bits
    const float p = 1 + f * (0.69583356f + f * (0.22606716f + f * 0.07944154f));
    return p * std::bit_cast<float>(static_cast<uint32_t>(whole + 127) << 23);
}

// exp(-t / tau): the decay of struck and exploding things.
inline float Decay(float t, float tau) { return ExpNegative(t * (-1.0f / tau)); }
// A linear rise over `attack` seconds, then 1.
inline float Attack(float t, float attack) { return t < attack ? t * (1.0f / attack) : 1.0f; }

// A clip's samples with the helpers the recipes share.
struct Buffer {
    int rate;
    std::vector<float> s;

    Buffer(int sampleRate, float seconds)
        : rate(sampleRate), s(static_cast<size_t>(std::lround(seconds * sampleRate)), 0.0f) {}
    int size() const { return static_cast<int>(s.size()); }
    float Time(int i) const { return static_cast<float>(i) / rate; }
    // Adds voice(t), t in seconds from 0, for `count` samples from sample `start` on, modulo the length:
    // a sound running past the end of a loop goes on at its start.
    template <class Voice>
    void Render(int start, int count, Voice&& voice) {
        if (s.empty()) return;
        size_t at = static_cast<size_t>(((start % size()) + size()) % size());
        const float step = 1.0f / rate;
        for (int i = 0; i < count; ++i) {
            s[at] += voice(static_cast<float>(i) * step);
            if (++at == s.size()) at = 0;
        }
    }
    // Scales to the given peak (a silent buffer stays silent).
    void Normalize(float peak);
    // Fades the last `seconds` out, so that a one-shot ends at zero.
    void FadeOut(float seconds);
    // Blends the last `seconds` into the start and drops them, so the end runs into the start without a
    // seam; equal-power weights, as for uncorrelated noise.
    void MakeLoop(float seconds);
};

// ---- voices added into a buffer

// Filter settings cost a sine each, so sweeping filters are retuned every few samples.
constexpr int kRetune = 16;

// A struck, tuned partial: sin at `hz` with an exponential decay, starting at sample `start`.
inline void AddPartial(Buffer& b, int start, float hz, float amp, float tau, float seconds) {
    b.Render(start, static_cast<int>(seconds * b.rate), [&](float t) {
        return amp * Sine(static_cast<double>(hz) * t) * Decay(t, tau) * Attack(t, 0.002f);
    });
}

// A bell-like note: a fundamental with a few soft upper partials.
inline void AddBell(Buffer& b, float at, float hz, float amp, float tau) {
    const int start = static_cast<int>(at * b.rate);
    AddPartial(b, start, hz, amp, tau, tau * 5);
    AddPartial(b, start, hz * 2, amp * 0.35f, tau * 0.6f, tau * 3);
    AddPartial(b, start, hz * 3.01f, amp * 0.15f, tau * 0.4f, tau * 2);
}

// A short burst of noise, high-passed: one crackle of fire or splash of a droplet.
inline void AddGrain(Buffer& b, Noise& n, int start, float amp, float tau, float highPass) {
    OnePole hp;
    hp.SetCutoff(highPass, static_cast<float>(b.rate));
    b.Render(start, static_cast<int>(tau * 6 * b.rate),
             [&](float t) { return amp * hp.High(n()) * Decay(t, tau); });
}

// Harmonics 1..count of `hz` with amplitudes 1/k^rolloff. Every frequency is a whole number of cycles
// in the buffer when `hz` is a whole number of hertz and the buffer a whole number of seconds.
inline void AddBuzz(Buffer& b, float hz, int count, float rolloff) {
    std::vector<float> amp(static_cast<size_t>(count));
    for (int k = 1; k <= count; ++k) amp[k - 1] = 1 / std::pow(static_cast<float>(k), rolloff);
    for (int i = 0; i < b.size(); ++i) {
        const double phase = static_cast<double>(hz) * i / b.rate;
        float v = 0;
        for (int k = 1; k <= count; ++k) v += amp[k - 1] * Sine(phase * k);
        b.s[i] += v;
    }
}

// Filtered noise whose cut-off (or, for the band, centre) frequency follows `hz(t)`: the band or the
// low-pass output of the filter.
template <float (StateVariable::*Output)() const, class Hz, class Amp>
void AddFilteredNoise(Buffer& b, Noise& n, float q, Hz hz, Amp amp) {
    StateVariable f;
    const float rate = static_cast<float>(b.rate);
    for (int i = 0; i < b.size(); ++i) {
        const float t = b.Time(i);
        if (i % kRetune == 0) f.Set(hz(t), q, rate);
        f.Process(n());
        b.s[i] += (f.*Output)() * amp(t);
    }
}

template <class Hz, class Amp>
void AddNoiseBand(Buffer& b, Noise& n, float q, Hz hz, Amp amp) {
    AddFilteredNoise<&StateVariable::band>(b, n, q, hz, amp);
}

template <class Hz, class Amp>
void AddNoiseLow(Buffer& b, Noise& n, float q, Hz hz, Amp amp) {
    AddFilteredNoise<&StateVariable::low>(b, n, q, hz, amp);
}

// A sine whose frequency follows `hz(t)`.
template <class Hz, class Amp>
void AddSweep(Buffer& b, Hz hz, Amp amp) {
    double phase = 0;
    for (int i = 0; i < b.size(); ++i) {
        const float t = b.Time(i);
        phase += hz(t) / b.rate;
        b.s[i] += Sine(phase) * amp(t);
    }
}

inline void Add(Buffer& to, const Buffer& from, float gain = 1) {
    const int n = std::min(to.size(), from.size());
    for (int i = 0; i < n; ++i) to.s[i] += from.s[i] * gain;
}

}  // namespace synth
