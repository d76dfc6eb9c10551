#pragma once
// Sound output for one engine: the SDL2 audio device and the mixer it pulls from, fed once a frame
// (in Render, after every Update and LateUpdate) from the enabled AudioSources. A source's new
// playCount starts its clip again; Stop, disabling it and the end of a one-shot end it; pitch,
// volume, loop and position follow it.
//
// Without a device (headless runs, `--mute`, no sound hardware or driver) the system keeps the sources'
// state exactly the same and is silent; that is logged once and is not a fault. (SDL_AUDIODRIVER=dummy
// opens a device that plays into nothing.)
//
// Made on first use as an engine service (sources register with it); `Start` joins it to the main
// loop and opens the device when asked.
#include "AudioMixer.h"
#include "platform/core/Engine.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

struct AudioClip;
class AudioSource;
class AudioListener;

struct AudioOptions {
    bool openDevice = true;   // false: silent, state only
    int sampleRate = 48000;   // Hz asked of the device; the device's own rate is used if it differs
    int bufferFrames = 1024;  // frames per callback
};

class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem& Current();

    // Joins the main loop, starts synthesising the clips on a helper thread (the first Play waits for
    // them if they are not ready) and, when asked, opens the device. False (and silent, with one log
    // line) when no device could be opened; the sources work either way.
    bool Start(const AudioOptions& options = {});
    bool hasDevice() const { return device_ != 0; }
    int sourceCount() const { return static_cast<int>(sources_.size()); }
    // Voices sounding in the mixer (for tests and the debug overlay).
    int activeVoices() const;

    // What the mixer is given for the source now: its volume and pitch, faded and panned by its distance
    // and direction from the listener when it is spatial.
    VoiceParams ParamsFor(const AudioSource& source) const;

    void Render() override;

private:
    friend class AudioSource;
    friend class AudioListener;

    struct Entry {
        AudioSource* source;
        int playCount = 0;                // the source's playCount when last seen
        const AudioClip* clip = nullptr;  // what its latest Play plays; null for an unknown name
        uint32_t voice = 0;               // the mixer's voice, 0 for none
        double clipSeconds = 0;           // how far into the clip it is, in clip seconds
    };
    // Where sounds are heard from this frame.
    struct Ear {
        bool present = false;
        Vector3 position, right;
    };

    void Register(AudioSource& source);
    void Unregister(AudioSource& source);
    Ear CurrentEar() const;
    void Update(Entry& e, float dt, const Ear& ear);
    static VoiceParams ParamsFor(const AudioSource& s, const Ear& ear);
    static void Callback(void* self, uint8_t* stream, int bytes);

    Engine& engine_;
    std::vector<Entry> sources_;
    std::vector<AudioListener*> listeners_;
    float masterVolume_ = 1;
    std::unique_ptr<AudioMixer> mixer_;
    uint32_t device_ = 0;  // SDL_AudioDeviceID
    int channels_ = 2;
    bool started_ = false;
    std::future<void> synthesis_;  // waited for on destruction
};
