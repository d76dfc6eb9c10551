#pragma once
// The player's profile as the lobby and the battle see it: the last sign-in's profile, the catalogue
// lists taken from it, the chosen robot, skin, arena and mode, and the latest matchmaking records.
// The battle reads it through GameInfo.
#include "backend/Records.h"
#include "platform/core/Singleton.h"

#include <optional>
#include <string>
#include <vector>

class Template;

class PlayerInfoManager : public Singleton<PlayerInfoManager> {
public:
    std::vector<std::string> robotSkins;  // skin texture names by skin number; 0 is the robot's own look
    std::vector<std::string> battlefieldIcons;  // arena picture names
    std::vector<const Template*> battlefieldCardTemplates;

    std::optional<ClientInfoData> clientInfoData;
    std::vector<TypesData> robotsData;  // "unit" types in server order; the position is the robot's number
    std::vector<TypesData> skinsData;
    std::vector<TypesData> battlefieldsData;
    bool findingGameWithFriend = false;
    std::optional<MatchStatusEventData> matchStatusEventData;
    std::optional<BattleParamsData> battleParamsData;
    std::optional<GameStartedEventData> gameStartedEventData;

    std::string activeRobot = "UNIT_0";
    int32_t activeSkin = 0;
    int32_t activeArena = 0;
    bool arEnable = false;
    bool isAr = false;
    bool singlePlayer = true;
    int32_t raiting = 0;
    int32_t sparePartCurrency = 0;
    int32_t plasmaCurrency = 0;
};
