/*
 * Opens the SDL output device and, once a frame, turns the state of the registered sources into
 * start, set and stop calls on the mixer. Two threads meet at the mixer: SDL's audio thread pulls
 * samples through Callback while SDL holds the device lock, so calls made here after the device is
 * running take that lock first. A play request travels as a counter: Update compares the source's
 * count with the one in its entry and restarts the clip when they differ. Without a device mixer_
 * stays null, yet Update still advances each clip's time, so one-shots end on schedule.
 */
#include "AudioSystem.h"

#include "AudioClips.h"
#include "AudioListener.h"
#include "AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// ALSA's library writes its own lines to stderr while SDL looks for a device (eight of them on a machine
// without a sound card), before SDL's one answer. They go to the debug log instead, through the
// library's error handler, taken from the library SDL loads itself.
void AlsaLine(const char* file, int line, const char*, int, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Debug::LogDebug("audio: ALSA {}:{}: {}", file ? file : "?", line, text);
}

void QuietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    // Static, so the library is loaded once and never closed; the handler set in it stays in
    // force.
    static void* const library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!library) return;
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(library, "snd_lib_error_set_handler")))
        set(&AlsaLine);
}

}  // namespace

AudioSystem::AudioSystem(Engine& engine) : engine_(engine) {}

AudioSystem::~AudioSystem() {
    // Closing the device ends the callbacks, and must come before the members go, since Callback
    // uses mixer_.
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (started_) engine_.RemoveSystem(this);
}

AudioSystem& AudioSystem::Current() { return Engine::current().Service<AudioSystem>(); }

bool AudioSystem::Start(const AudioOptions& options) {
    // Start may be called again, for instance silent first and with a device later; this part runs
    // once. The future is kept because discarding one from std::async would block here until the
    // task finished.
    if (!started_) {
        engine_.AddSystem(this);
        started_ = true;
        synthesis_ = std::async(std::launch::async, [] { AudioClips::Find({}); });
    }
    if (device_ || !options.openDevice) {
        if (!device_) Debug::Log("audio: no sound device opened; the game is silent");
        return device_ != 0;
    }
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::Log("audio: no sound ({}); the game is silent", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = options.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // The range keeps the value within Uint16: a request for 100000 frames becomes 8192.
    want.samples = static_cast<Uint16>(std::clamp(options.bufferFrames, 64, 8192));
    want.callback = &AudioSystem::Callback;
    want.userdata = this;
    // Rate and channel count may differ from the request, but the format may not, so Callback can
    // treat the stream as floats.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
        Debug::Log("audio: no sound device ({}); the game is silent", SDL_GetError());
        // Balances the init above, because the destructor quits the subsystem only when device_ is
        // set.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The callback does not run before the device is unpaused, so the mixer can be made for its rate.
    device_ = device;
    channels_ = have.channels;
    mixer_ = std::make_unique<AudioMixer>(have.freq);
    mixer_->SetMasterVolume(masterVolume_);
    Debug::Log("audio: {} Hz, {} channels, {} frames a buffer ({})", have.freq,
               static_cast<int>(have.channels), static_cast<int>(have.samples), SDL_GetCurrentAudioDriver());
    // Must stay last: from here Callback may run, and it uses mixer_ and channels_ unchecked.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

int AudioSystem::activeVoices() const {
    if (!mixer_) return 0;
    SDL_LockAudioDevice(device_);
    const int n = mixer_->activeVoices();
    SDL_UnlockAudioDevice(device_);
    return n;
}

void AudioSystem::Callback(void* self, uint8_t* stream, int bytes) {
    auto* system = static_cast<AudioSystem*>(self);
    // For stereo a frame is 8 bytes, so 8192 bytes make 1024 frames.
    const int frames = bytes / static_cast<int>(sizeof(float) * system->channels_);
    system->mixer_->Mix(reinterpret_cast<float*>(stream), frames, system->channels_);
}

void AudioSystem::Register(AudioSource& source) {
    Entry e{&source};
    // A source asked to play before it was enabled starts now.
    e.playCount = source.playing_ ? source.playCount_ - 1 : source.playCount_;
    sources_.push_back(e);
}

void AudioSystem::Unregister(AudioSource& source) {
    auto it =
        std::find_if(sources_.begin(), sources_.end(), [&](const Entry& e) { return e.source == &source; });
    if (it == sources_.end()) return;
    // The entry holds the voice's id, so a loop must be stopped before the entry is dropped.
    if (it->voice && mixer_) {
        SDL_LockAudioDevice(device_);
        mixer_->Stop(it->voice);
        SDL_UnlockAudioDevice(device_);
    }
    *it = sources_.back();
    sources_.pop_back();
}

void AudioSystem::Render() {
    const float dt = static_cast<float>(engine_.deltaNs()) / Engine::kNanos;
    const Ear ear = CurrentEar();
    // One lock covers the whole pass, so Update calls the mixer without locking.
    if (mixer_) {
        SDL_LockAudioDevice(device_);
        mixer_->SetMasterVolume(masterVolume_);
    }
    for (Entry& e : sources_) Update(e, dt, ear);
    if (mixer_) SDL_UnlockAudioDevice(device_);
}

void AudioSystem::Update(Entry& e, float dt, const Ear& ear) {
    AudioSource& s = *e.source;
    // Several Plays within a frame give one restart; Play followed by Stop gives no voice. The
    // clip name is read only here, so changing it has no effect until the next Play.
    if (s.playCount_ != e.playCount) {
        e.playCount = s.playCount_;
        if (e.voice && mixer_) mixer_->Stop(e.voice);
        e.voice = 0;
        e.clipSeconds = 0;
        e.clip = AudioClips::Find(s.clip);
        if (!e.clip) {
            Debug::LogWarningOnce(
                fmt::format("audio: there is no sound \"{}\"; sources playing it are silent", s.clip));
        } else if (s.playing_ && mixer_) {
            e.voice = mixer_->Start(*e.clip, ParamsFor(s, ear));
        }
        return;
    }
    if (!s.playing_) {
        if (e.voice && mixer_) mixer_->Stop(e.voice);
        e.voice = 0;
        return;
    }
    if (!e.clip) return;

    const double length = e.clip->length();
    // At pitch 2, a 0.02 s frame advances the clip by 0.04 s.
    e.clipSeconds += static_cast<double>(dt) * std::max(0.0f, s.pitch);
    if (e.clipSeconds >= length) {
        if (!s.loop) {
            // The mixer ends the voice at the clip's end by itself; cutting it here could clip its tail
            // when game time runs a little ahead of the device.
            s.playing_ = false;
            e.voice = 0;
            return;
        }
        // A long frame can span several laps: 5.5 s into a 2 s clip becomes 1.5 s. Zero length is
        // kept away from fmod, which would return NaN.
        e.clipSeconds = length > 0 ? std::fmod(e.clipSeconds, length) : 0;
    }
    if (!mixer_) return;
    // A loop with no voice (the device opened after it started, or every voice was busy) joins in.
    if (!e.voice && s.loop) e.voice = mixer_->Start(*e.clip, ParamsFor(s, ear));
    if (e.voice) mixer_->Set(e.voice, ParamsFor(s, ear));
}

AudioSystem::Ear AudioSystem::CurrentEar() const {
    Ear ear;
    // Only the first listener counts; with none, ParamsFor leaves volume unfaded and pan centred.
    if (!listeners_.empty()) {
        const Transform* t = listeners_.front()->transform();
        ear.present = true;
        ear.position = t->position();
        ear.right = t->right();
    }
    return ear;
}

VoiceParams AudioSystem::ParamsFor(const AudioSource& source) const {
    return ParamsFor(source, CurrentEar());
}

VoiceParams AudioSystem::ParamsFor(const AudioSource& s, const Ear& ear) {
    VoiceParams p;
    p.volume = Mathf::Clamp01(s.volume);
    p.pitch = std::max(0.0f, s.pitch);
    p.loop = s.loop;
    const float blend = Mathf::Clamp01(s.spatialBlend);
    if (!ear.present || blend <= 0) return p;
    const Vector3 offset = s.transform()->position() - ear.position;
    const float distance = offset.magnitude();
    const float near = std::max(0.0f, s.minDistance);
    // Keeps the fade range above zero even when maxDistance is not beyond minDistance.
    const float far = std::max(near + 0.01f, s.maxDistance);
    const float fade = 1 - Mathf::InverseLerp(near, far, distance);
    // With distances 5 and 80, a source at 42.5 has fade 0.5, squared to 0.25; at blend 0.5 its
    // volume is scaled by 0.625.
    p.volume *= Mathf::LerpUnclamped(1, fade * fade, blend);
    // The direction is undefined at the listener itself, so very near sources stay centred.
    if (distance > 0.01f) p.pan = 0.8f * blend * Vector3::Dot(offset / distance, ear.right);
    return p;
}
