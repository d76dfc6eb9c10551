#pragma once
// The game's own sounds outside the battle's emitters: the lobby and battle music loops, the short
// interface sounds (click, accept, decline, purchase) and the master volume. One long-lived instance
// (`SoundController::inst()`), kept across scene changes; those that wait for it hear
// `SoundControllerCreated` when it wakes. Each interface sound has its own source, so a click does not
// cut off an accept; the music has one source, so starting one loop ends the other.
#include "platform/core/Delegate.h"
#include "platform/core/Singleton.h"

#include <string_view>

class AudioSource;

class SoundController : public Singleton<SoundController> {
public:
    static constexpr std::string_view kMenuMusic = "menu_music";
    static constexpr std::string_view kBattleMusic = "battle_music";
    static constexpr std::string_view kClick = "click";
    static constexpr std::string_view kAccept = "accept";
    static constexpr std::string_view kDecline = "decline";
    static constexpr std::string_view kPurchase = "purchase";

    // Raised with the instance when it wakes.
    static inline Event<SoundController*> SoundControllerCreated;

    // Children of the controller's object, made when it wakes.
    AudioSource* musicSource = nullptr;
    AudioSource* clickSource = nullptr;
    AudioSource* acceptSource = nullptr;
    AudioSource* declineSource = nullptr;
    AudioSource* purchaseSource = nullptr;

    // Loop the lobby or the battle music; asking for the loop that is already playing leaves it playing.
    void PlayMenuMusic();
    void PlayBattleMusic();
    void PlayClickSound();
    void PlayAcceptSound();
    void PlayDeclineSound();
    void PlayPurchaseSound();
    // The master volume of everything heard, 0..1 (clamped): the profile's stored "volume".
    void ChangeVolume(float vol);

protected:
    void Awake() override;

private:
    void PlayMusic(std::string_view clip);
    AudioSource* MakeSource(std::string_view clip, bool loop);
};
