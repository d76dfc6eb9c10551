// The two music loops, written as note lists for a small sequencer: a calm one in A minor for the lobby
// and a driving one in E minor for the battle. Every note is rendered into the loop modulo its length,
// so a tail that runs past the end sounds again at the start and the loop has no seam.
#include "ClipRecipes.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

constexpr int kRest = -1;

class Sequencer {
public:
    Sequencer(int rate, float bpm, int beats)
        : bus_(rate, beats * 60.0f / bpm), secondsPerBeat_(60.0f / bpm) {}

    int Sample(float beat) const { return static_cast<int>(std::lround(beat * secondsPerBeat_ * bus_.rate)); }
    float Seconds(float beats) const { return beats * secondsPerBeat_; }
    Buffer& bus() { return bus_; }

    // A soft sustained chord: saws with slow attack and release (the bus is low-passed later).
    void Pad(float beat, float beats, const float (&notes)[3], float velocity) {
        const float hold = Seconds(beats);
        Render(beat, hold + 0.8f,
               [=, a = Osc(notes[0]), b = Osc(notes[1]), c = Osc(notes[2])](float t) mutable {
                   a.Step();
                   b.Step();
                   c.Step();
                   const float env = Attack(t, 0.35f) * (t < hold ? 1 : Decay(t - hold, 0.25f));
                   return velocity * env * (a.Saw() + b.Saw() + c.Saw());
               });
    }

    // A plucked string: a fundamental with an octave, decaying.
    void Pluck(float beat, float note, float velocity) {
        Render(beat, 0.5f, [=, hz = static_cast<double>(Midi(note))](float t) {
            const double p = hz * t;
            return velocity * Attack(t, 0.003f) * Decay(t, 0.14f) * (Sine(p) + 0.3f * Sine(2 * p));
        });
    }

    // A flute-like lead: sine and a soft octave, with a delayed vibrato.
    void Flute(float beat, float beats, float note, float velocity) {
        const float hold = Seconds(beats) * 0.9f;
        const double step = static_cast<double>(Midi(note)) / bus_.rate;
        Render(beat, hold + 0.3f, [=, phase = 0.0](float t) mutable {
            phase += step * (1 + 0.006f * std::min(1.0f, t * 2.5f) * Sine(5.5 * t));
            const float env = Attack(t, 0.03f) * (t < hold ? 1 : Decay(t - hold, 0.07f));
            return velocity * env * (Sine(phase) + 0.25f * Sine(2 * phase));
        });
    }

    // A bass note: a saw low-passed, with a short decay to a sustain.
    void Bass(float beat, float beats, float note, float velocity, float cutoff) {
        const float hold = Seconds(beats) * 0.9f;
        Render(beat, hold + 0.08f, [=, osc = Osc(note), lp = LowPass(cutoff)](float t) mutable {
            osc.Step();
            const float env =
                Attack(t, 0.004f) * (0.6f + 0.4f * Decay(t, 0.08f)) * (t < hold ? 1 : Decay(t - hold, 0.02f));
            return velocity * env * lp.Low(osc.Saw());
        });
    }

    // A square-wave lead, low-passed.
    void Lead(float beat, float beats, float note, float velocity) {
        const float hold = Seconds(beats) * 0.85f;
        Render(beat, hold + 0.1f, [=, osc = Osc(note), lp = LowPass(2800)](float t) mutable {
            osc.Step();
            const float env = Attack(t, 0.005f) * (0.65f + 0.35f * Decay(t, 0.1f)) *
                              (t < hold ? 1 : Decay(t - hold, 0.03f));
            return velocity * env * lp.Low(osc.Square());
        });
    }

    // Power chord stab: root, fifth and octave as saws, decaying.
    void Stab(float beat, float note, float velocity) {
        Render(beat, 0.45f, [=, a = Osc(note), b = Osc(note + 7), c = Osc(note + 12)](float t) mutable {
            a.Step();
            b.Step();
            c.Step();
            return velocity * Attack(t, 0.004f) * Decay(t, 0.12f) * (a.Saw() + b.Saw() + c.Saw());
        });
    }

    void Kick(float beat, float velocity) {
        const float step = 1.0f / bus_.rate;
        Render(beat, 0.35f, [=, phase = 0.0](float t) mutable {
            phase += (45 + 110 * Decay(t, 0.03f)) * step;
            return velocity * Decay(t, 0.11f) * Sine(phase);
        });
    }

    void Snare(float beat, float velocity) {
        StateVariable f;
        f.Set(3000, 0.7f, static_cast<float>(bus_.rate));
        Render(beat, 0.25f, [=, this](float t) mutable {
            f.Process(noise_());
            return velocity * (0.8f * f.band() * Decay(t, 0.07f) + 0.4f * Sine(190.0 * t) * Decay(t, 0.04f));
        });
    }

    void Hat(float beat, float velocity) {
        StateVariable f;
        f.Set(7500, 0.9f, static_cast<float>(bus_.rate));
        Render(beat, 0.1f, [=, this](float t) mutable {
            f.Process(noise_());
            return velocity * f.high() * Decay(t, 0.022f);
        });
    }

    // Low-passes everything rendered so far, starting from the filter's state at the loop's end so
    // that the filtered loop has no seam either.
    void LowPassBus(float hz) {
        OnePole lp;
        lp.SetCutoff(hz, static_cast<float>(bus_.rate));
        const int n = bus_.size();
        for (int i = std::max(0, n - 4096); i < n; ++i) lp.Low(bus_.s[i]);
        for (int i = 0; i < n; ++i) bus_.s[i] = lp.Low(bus_.s[i]);
    }

    // Moves what was rendered into `mix` at `gain` and clears the bus for the next instrument group.
    void MixInto(Buffer& mix, float gain) {
        for (int i = 0; i < mix.size(); ++i) mix.s[i] += gain * bus_.s[i];
        std::fill(bus_.s.begin(), bus_.s.end(), 0.0f);
    }

private:
    Oscillator Osc(float note) const { return Oscillator(Midi(note), static_cast<float>(bus_.rate)); }
    OnePole LowPass(float hz) const {
        OnePole lp;
        lp.SetCutoff(hz, static_cast<float>(bus_.rate));
        return lp;
    }

    // Adds a note's voice at `beat` for `seconds`; its last few milliseconds fade out so that no note
    // ends in a click.
    template <class Voice>
    void Render(float beat, float seconds, Voice voice) {
        const int n = static_cast<int>(seconds * bus_.rate);
        const int fade = std::min(n, bus_.rate / 200);
        const int start = Sample(beat);
        bus_.Render(start, n - fade, voice);
        const float offset = static_cast<float>(n - fade) / bus_.rate;
        const float perSecond = static_cast<float>(bus_.rate) / std::max(1, fade);
        bus_.Render(start + n - fade, fade, [&](float t) { return voice(offset + t) * (1 - t * perSecond); });
    }

    Buffer bus_;
    float secondsPerBeat_;
    Noise noise_{4242};
};

// ---- lobby: A minor, 120 bpm, eight bars ---------------------------------------------------------

Buffer MenuMusic(int rate) {
    constexpr int kBeats = 32;
    Sequencer seq(rate, 120, kBeats);
    Buffer mix(rate, seq.Seconds(kBeats));

    struct Chord {
        float root;  // bass note
        float tones[3];
    };
    const Chord chords[4] = {{45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}};

    for (int c = 0; c < 4; ++c) {
        const float at = 8.0f * c;
        seq.Pad(at, 8, chords[c].tones, 0.22f);
    }
    seq.LowPassBus(1100);
    seq.MixInto(mix, 1.0f);

    const int arp[8] = {0, 1, 2, 3, 2, 1, 2, 3};  // chord tone index; 3 = root an octave up
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 16; ++k) {
            const int i = arp[k % 8];
            const float note = (i < 3 ? chords[c].tones[i] : chords[c].tones[0] + 12) + 12;
            seq.Pluck(8.0f * c + 0.5f * k, note, k % 4 == 0 ? 0.5f : 0.35f);
        }
        for (int bar = 0; bar < 2; ++bar) {
            const float at = 8.0f * c + 4.0f * bar;
            seq.Bass(at, 2, chords[c].root, 0.55f, 500);
            seq.Bass(at + 2, 1, chords[c].root, 0.45f, 500);
            seq.Bass(at + 3, 1, chords[c].root + 12, 0.4f, 500);
            seq.Kick(at, 0.5f);
            seq.Kick(at + 2, 0.4f);
            for (int h = 0; h < 4; ++h) seq.Hat(at + h + 0.5f, 0.12f);
        }
    }
    seq.MixInto(mix, 1.0f);

    struct Tone {
        float beats;
        int note;
    };
    const Tone melody[] = {
        {2, 76}, {1, 74}, {1, 72}, {3, 69}, {1, kRest},  // Am
        {1, 69}, {1, 72}, {2, 77}, {3, 76}, {1, kRest},  // F
        {2, 79}, {1, 76}, {1, 72}, {2, 74}, {2, 76},     // C
        {1, 74}, {1, 71}, {2, 67}, {2, 71}, {2, 74},     // G, leading back to the start
    };
    float beat = 0;
    for (const Tone& t : melody) {
        if (t.note != kRest) seq.Flute(beat, t.beats, static_cast<float>(t.note), 0.32f);
        beat += t.beats;
    }
    seq.MixInto(mix, 1.0f);

    mix.Normalize(0.5f);
    return mix;
}

// ---- battle: E minor, 140 bpm, eight bars --------------------------------------------------------

Buffer BattleMusic(int rate) {
    constexpr int kBeats = 32;
    Sequencer seq(rate, 140, kBeats);
    Buffer mix(rate, seq.Seconds(kBeats));

    const float roots[4] = {40, 36, 38, 35};  // E2, C2, D2, B1: two bars each
    const int bassLine[8] = {0, 0, 12, 0, 0, 12, 0, 7};

    for (int bar = 0; bar < 8; ++bar) {
        const float at = 4.0f * bar;
        const float root = roots[bar / 2];
        for (int k = 0; k < 8; ++k) seq.Bass(at + 0.5f * k, 0.5f, root + bassLine[k], 0.5f, 900);
        seq.Stab(at, root + 12, 0.16f);
        seq.Stab(at + 1.5f, root + 12, 0.12f);
        for (int b = 0; b < 4; ++b) seq.Kick(at + b, 0.75f);
        seq.Snare(at + 1, 0.5f);
        seq.Snare(at + 3, 0.5f);
        for (int h = 0; h < 8; ++h) seq.Hat(at + 0.5f * h, h % 2 ? 0.22f : 0.12f);
    }
    for (int k = 0; k < 4; ++k) seq.Snare(31 + 0.25f * k, 0.2f + 0.08f * k);  // fill into the loop
    seq.MixInto(mix, 1.0f);

    // The riff, in eighths (two bars per chord).
    const int riff[4][16] = {
        {76, kRest, 79, 76, 78, kRest, 74, kRest, 76, kRest, 71, kRest, 74, 76, kRest, kRest},
        {76, kRest, 79, 76, 81, kRest, 79, kRest, 76, kRest, 72, kRest, 74, 76, kRest, kRest},
        {78, kRest, 81, 78, 79, kRest, 76, kRest, 74, kRest, 69, kRest, 74, 78, kRest, kRest},
        {78, kRest, 75, 78, 83, kRest, 81, kRest, 78, kRest, 75, kRest, 71, kRest, 75, kRest},
    };
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 16; ++k)
            if (riff[c][k] != kRest)
                seq.Lead(8.0f * c + 0.5f * k, 0.5f, static_cast<float>(riff[c][k]), 0.2f);
    seq.MixInto(mix, 1.0f);

    mix.Normalize(0.5f);
    return mix;
}

}  // namespace

void AddMusicRecipes(std::vector<Recipe>& out) {
    out.push_back({"menu_music", true, MenuMusic});
    out.push_back({"battle_music", true, BattleMusic});
}

}  // namespace synth
