#pragma once
// A sound emitter on an object: which clip, how loud, at what pitch, looping or not, and whether it
// has been asked to play. Data only for now; the SDL2 audio layer that plays the synthesised clips
// reads these.
#include "platform/core/Component.h"

#include <string>

class AudioSource : public Component {
public:
    std::string clip;  // name of the synthesised clip, e.g. "gun_shot"
    float volume = 1;  // 0..1
    float pitch = 1;   // playback rate factor
    bool loop = false;
    bool playOnAwake = false;  // starts playing each time it is enabled

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Times Play was called, so that a caller can tell that a sound was started again.
    int playCount() const { return playCount_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool playing_ = false;
    int playCount_ = 0;
};
