#include "AudioSource.h"

#include "AudioSystem.h"

void AudioSource::Play() {
    playing_ = true;
    ++playCount_;
}

void AudioSource::Stop() { playing_ = false; }

void AudioSource::OnEnable() {
    AudioSystem::Current().Register(*this);
    if (playOnAwake) Play();
}

// A sound on a deactivated object goes silent, as a pooled effect's does when it returns.
void AudioSource::OnDisable() {
    playing_ = false;
    AudioSystem::Current().Unregister(*this);
}
