/*
 * Starts one of the effect's sources by index, treating a null entry like an id out of range: a
 * warning and no sound.
 */
#include "SoundEffectController.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"

namespace GamePlay {

void SoundEffectController::PlayClip(int id) {
    if (id < 0 || id >= static_cast<int>(audioClips.size()) || !audioClips[id]) {
        Debug::LogWarning("SoundEffectController: no clip {} on {}", id, name());
        return;
    }
    audioClips[id]->Play();
}

}  // namespace GamePlay
