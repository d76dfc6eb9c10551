#pragma once
// Texts, ids and colours that several screens and the battle share, each spelt once here. The Russian
// texts are the game's own and appear exactly so on screen.
#include "platform/math/Color.h"

#include <string_view>

struct GlobalStrings {
    static constexpr std::string_view offlineText = "ОТСУТСТВУЕТ ПОДКЛЮЧЕНИЕ К СЕТИ";
    static constexpr std::string_view addFriendsText = "ДОБАВЬТЕ ДРУЗЕЙ";
    static constexpr std::string_view emptyRequestListText = "СПИСОК ЗАЯВОК ПОКА ПУСТ";
    static constexpr std::string_view accept = "ПРИНЯТЬ";
    static constexpr std::string_view invite = "ПРИГЛАСИТЬ";
    static constexpr std::string_view badToken = "ИГРОК С ДАННЫМ БОЕВЫМ НОМЕРОМ В СПИСКАХ НЕ ЗНАЧИТСЯ";
    static constexpr std::string_view onlinePlayers = "ИГРОКОВ В СЕТИ:";
    static constexpr std::string_view inviteText = "ПРИГЛАШАЕТ ПРИСОЕДЕНИТЬСЯ К БАТАЛИИ В РЕЖИМЕ";
    static constexpr std::string_view toPlayTogether = "ДЛЯ СОВМЕСТНОЙ ИГРЫ С";
    static constexpr std::string_view ar = "AR";
    static constexpr std::string_view threeD = "3D";
    static constexpr std::string_view shareTitle = "Brasmoria";
    static constexpr std::string_view shareText =
        "Присоединяйтесь ко мне в новой мобильной игре Brasmoria! Выбирайте танк, броневик, вездеход или "
        "робота и сражайтесь со мной в динамичных боях в реальном времени.";
    static constexpr std::string_view shareTextEnd = "Будьте готовы воевать!";
    static constexpr std::string_view choose = "ВЫБРАТЬ";
    static constexpr std::string_view invalidName = "Noname";
    static constexpr std::string_view resurrect = "resurrect";
    static constexpr std::string_view errorMsg = "ОШИБКА ЗАПРОСА К СЕРВЕРУ:";
    static constexpr std::string_view userNotFound = "USER_NOT_FOUND";
    static constexpr std::string_view currencyPartsDes = "ПОКУПАЙ НОВЫЕ МАШИНЫ И ОТКРЫВАЙ ПОЛЯ СРАЖЕНИЙ";
    static constexpr std::string_view currencyNanoDes = "ВОЗРОЖДАЙСЯ МГНОВЕННО, ПЕРЕКРАСЬ МАШИНУ";
    static constexpr std::string_view currencyPlasmaDes = "ПОЛУЧАЙ ВДВОЕ БОЛЬШЕ ЗАПЧАСТЕЙ И РЕПУТАЦИИ";
    static constexpr std::string_view waitingTime = "waiting_time";
};

// Names of the item classes (`ItemClassesData.name`).
struct GlobalGoodName {
    static constexpr std::string_view unit = "unit";
    static constexpr std::string_view unitSkins = "unit_skin";
    static constexpr std::string_view arena = "arena";
};

struct GlobalUnitName {
    // The first robot, used when no robot is known.
    static constexpr std::string_view unit0 = "UNIT_0";
};

// The two values of `UserSetactivityRequest.status`.
struct GlobalUserSetactivity {
    static constexpr std::string_view none = "none";
    static constexpr std::string_view localBattle = "local_battle";
};

// Currency packs; the one bought with in-game currency (a key of `free_packs`).
struct GlobalShopName {
    static constexpr std::string_view BrmDpPlasma10 = "BRM_FP_PLASMA_10";
};

// The selected, locked and bought looks of tabs and buttons.
struct GlobalColors {
    static constexpr Color whiteTransparent{1, 1, 1, 0};
    static constexpr Color whiteHalfTransparent{1, 1, 1, 0.55f};
    static constexpr Color whiteTranslucent{1, 1, 1, 0.75f};
};
