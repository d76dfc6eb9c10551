/*
 * Gives each interface sound its own source, while the two music loops share one whose clip is
 * swapped. Awake creates the sources on child objects and only then announces the controller, so a
 * listener can play at once; the play methods must not be called before it.
 */
#include "SoundController.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

#include <string>

AudioSource* SoundController::MakeSource(std::string_view clip, bool loop) {
    auto* source = GameObject::Create(std::string(clip), transform())->AddComponent<AudioSource>();
    source->clip = std::string(clip);
    source->loop = loop;
    return source;
}

void SoundController::Awake() {
    musicSource = MakeSource(kMenuMusic, true);
    clickSource = MakeSource(kClick, false);
    acceptSource = MakeSource(kAccept, false);
    declineSource = MakeSource(kDecline, false);
    purchaseSource = MakeSource(kPurchase, false);
    SoundControllerCreated.Invoke(this);
}

void SoundController::PlayMusic(std::string_view clip) {
    // A request for the tune already playing must not restart it. The name alone is not enough,
    // since musicSource holds the menu clip before it first plays.
    if (musicSource->clip == clip && musicSource->isPlaying()) return;
    musicSource->clip = std::string(clip);
    musicSource->Play();
}

void SoundController::PlayMenuMusic() { PlayMusic(kMenuMusic); }
void SoundController::PlayBattleMusic() { PlayMusic(kBattleMusic); }
void SoundController::PlayClickSound() { clickSource->Play(); }
void SoundController::PlayAcceptSound() { acceptSource->Play(); }
void SoundController::PlayDeclineSound() { declineSource->Play(); }
void SoundController::PlayPurchaseSound() { purchaseSource->Play(); }
void SoundController::ChangeVolume(float vol) { AudioListener::SetVolume(vol); }
