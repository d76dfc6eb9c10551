// The clips SoundController plays: the interface sounds, made from struck partials and bells, and the
// two music loops, written as note lists for the sequencer (a calm one in A minor for the lobby, a
// driving one in E minor for the battle).
#include "SoundClips.h"

#include "SoundController.h"
#include "platform/audio/AudioClips.h"
#include "platform/audio/Sequencer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace synth;

// ---- interface -------------------------------------------------------------------------------

Buffer Click(int rate) {
    // Two partials an octave apart, the lower one weaker. The closing fade keeps the end of this
    // very short buffer from being heard as a second click.
    Buffer b(rate, 0.06f);
    AddPartial(b, 0, 2000, 1, 0.007f, 0.06f);
    AddPartial(b, 0, 1000, 0.6f, 0.012f, 0.06f);
    b.Normalize(0.45f);
    b.FadeOut(0.01f);
    return b;
}

Buffer Accept(int rate) {
    Buffer b(rate, 0.6f);
    // C6, then G6 a fifth higher (1568 / 1046.5 is about 1.5), struck 0.09 s later while the first
    // still rings.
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
            // The second factor ramps the tone down to zero over its last 0.03 s: with len 0.13,
            // it is 0.5 at t = 0.115. Each tone thus ends silently, and the buffer needs no fade
            // of its own.
            const float env = Attack(t, 0.006f) * std::min(1.0f, (len - t) / 0.03f);
            // The phase is counted in cycles, so the third and fifth harmonics are simply 3 * p
            // and 5 * p.
            const double p = hz * static_cast<double>(t);
            return env * (Sine(p) + 0.12f * Sine(3 * p) + 0.05f * Sine(5 * p));
        });
    };
    tone(0.0f, 0.13f, 392.0f);
    // Starts 0.01 s after the first tone ends, a fifth lower, and finishes at 0.40 s, inside the
    // 0.45 s buffer.
    tone(0.14f, 0.26f, 261.6f);
    b.Normalize(0.5f);
    return b;
}

Buffer Purchase(int rate) {
    Buffer b(rate, 1.0f);
    AddBell(b, 0.0f, 987.8f, 1, 0.05f);   // the coin
    AddBell(b, 0.07f, 1318.5f, 1, 0.2f);  // and its ring
    const float sparkle[] = {1318.5f, 1661.2f, 1975.5f, 2637.0f};
    // The notes of an E major chord rise at 0.18, 0.23, 0.28 and 0.33 s, quieter than the two
    // bells before them.
    for (int k = 0; k < 4; ++k) AddBell(b, 0.18f + 0.05f * k, sparkle[k], 0.4f, 0.12f);
    b.Normalize(0.55f);
    b.FadeOut(0.15f);
    return b;
}

// ---- music ---------------------------------------------------------------------------------------

constexpr int kRest = -1;

// ---- lobby: A minor, 120 bpm, eight bars ---------------------------------------------------------

Buffer MenuMusic(int rate) {
    // 32 beats at 120 bpm last 16 s. The mix has exactly this length, so the end meets the start
    // on the beat.
    constexpr int kBeats = 32;
    Sequencer seq(rate, 120, kBeats);
    Buffer mix(rate, seq.Seconds(kBeats));

    struct Chord {
        float root;  // bass note
        float tones[3];
    };
    // Pitches are MIDI note numbers. The upper tones are arranged to stay between 55 and 65, so
    // that the chords change by small steps.
    const Chord chords[4] = {{45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}};

    for (int c = 0; c < 4; ++c) {
        const float at = 8.0f * c;
        seq.Pad(at, 8, chords[c].tones, 0.22f);
    }
    // Filtered before the plucks, bass and drums are added, so that only the pads are dulled.
    seq.LowPassBus(1100);
    seq.MixInto(mix, 1.0f);

    const int arp[8] = {0, 1, 2, 3, 2, 1, 2, 3};  // chord tone index; 3 = root an octave up
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 16; ++k) {
            const int i = arp[k % 8];
            // On the first chord, indexes 0 to 3 give 69, 72, 76 and 81: all are raised an octave,
            // and index 3 is the lowest chord tone raised once more.
            const float note = (i < 3 ? chords[c].tones[i] : chords[c].tones[0] + 12) + 12;
            seq.Pluck(8.0f * c + 0.5f * k, note, k % 4 == 0 ? 0.5f : 0.35f);
        }
        for (int bar = 0; bar < 2; ++bar) {
            const float at = 8.0f * c + 4.0f * bar;
            // The bass notes last 2, 1 and 1 beats and so fill the bar, the last one an octave up.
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
    // Each row must add up to 8 beats, the length of its chord; otherwise every later note shifts
    // against the harmony.
    const Tone melody[] = {
        {2, 76}, {1, 74}, {1, 72}, {3, 69}, {1, kRest},  // Am
        {1, 69}, {1, 72}, {2, 77}, {3, 76}, {1, kRest},  // F
        {2, 79}, {1, 76}, {1, 72}, {2, 74}, {2, 76},     // C
        {1, 74}, {1, 71}, {2, 67}, {2, 71}, {2, 74},     // G, leading back to the start
    };
    float beat = 0;
    for (const Tone& t : melody) {
        if (t.note != kRest) seq.Flute(beat, t.beats, static_cast<float>(t.note), 0.32f);
        // Rests move the position on too, so this stays outside the test.
        beat += t.beats;
    }
    seq.MixInto(mix, 1.0f);

    // Levelled only after all the layers are summed, which keeps their balance.
    mix.Normalize(0.5f);
    return mix;
}

// ---- battle: E minor, 140 bpm, eight bars --------------------------------------------------------

Buffer BattleMusic(int rate) {
    constexpr int kBeats = 32;
    Sequencer seq(rate, 140, kBeats);
    Buffer mix(rate, seq.Seconds(kBeats));

    const float roots[4] = {40, 36, 38, 35};  // E2, C2, D2, B1: two bars each
    // Semitones above the root, one for each eighth: over root 40, 12 plays 52 and 7 plays 47.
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
        // The odd eighths, between the beats, are the louder ones.
        for (int h = 0; h < 8; ++h) seq.Hat(at + 0.5f * h, h % 2 ? 0.22f : 0.12f);
    }
    // Four sixteenths from beat 31 to 31.75 grow from 0.2 to 0.44, on top of the last bar's
    // regular snare.
    for (int k = 0; k < 4; ++k) seq.Snare(31 + 0.25f * k, 0.2f + 0.08f * k);  // fill into the loop
    seq.MixInto(mix, 1.0f);

    // The riff, in eighths (two bars per chord).
    const int riff[4][16] = {
        {76, kRest, 79, 76, 78, kRest, 74, kRest, 76, kRest, 71, kRest, 74, 76, kRest, kRest},
        {76, kRest, 79, 76, 81, kRest, 79, kRest, 76, kRest, 72, kRest, 74, 76, kRest, kRest},
        {78, kRest, 81, 78, 79, kRest, 76, kRest, 74, kRest, 69, kRest, 74, 78, kRest, kRest},
        {78, kRest, 75, 78, 83, kRest, 81, kRest, 78, kRest, 75, kRest, 71, kRest, 75, kRest},
    };
    // The start comes from the indexes, so rests need no counting: c = 1, k = 4 puts note 81 at
    // beat 10.
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 16; ++k)
            if (riff[c][k] != kRest)
                seq.Lead(8.0f * c + 0.5f * k, 0.5f, static_cast<float>(riff[c][k]), 0.2f);
    seq.MixInto(mix, 1.0f);

    mix.Normalize(0.5f);
    return mix;
}

}  // namespace

// Hands over the functions, not finished buffers. The names are the constants that SoundController
// gives its sources, so both sides must use the same ones.
void SoundClips::Register() {
    // The music first: the longest clips, so that the threads synthesising them finish together.
    AudioClips::Register(std::string(SoundController::kMenuMusic), true, MenuMusic);
    AudioClips::Register(std::string(SoundController::kBattleMusic), true, BattleMusic);
    AudioClips::Register(std::string(SoundController::kClick), false, Click);
    AudioClips::Register(std::string(SoundController::kAccept), false, Accept);
    AudioClips::Register(std::string(SoundController::kDecline), false, Decline);
    AudioClips::Register(std::string(SoundController::kPurchase), false, Purchase);
}
