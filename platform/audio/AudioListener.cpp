/*
 * Keeps the master volume and the enabled listeners in the current AudioSystem. OnEnable appends
 * and OnDisable erases, so the listener enabled earliest is heard, and the next one takes over
 * when it goes.
 */
#include "AudioListener.h"

#include "AudioSystem.h"

#include <algorithm>
#include <cmath>

float AudioListener::volume() { return AudioSystem::Current().masterVolume_; }

void AudioListener::SetVolume(float value) {
    // NaN fails every comparison, so clamp alone would not bring it into range.
    AudioSystem::Current().masterVolume_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

AudioListener* AudioListener::current() {
    auto& listeners = AudioSystem::Current().listeners_;
    return listeners.empty() ? nullptr : listeners.front();
}

void AudioListener::OnEnable() { AudioSystem::Current().listeners_.push_back(this); }

void AudioListener::OnDisable() { std::erase(AudioSystem::Current().listeners_, this); }
