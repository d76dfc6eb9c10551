#pragma once
// A sound emitter on an object: which clip, how loud, at what pitch, looping or not, and whether it
// has been asked to play. The AudioSystem turns these into voices of the mixer once a frame, so a
// change made at any point of a frame is heard from the end of that frame. While enabled it is on
// the system's list; nothing searches the scene for it.
#include "platform/core/Component.h"

#include <string>

class AudioSystem;

class AudioSource : public Component {
public:
    std::string clip;  // name of a clip registered with AudioClips
    float volume = 1;  // 0..1
    float pitch = 1;   // playback rate factor
    bool loop = false;
    bool playOnAwake = false;  // starts playing each time it is enabled
    // 0: heard alike everywhere (interface sounds, music); 1: fades with the distance from the
    // AudioListener, full up to minDistance and silent from maxDistance (world units), and pans.
    float spatialBlend = 0;
    float minDistance = 5;
    float maxDistance = 80;

    // Starts the clip from its beginning (again, when it is already playing).
    void Play();
    void Stop();
    // True from Play until Stop, until the object is disabled, or, for a clip that does not loop,
    // until the clip has played to its end (at its pitch, in game time).
    bool isPlaying() const { return playing_; }
    // Times Play was called, so that a caller can tell that a sound was started again.
    int playCount() const { return playCount_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;

    bool playing_ = false;
    int playCount_ = 0;
};
