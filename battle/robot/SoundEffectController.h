#pragma once
// The impact sound of a pooled effect (the hit sparks): the effect's sounds in order, and PlayClip(id)
// plays sound `id`. Each sound is its own source on the effect, so that it keeps its own volume.
#include "RobotBehaviour.h"

#include "platform/core/Component.h"

#include <vector>

class AudioSource;

namespace GamePlay {

class SoundEffectController : public Component, public IPlayClip {
public:
    std::vector<AudioSource*> audioClips;  // the effect's own sources; index = clip id

    // Plays audioClips[id]; an id out of range logs a warning and plays nothing.
    void PlayClip(int id) override;
};

}  // namespace GamePlay
