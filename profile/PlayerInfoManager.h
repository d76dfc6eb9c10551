#pragma once
// The player's profile as the lobby and the battle see it: the last sign-in's profile, the catalogue
// lists taken from it, the chosen robot, skin, arena and mode, and the latest matchmaking records.
// The battle reads it through GameInfo. Parts of the profile are kept in the device's key/value store
// (every write saved at once) so that the lobby can be shown without a connection.
#include "GlobalStrings.h"

#include "backend/Records.h"
#include "platform/core/Delegate.h"
#include "platform/core/Singleton.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Template;
class KeyValueStore;

class PlayerInfoManager : public Singleton<PlayerInfoManager> {
public:
    static constexpr std::string_view kDefaultProfileFile = "ClientInfoData.json";

    // The application's data files (the content folder), where the default profile is. Set by the
    // program before the store starts; a store started without it (a battle started on its own, a
    // test) reads neither the default profile nor the stored one, nor the stored volume.
    static inline std::filesystem::path dataFolder;
    // Raised when new counters should be shown: after SetPlayerInfoData while the main menu scene is
    // the active one (the top panel's SetValuta listens).
    static inline Event<> valutaChanged;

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

    std::string activeRobot{GlobalUnitName::unit0};
    int32_t activeSkin = 0;
    int32_t activeArena = 0;
    bool arEnable = false;
    bool isAr = false;
    bool singlePlayer = true;
    int32_t raiting = 0;
    int32_t sparePartCurrency = 0;
    int32_t plasmaCurrency = 0;

    // Replaces the profile; keeps its player info under "playerInfo" when it names a player.
    void SetClientInfoData(ClientInfoData data);
    void SetPlayerInfoData(const std::optional<PlayerInfoData>& playerInfoData);
    // Replaces the shop only when one is given.
    void SetShopData(const std::optional<Shop>& shop);
    // Refreshes the active robot, skin and arena and the counter copies from the profile.
    void SetGameParams();
    void GetRobotsInfo();
    void GetSkinsInfo();
    void GetBattlefieldsInfo();
    void SetActiveRobot(std::string_view robotId);
    void SetArenaById(std::string_view arenaId);
    void PurchaseItem(std::string_view itemId);
    bool CheckPurchaseStatusRobot(std::string_view id) const;
    bool CheckActiveRobot(std::string_view id) const;
    bool CheckSpareParts(int32_t count) const;
    bool CheckNanoBots(int32_t count) const;
    void FriendOnline(const FriendGameInvitationEventData& record);
    void FriendDisconnected(std::string_view publicId);

    // Empties and deletes the four stored profile texts (the developer's clearing).
    static void ClearSavedData();

    // What the store starts from: the default profile in `folder`, with the stored "clientInfoData"
    // and then the stored "playerInfo" read over it, field by field, so that whatever of them can
    // still be read is kept. None when nothing could be read. One line for each text that could not
    // be read in full.
    static std::optional<ClientInfoData> StartingProfile(const std::filesystem::path& folder,
                                                         KeyValueStore& store);

protected:
    void Start() override;

private:
    void Apply(ClientInfoData data, bool keepPlayerInfo);
    // A profile to work on: the lobby may change it before any profile arrived.
    PlayerInfoData& PlayerInfo();

    bool signedIn_ = false;  // a sign-in result arrived; nothing read at start may replace it
};
