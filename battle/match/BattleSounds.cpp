// The battle's sounds: shots, rockets, explosions, hits, abilities, the robots' motor loops and the
// battlefields' ambience. Each recipe makes its clip from noise, filters and sines; peaks are set per
// clip so that they sit together at equal source volumes (a shot under an explosion, ambience under
// both).
#include "BattleSounds.h"

#include "platform/audio/AudioClips.h"

#include <algorithm>
#include <cmath>

namespace GamePlay {

namespace {

using namespace synth;

// ---- battle ----------------------------------------------------------------------------------

Buffer GunShot(int rate) {
    Buffer b(rate, 0.22f);
    // Fixed seeds make a recipe give the same clip each time at a given rate.
    Noise n(101);
    // The cutoff falls along with the loudness, so the shot starts bright and darkens as it dies.
    AddNoiseLow(
        b, n, 0.8f, [](float t) { return 700 + 5200 * Decay(t, 0.025f); },
        [](float t) { return 3.0f * Attack(t, 0.001f) * Decay(t, 0.045f); });
    // Unfiltered noise, with a time constant of 6 ms against the 45 ms of the layer above, so it
    // only sharpens the start.
    for (int i = 0; i < b.size(); ++i) b.s[i] += n() * Decay(b.Time(i), 0.006f);  // the crack
    AddSweep(
        b, [](float t) { return 55 + 110 * Decay(t, 0.015f); },
        [](float t) { return 0.45f * Decay(t, 0.035f); });
    // The layers sum to an arbitrary level, so the peak is set once after the last of them. The
    // fade then brings the cut end down, since the tails are still decaying there.
    b.Normalize(0.8f);
    b.FadeOut(0.03f);
    return b;
}

Buffer RocketLaunch(int rate) {
    Buffer b(rate, 0.95f);
    Noise n(202);
    // Here the band climbs as Decay shrinks, from about 350 Hz towards 2950 Hz, while the other
    // two layers give the low thump of the ignition.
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
    // The crossfade uses up the extra 0.4 s: 2.4 s of sound leaves a 2 s loop with 26 flutter
    // cycles. Looped clips get no FadeOut, which would be heard as a dip at each pass.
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
    // The timing has its own generator, so changes to the noise layers leave the crackles where
    // they are.
    for (int k = 0; k < 70; ++k) {
        // Squaring the draw crowds the crackles towards the start: a draw of 0.5 lands at 0.05 +
        // 1.1 * 0.25 = 0.325 s, so about half of them fall before that. The latest comes at 1.15
        // s, inside the 1.9 s buffer.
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
    // Two octaves in 0.8 s, even to the ear: 360 Hz is reached at 0.4 s. The min holds the pitch
    // at 720 Hz afterwards.
    auto turbine = [](float t) { return 180 * std::exp2(2 * std::min(t, 0.8f) / 0.8f); };  // 180 -> 720 Hz
    auto env = [](float t) { return Attack(t, 0.06f) * (t < 0.85f ? 1 : Decay(t - 0.85f, 0.13f)); };
    double phase = 0;
    for (int i = 0; i < b.size(); ++i) {
        const float t = b.Time(i);
        // The frequency changes with time, so the phase is summed sample by sample; Sine counts in
        // whole cycles. Multiplying the current frequency by t instead would bend the pitch too
        // far.
        phase += turbine(t) / rate;
        b.s[i] += env(t) * (Sine(phase) + 0.5f * Sine(2 * phase) + 0.25f * Sine(3 * phase));
    }
    // The hiss follows the third harmonic, up to 2160 Hz, and shares the tone's envelope, so both
    // swell and stop together.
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
    // The factor swings between 1 - throbDepth and 1: a depth of 0.35 gives 0.65 to 1. The throb
    // must be a whole number of hertz, or the one-second loop would jump at its seam. The cast
    // keeps the division out of integers.
    for (int i = 0; i < tone.size(); ++i)
        tone.s[i] *= 1 - throbDepth * 0.5f * (1 + Sine(static_cast<double>(throb) * i / rate));
    tone.Normalize(1);
    // 1.25 s less the 0.25 s crossfade gives one second, the same length as the tone.
    Buffer noise(rate, 1.25f);
    Noise n(seed);
    AddNoiseLow(
        noise, n, 0.8f, [=](float) { return noiseHz; }, [](float) { return 1.0f; });
    noise.MakeLoop(0.25f);
    // Tone and noise both peak at 1 before mixing, so noiseGain is the ratio of their peaks. The
    // sum can exceed 1, and each caller sets the final peak.
    noise.Normalize(1);
    Add(tone, noise, noiseGain);
    return tone;
}

Buffer MotorTank(int rate) {
    Buffer b = Motor(rate, 50, 14, 0.8f, 10, 0.35f, 601, 320, 0.35f);
    Noise n(602);
    // Eight clanks a second, evenly spaced across the seam too: the last is at 7/8 s and the next
    // pass begins with one. Multiplying before dividing keeps the fractions of a second.
    for (int k = 0; k < 8; ++k) AddGrain(b, n, k * rate / 8, 0.25f, 0.004f, 900);  // track links
    b.Normalize(0.55f);
    return b;
}

Buffer MotorCar(int rate) {
    // One 30 Hz throb spans exactly two cycles of the 60 Hz buzz, so alternate cycles differ in
    // loudness.
    Buffer b = Motor(rate, 60, 18, 1.0f, 30, 0.2f, 611, 520, 0.2f);
    b.Normalize(0.5f);
    return b;
}

Buffer MotorRover(int rate) {
    // Electric: a clean hum, a whine a few octaves up and a little hiss.
    Buffer b = Motor(rate, 90, 3, 1.5f, 4, 0.1f, 621, 2400, 0.08f);
    // 990 Hz is 11 times the 90 Hz hum and a whole number of cycles per loop, so it adds no click
    // at the seam.
    for (int i = 0; i < b.size(); ++i) b.s[i] += 0.18f * Sine(990.0 * b.Time(i));
    b.Normalize(0.45f);
    return b;
}

Buffer MotorWalker(int rate) {
    // Servos whirring in steps, two footfalls a second with a hydraulic hiss.
    Buffer b = Motor(rate, 70, 8, 1.1f, 2, 0.6f, 631, 1800, 0.1f);
    Noise n(632);
    for (int step = 0; step < 2; ++step) {
        // Steps fall at 0 and 0.5 s, in time with the 2 Hz throb. Each hiss follows its footfall
        // by rate / 20 samples, which is 0.05 s.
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
    // The three notes form an A major chord, entered one after another at 0, 0.07 and 0.14 s and
    // left to ring over each other.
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
            // Linear ramps of 4 ms at both ends prevent clicks: 2 ms into a beep the level is 0.5.
            // The smallest of the three terms wins, so the middle stays at 1.
            const float env = std::min({1.0f, t / 0.004f, (to - from - t) / 0.004f});
            const double p = hz * static_cast<double>(t);
            // Odd harmonics at 1/3 and 1/5 are the first terms of a square wave, which gives the
            // electronic tone.
            b.s[i] += env * (Sine(p) + Sine(3 * p) / 3 + Sine(5 * p) / 5);
        }
    };
    beep(0.0f, 0.07f, 1400);
    beep(0.1f, 0.17f, 1900);
    // No fade is needed: the second beep has ramped down by 0.17 s and the rest of the buffer is
    // silent.
    b.Normalize(0.45f);
    return b;
}

Buffer HitRobot(int rate) {
    Buffer b(rate, 0.4f);
    const float hz[] = {587, 1303, 2141, 3520, 4700};
    const float amp[] = {1, 0.7f, 0.5f, 0.35f, 0.2f};
    const float tau[] = {0.11f, 0.08f, 0.06f, 0.04f, 0.03f};
    // The partials are not a harmonic series (1303 / 587 is about 2.22, 2141 / 587 about 3.65),
    // which makes the hit ring like metal. Higher ones are weaker and die sooner.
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
    // The clods land between 0.04 and 0.25 s, after the thud has begun and well before the buffer
    // ends at 0.4 s.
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
    // The crackles go in after MakeLoop, so the crossfade cannot thin or double them; their times
    // cover the whole 3 s loop.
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
    // Rustling leaves follow the slow gust but run 0.3 of a cycle, 2.4 s, ahead of it. The 1.2
    // offset keeps the gain positive, between 0.024 and 0.264.
    AddNoiseBand(
        b, n, 0.8f, [](float) { return 3200.0f; },
        [](float t) { return 0.12f * (1.2f + Sine(t / 8.0 + 0.3)); });
    b.MakeLoop(0.6f);
    // Birds: phrases of rising chirps with a quick vibrato.
    Noise when(1002);
    // The last phrase starts at 6.7 s and its few chirps are 0.13 s apart, so the birds finish
    // before the seam at 8 s.
    const float phrases[] = {0.6f, 2.9f, 4.4f, 6.7f};
    for (float at : phrases) {
        const int chirps = 2 + static_cast<int>(when.Uniform(0, 3));
        const float base = when.Uniform(2600, 3600);
        for (int c = 0; c < chirps; ++c) {
            const int start = static_cast<int>((at + 0.13f * c) * rate);
            double phase = 0;
            b.Render(start, static_cast<int>(0.08f * rate), [&](float t) {
                // Over its 0.08 s a chirp climbs by 35 percent, for example from 3000 to 4050 Hz,
                // with a vibrato of 120 Hz either way. The phase is summed per call, so the calls
                // must come once per sample and in order.
                const float hz = base * (1 + 0.35f * t / 0.08f) + 120 * Sine(38.0 * t);
                phase += hz / rate;
                // Half a sine cycle spans the chirp, so it starts and ends at zero; squaring it
                // softens both ends.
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
        // Noise smoothed at 25 Hz becomes a slow random wobble. Its absolute value is added to
        // 0.6, so the water surges irregularly but never drops out.
        const float splash = 0.6f + 4 * std::fabs(smooth.Low(flicker()));
        // Both outputs belong to the same filter step, so Process has to run first in each pass.
        b.s[i] = f.band() * splash + 0.2f * f.high();
    }
    b.MakeLoop(0.4f);
    // Droplets: little rising blips.
    Noise when(1103);
    for (int k = 0; k < 40; ++k) {
        const int start = static_cast<int>(when.Uniform(0, 3) * rate);
        const float hz = when.Uniform(700, 1800);
        double phase = 0;
        // Each blip lasts rate / 40 samples, 25 ms, in which its pitch rises by half: 1000 Hz ends
        // near 1500 Hz.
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
    // Three steady layers make body, rumble and spray. Their gains are constant, so the loop has
    // no swell to line up and needs only the crossfade.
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

}  // namespace

// The flag is true for the recipes built to repeat without a seam: the motors and those that call
// MakeLoop. Changing a recipe from one kind to the other means changing its flag as well.
void BattleSounds::Register() {
    AudioClips::Register("gun_shot", false, GunShot);
    AudioClips::Register("rocket_launch", false, RocketLaunch);
    AudioClips::Register("rocket_flight", true, RocketFlight);
    AudioClips::Register("explosion", false, Explosion);
    AudioClips::Register("acceleration", false, Acceleration);
    AudioClips::Register("motor_tank", true, MotorTank);
    AudioClips::Register("motor_car", true, MotorCar);
    AudioClips::Register("motor_rover", true, MotorRover);
    AudioClips::Register("motor_walker", true, MotorWalker);
    AudioClips::Register("healing", false, Healing);
    AudioClips::Register("new_target", false, NewTarget);
    AudioClips::Register("hit_robot", false, HitRobot);
    AudioClips::Register("hit_ground", false, HitGround);
    AudioClips::Register("wreck_burning", true, WreckBurning);
    AudioClips::Register("forest_ambience", true, ForestAmbience);
    AudioClips::Register("fountain", true, Fountain);
    AudioClips::Register("waterfall", true, Waterfall);
}

}  // namespace GamePlay
