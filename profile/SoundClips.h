#pragma once
// The clips SoundController plays (its interface sounds and the two music loops), registered with
// AudioClips by the game's composition before any of them is played.
namespace SoundClips {

void Register();

}  // namespace SoundClips
