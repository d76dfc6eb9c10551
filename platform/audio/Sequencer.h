#pragma once
// A small sequencer for music loops: instruments (pads, plucks, flute, bass, lead, stabs, drums) are
// rendered into a bus at beats of a fixed tempo, modulo the loop's length, so that a tail running past
// the end sounds again at the start and the loop has no seam; groups of instruments are mixed into the
// song at a gain.
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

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

}  // namespace synth
