#pragma once
// The program-wide constants: scene names, the protocol version, the local storage keys, the screen
// animation names and delay. The client pass and the store links are settings with these defaults.
#include <cstdint>
#include <string>
#include <string_view>

struct GP {
    static constexpr std::string_view nameRegistrationScene = "0_Registration";
    static constexpr std::string_view nameMainMenuScene = "1_MainMenu";
    static constexpr std::string_view nameGame = "2_GameSceneMain";
    static constexpr std::string_view nameTutorGame = "3_GameTutor";
    static constexpr std::string_view nameLoadScene = "LoadScene";

    // Developer mode; switched at run time only by the options screen's developer control.
    static inline bool testAuth = false;
    static constexpr int32_t protocolVersion = 1;
    static constexpr std::string_view prefixId = "A-";
    static constexpr int32_t layerClosePlaneNumber = 9;
    static constexpr std::string_view fadeInUi = "FadeInUi";
    static constexpr std::string_view fadeOutUi = "FadeOutUi";
    static constexpr float animtioinDelayChangeScreen = 0.2f;

    // The application's version text.
    static std::string version();
    // The client pass sent in every sign-in and in "user.terminate" (setting "backend.client_pass").
    static std::string pass();
    static std::string googleMarketUrl();
    static std::string appStoreUrl();

    // Local storage keys.
    static constexpr std::string_view nickName = "nickName";
    static constexpr std::string_view localSetNick = "setName";
    static constexpr std::string_view volume = "volume";
    static constexpr std::string_view machinesData = "machinesData";
    static constexpr std::string_view clientInfoData = "clientInfoData";
    static constexpr std::string_view playerInfo = "playerInfo";
    static constexpr std::string_view arenaData = "arenaData";
    static constexpr std::string_view checkAr = "checkAr";
    static constexpr std::string_view arStatus = "arStatus";
    static constexpr std::string_view tutor3dStatus = "tutor3dStatus";
    static constexpr std::string_view tutorArStatus = "tutorArStatus";
};
