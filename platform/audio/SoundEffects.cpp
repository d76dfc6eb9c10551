// The battle's sounds, the places' ambience and the interface sounds. Each recipe makes its clip from
// noise, filters and sines; peaks are set per clip so that they sit together at equal source volumes
// (a shot under an explosion, ambience under both).
#include "ClipRecipes.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

// Filter settings cost a sine each, so sweeping filters are retuned every few samples.
constexpr int kRetune = 16;

// A struck, tuned partial: sin at `hz` with an exponential decay, starting at sample `start`.
void AddPartial(Buffer& b, int start, float hz, float amp, float tau, float seconds) {
    b.Render(start, static_cast<int>(seconds * b.rate), [&](float t) {
        return amp * Sine(static_cast<double>(hz) * t) * Decay(t, tau) * Attack(t, 0.002f);
    });
}

// A bell-like note: a fundamental with a few soft upper partials.
void AddBell(Buffer& b, float at, float hz, float amp, float tau) {
    const int start = static_cast<int>(at * b.rate);
    AddPartial(b, start, hz, amp, tau, tau * 5);
    AddPartial(b, start, hz * 2, amp * 0.35f, tau * 0.6f, tau * 3);
    AddPartial(b, start, hz * 3.01f, amp * 0.15f, tau * 0.4f, tau * 2);
}

// A short burst of noise, high-passed: one crackle of fire or splash of a droplet.
void AddGrain(Buffer& b, Noise& n, int start, float amp, float tau, float highPass) {
    OnePole hp;
    hp.SetCutoff(highPass, static_cast<float>(b.rate));
    b.Render(start, static_cast<int>(tau * 6 * b.rate),
             [&](float t) { return amp * hp.High(n()) * Decay(t, tau); });
}

// Harmonics 1..count of `hz` with amplitudes 1/k^rolloff. Every frequency is a whole number of cycles
// in the buffer when `hz` is a whole number of hertz and the buffer a whole number of seconds.
void AddBuzz(Buffer& b, float hz, int count, float rolloff) {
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

void Add(Buffer& to, const Buffer& from, float gain = 1) {
    const int n = std::min(to.size(), from.size());
    for (int i = 0; i < n; ++i) to.s[i] += from.s[i] * gain;
}

// ---- battle ----------------------------------------------------------------------------------

Buffer GunShot(int rate) {
    Buffer b(rate, 0.22f);
    Noise n(101);
    AddNoiseLow(
        b, n, 0.8f, [](float t) { return 700 + 5200 * Decay(t, 0.025f); },
        [](float t) { return 3.0f * Attack(t, 0.001f) * Decay(t, 0.045f); });
    for (int i = 0; i < b.size(); ++i) b.s[i] += n() * Decay(b.Time(i), 0.006f);  // the crack
    AddSweep(
        b, [](float t) { return 55 + 110 * Decay(t, 0.015f); },
        [](float t) { return 0.45f * Decay(t, 0.035f); });
    b.Normalize(0.8f);
    b.FadeOut(0.03f);
    return b;
}

Buffer RocketLaunch(int rate) {
    Buffer b(rate, 0.95f);
    Noise n(202);
    AddNoiseBand(
        b, n, 1.2f, [](float t) { return 350 + 2600 * (1 - Decay(t, 0.25f)); },
        [](float t) { return 2.2f * Attack(t, 0.03f) * Decay(t, 0.32f); });
    AddNoiseLow(
        b, n, 0.7f, [](float) { return 220.0f; }, [](float t) { return 1.4f * Decay(t, 0.12f); });
    AddSweep(
        b, [](float t) { return 50 + 80 * Decay(t, 0.03f); }, [](float t) { return 0.7f * Decay(t, 0.06f); });
    b.Normalize(0.75f);
    b.FadeOut(0.15f);
    return b;
}

Buffer RocketFlight(int rate) {
    Buffer b(rate, 2.4f);
    Noise n(303);
    // 13 Hz flutter: a whole number of cycles in the 2 s loop, so the crossfade lines up.
    AddNoiseBand(
        b, n, 1.6f, [](float) { return 950.0f; },
        [](float t) { return 1.6f * (0.8f + 0.2f * Sine(13.0 * t)); });
    AddNoiseLow(
        b, n, 0.7f, [](float) { return 260.0f; }, [](float) { return 1.0f; });
    b.MakeLoop(0.4f);
    b.Normalize(0.55f);
    return b;
}

Buffer Explosion(int rate) {
    Buffer b(rate, 1.9f);
    Noise n(404);
    AddNoiseLow(
        b, n, 0.9f, [](float t) { return 110 + 2400 * Decay(t, 0.07f); },
        [](float t) { return 3.5f * Attack(t, 0.003f) * Decay(t, 0.42f); });
    for (int i = 0; i < b.size(); ++i) b.s[i] += n() * Decay(b.Time(i), 0.012f);
    AddSweep(
        b, [](float t) { return 36 + 70 * Decay(t, 0.08f); }, [](float t) { return 0.6f * Decay(t, 0.35f); });
    // Debris: crackles thinning out over the first second.
    Noise when(405);
    for (int k = 0; k < 70; ++k) {
        const float t = 0.05f + 1.1f * std::pow(when.Uniform(0, 1), 2.0f);
        AddGrain(b, n, static_cast<int>(t * rate), 0.25f * Decay(t, 0.5f), 0.0025f, 1500);
    }
    b.Normalize(0.95f);
    b.FadeOut(0.25f);
    return b;
}

Buffer Acceleration(int rate) {
    Buffer b(rate, 1.3f);
    Noise n(505);
    auto turbine = [](float t) { return 180 * std::exp2(2 * std::min(t, 0.8f) / 0.8f); };  // 180 -> 720 Hz
    auto env = [](float t) { return Attack(t, 0.06f) * (t < 0.85f ? 1 : Decay(t - 0.85f, 0.13f)); };
    double phase = 0;
    for (int i = 0; i < b.size(); ++i) {
        const float t = b.Time(i);
        phase += turbine(t) / rate;
        b.s[i] += env(t) * (Sine(phase) + 0.5f * Sine(2 * phase) + 0.25f * Sine(3 * phase));
    }
    AddNoiseBand(
        b, n, 1.5f, [&](float t) { return 3 * turbine(t); }, [&](float t) { return 3 * env(t); });
    b.Normalize(0.7f);
    b.FadeOut(0.05f);
    return b;
}

// The motors loop a whole second: their buzz is a whole number of hertz (exact period), their noise
// is crossfaded. The battle sets the pitch from the speed, 0.7 at rest.
Buffer Motor(int rate, float hz, int harmonics, float rolloff, float throb, float throbDepth, uint32_t seed,
             float noiseHz, float noiseGain) {
    Buffer tone(rate, 1.0f);
    AddBuzz(tone, hz, harmonics, rolloff);
    for (int i = 0; i < tone.size(); ++i)
        tone.s[i] *= 1 - throbDepth * 0.5f * (1 + Sine(static_cast<double>(throb) * i / rate));
    tone.Normalize(1);
    Buffer noise(rate, 1.25f);
    Noise n(seed);
    AddNoiseLow(
        noise, n, 0.8f, [=](float) { return noiseHz; }, [](float) { return 1.0f; });
    noise.MakeLoop(0.25f);
    noise.Normalize(1);
    Add(tone, noise, noiseGain);
    return tone;
}

Buffer MotorTank(int rate) {
    Buffer b = Motor(rate, 50, 14, 0.8f, 10, 0.35f, 601, 320, 0.35f);
    Noise n(602);
    for (int k = 0; k < 8; ++k) AddGrain(b, n, k * rate / 8, 0.25f, 0.004f, 900);  // track links
    b.Normalize(0.55f);
    return b;
}

Buffer MotorCar(int rate) {
    Buffer b = Motor(rate, 60, 18, 1.0f, 30, 0.2f, 611, 520, 0.2f);
    b.Normalize(0.5f);
    return b;
}

Buffer MotorRover(int rate) {
    // Electric: a clean hum, a whine a few octaves up and a little hiss.
    Buffer b = Motor(rate, 90, 3, 1.5f, 4, 0.1f, 621, 2400, 0.08f);
    for (int i = 0; i < b.size(); ++i) b.s[i] += 0.18f * Sine(990.0 * b.Time(i));
    b.Normalize(0.45f);
    return b;
}

Buffer MotorWalker(int rate) {
    // Servos whirring in steps, two footfalls a second with a hydraulic hiss.
    Buffer b = Motor(rate, 70, 8, 1.1f, 2, 0.6f, 631, 1800, 0.1f);
    Noise n(632);
    for (int step = 0; step < 2; ++step) {
        const int at = step * rate / 2;
        AddPartial(b, at, 58, 0.9f, 0.07f, 0.35f);
        AddGrain(b, n, at + rate / 20, 0.35f, 0.05f, 1800);
    }
    b.Normalize(0.55f);
    return b;
}

Buffer Healing(int rate) {
    Buffer b(rate, 0.8f);
    const float notes[] = {880.0f, 1108.7f, 1318.5f};
    for (int k = 0; k < 3; ++k) AddBell(b, 0.07f * k, notes[k], 1, 0.16f);
    b.Normalize(0.5f);
    b.FadeOut(0.1f);
    return b;
}

Buffer NewTarget(int rate) {
    Buffer b(rate, 0.3f);
    auto beep = [&](float from, float to, float hz) {
        for (int i = static_cast<int>(from * rate); i < static_cast<int>(to * rate); ++i) {
            const float t = b.Time(i) - from;
            const float env = std::min({1.0f, t / 0.004f, (to - from - t) / 0.004f});
            const double p = hz * static_cast<double>(t);
            b.s[i] += env * (Sine(p) + Sine(3 * p) / 3 + Sine(5 * p) / 5);
        }
    };
    beep(0.0f, 0.07f, 1400);
    beep(0.1f, 0.17f, 1900);
    b.Normalize(0.45f);
    return b;
}

Buffer HitRobot(int rate) {
    Buffer b(rate, 0.4f);
    const float hz[] = {587, 1303, 2141, 3520, 4700};
    const float amp[] = {1, 0.7f, 0.5f, 0.35f, 0.2f};
    const float tau[] = {0.11f, 0.08f, 0.06f, 0.04f, 0.03f};
    for (int k = 0; k < 5; ++k) AddPartial(b, 0, hz[k], amp[k], tau[k], 0.4f);
    Noise n(701);
    AddGrain(b, n, 0, 1.2f, 0.004f, 2000);
    b.Normalize(0.6f);
    b.FadeOut(0.05f);
    return b;
}

Buffer HitGround(int rate) {
    Buffer b(rate, 0.4f);
    Noise n(801);
    AddSweep(
        b, [](float t) { return 50 + 60 * Decay(t, 0.02f); }, [](float t) { return 0.8f * Decay(t, 0.06f); });
    AddNoiseLow(
        b, n, 0.7f, [](float) { return 700.0f; }, [](float t) { return 2.0f * Decay(t, 0.07f); });
    Noise when(802);
    for (int k = 0; k < 6; ++k)  // falling dirt
        AddGrain(b, n, static_cast<int>(when.Uniform(0.04f, 0.25f) * rate), 0.15f, 0.006f, 400);
    b.Normalize(0.55f);
    b.FadeOut(0.05f);
    return b;
}

Buffer WreckBurning(int rate) {
    Buffer b(rate, 3.4f);
    Noise n(901);
    // Rumble swelling at 1/3 Hz and 1 Hz: whole cycles in the 3 s loop.
    AddNoiseLow(
        b, n, 0.7f, [](float) { return 260.0f; },
        [](float t) { return 1.0f + 0.3f * Sine(t / 3.0) + 0.15f * Sine(1.0 * t); });
    b.MakeLoop(0.4f);
    Noise when(902);
    for (int k = 0; k < 90; ++k)
        AddGrain(b, n, static_cast<int>(when.Uniform(0, 3) * rate), when.Uniform(0.05f, 0.3f),
                 when.Uniform(0.001f, 0.004f), 1200);
    b.Normalize(0.45f);
    return b;
}

// ---- places ----------------------------------------------------------------------------------

Buffer ForestAmbience(int rate) {
    Buffer b(rate, 8.6f);
    Noise n(1001);
    // Wind gusting at 1/8 and 3/8 Hz: whole cycles in the 8 s loop.
    AddNoiseLow(
        b, n, 0.6f, [](float) { return 420.0f; },
        [](float t) { return 1.0f + 0.45f * Sine(t / 8.0) + 0.25f * Sine(3 * t / 8.0); });
    AddNoiseBand(
        b, n, 0.8f, [](float) { return 3200.0f; },
        [](float t) { return 0.12f * (1.2f + Sine(t / 8.0 + 0.3)); });
    b.MakeLoop(0.6f);
    // Birds: phrases of rising chirps with a quick vibrato.
    Noise when(1002);
    const float phrases[] = {0.6f, 2.9f, 4.4f, 6.7f};
    for (float at : phrases) {
        const int chirps = 2 + static_cast<int>(when.Uniform(0, 3));
        const float base = when.Uniform(2600, 3600);
        for (int c = 0; c < chirps; ++c) {
            const int start = static_cast<int>((at + 0.13f * c) * rate);
            double phase = 0;
            b.Render(start, static_cast<int>(0.08f * rate), [&](float t) {
                const float hz = base * (1 + 0.35f * t / 0.08f) + 120 * Sine(38.0 * t);
                phase += hz / rate;
                const float env = Sine(0.5 * t / 0.08f);
                return 0.5f * env * env * Sine(phase);
            });
        }
    }
    b.Normalize(0.4f);
    return b;
}

Buffer Fountain(int rate) {
    Buffer b(rate, 3.4f);
    Noise n(1101);
    Noise flicker(1102);
    OnePole smooth;
    smooth.SetCutoff(25, static_cast<float>(rate));
    StateVariable f;
    f.Set(2400, 0.8f, static_cast<float>(rate));
    for (int i = 0; i < b.size(); ++i) {
        f.Process(n());
        const float splash = 0.6f + 4 * std::fabs(smooth.Low(flicker()));
        b.s[i] = f.band() * splash + 0.2f * f.high();
    }
    b.MakeLoop(0.4f);
    // Droplets: little rising blips.
    Noise when(1103);
    for (int k = 0; k < 40; ++k) {
        const int start = static_cast<int>(when.Uniform(0, 3) * rate);
        const float hz = when.Uniform(700, 1800);
        double phase = 0;
        b.Render(start, rate / 40, [&](float t) {
            phase += hz * (1 + 20 * t) / rate;
            return 0.25f * Sine(phase) * Decay(t, 0.006f);
        });
    }
    b.Normalize(0.4f);
    return b;
}

Buffer Waterfall(int rate) {
    Buffer b(rate, 3.4f);
    Noise n(1201);
    AddNoiseLow(
        b, n, 0.6f, [](float) { return 1500.0f; }, [](float) { return 1.0f; });
    AddNoiseLow(
        b, n, 0.7f, [](float) { return 140.0f; }, [](float) { return 1.5f; });
    AddNoiseBand(
        b, n, 0.7f, [](float) { return 5000.0f; }, [](float) { return 0.25f; });
    b.MakeLoop(0.4f);
    b.Normalize(0.45f);
    return b;
}

// ---- interface -------------------------------------------------------------------------------

Buffer Click(int rate) {
    Buffer b(rate, 0.06f);
    AddPartial(b, 0, 2000, 1, 0.007f, 0.06f);
    AddPartial(b, 0, 1000, 0.6f, 0.012f, 0.06f);
    b.Normalize(0.45f);
    b.FadeOut(0.01f);
    return b;
}

Buffer Accept(int rate) {
    Buffer b(rate, 0.6f);
    AddBell(b, 0.0f, 1046.5f, 1, 0.12f);
    AddBell(b, 0.09f, 1568.0f, 1, 0.16f);
    b.Normalize(0.5f);
    b.FadeOut(0.1f);
    return b;
}

Buffer Decline(int rate) {
    Buffer b(rate, 0.45f);
    auto tone = [&](float from, float len, float hz) {
        b.Render(static_cast<int>(from * rate), static_cast<int>(len * rate), [&](float t) {
            const float env = Attack(t, 0.006f) * std::min(1.0f, (len - t) / 0.03f);
            const double p = hz * static_cast<double>(t);
            return env * (Sine(p) + 0.12f * Sine(3 * p) + 0.05f * Sine(5 * p));
        });
    };
    tone(0.0f, 0.13f, 392.0f);
    tone(0.14f, 0.26f, 261.6f);
    b.Normalize(0.5f);
    return b;
}

Buffer Purchase(int rate) {
    Buffer b(rate, 1.0f);
    AddBell(b, 0.0f, 987.8f, 1, 0.05f);   // the coin
    AddBell(b, 0.07f, 1318.5f, 1, 0.2f);  // and its ring
    const float sparkle[] = {1318.5f, 1661.2f, 1975.5f, 2637.0f};
    for (int k = 0; k < 4; ++k) AddBell(b, 0.18f + 0.05f * k, sparkle[k], 0.4f, 0.12f);
    b.Normalize(0.55f);
    b.FadeOut(0.15f);
    return b;
}

}  // namespace

void AddEffectRecipes(std::vector<Recipe>& out) {
    const Recipe recipes[] = {
        {"gun_shot", false, GunShot},
        {"rocket_launch", false, RocketLaunch},
        {"rocket_flight", true, RocketFlight},
        {"explosion", false, Explosion},
        {"acceleration", false, Acceleration},
        {"motor_tank", true, MotorTank},
        {"motor_car", true, MotorCar},
        {"motor_rover", true, MotorRover},
        {"motor_walker", true, MotorWalker},
        {"healing", false, Healing},
        {"new_target", false, NewTarget},
        {"hit_robot", false, HitRobot},
        {"hit_ground", false, HitGround},
        {"wreck_burning", true, WreckBurning},
        {"forest_ambience", true, ForestAmbience},
        {"fountain", true, Fountain},
        {"waterfall", true, Waterfall},
        {"click", false, Click},
        {"accept", false, Accept},
        {"decline", false, Decline},
        {"purchase", false, Purchase},
    };
    out.insert(out.end(), std::begin(recipes), std::end(recipes));
}

}  // namespace synth
