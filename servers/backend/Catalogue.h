#pragma once
// What the backend sells and how battles are tuned: content/backend/catalogue.json, read once at start.
// It gives the item classes, the shop and the battle parameters exactly as the sign-in result carries
// them, plus what a new account starts with.
#include "backend/Records.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct StartingData {
    int32_t currency_parts = 0;
    int32_t currency_nano = 0;
    int32_t currency_plasma = 0;
    std::vector<std::string> items{};  // type ids owned from the start; the first robot is the active one
};
BRASMORIA_RECORD(StartingData, currency_parts, currency_nano, currency_plasma, items)

struct CatalogueData {
    std::optional<StartingData> starting{};
    std::vector<ItemClassesData> item_classes{};
    std::optional<Shop> shop{};
    std::optional<BattleParamsData> battle_params{};
};
BRASMORIA_RECORD(CatalogueData, starting, item_classes, shop, battle_params)

// One thing that can be owned, found by its type id.
struct Good {
    std::string typeId;
    std::string className;         // "unit", "unit_skin" or "arena"
    int32_t classIndex = 0;        // position in item_classes
    int32_t typeIndex = 0;         // position in the class's types: a robot's or an arena's number
    std::string currency;          // "currency_parts", "currency_nano" or "currency_plasma"
    std::optional<int32_t> price;  // none when the shop does not sell it
    std::string hostUnit;          // skins: the robot's type id
    int32_t skinNumber = 0;        // skins: the last digit of the id
};

class Catalogue {
public:
    // Reads and checks the file; false with one line naming the file and the fault.
    bool Load(const std::filesystem::path& file, std::string& error);

    const CatalogueData& data() const { return data_; }
    const StartingData& starting() const { return *data_.starting; }
    const Shop& shop() const { return *data_.shop; }

    std::optional<Good> Find(const std::string& typeId) const;
    // The skin of robot `unitTypeId` with number `skin` (0 is the robot's own look and is no good).
    std::optional<Good> FindSkin(const std::string& unitTypeId, int32_t skin) const;
    // "SKIN_r_k" for robot number r.
    std::string SkinId(const std::string& unitTypeId, int32_t skin) const;
    // Position of the arena in the arena class, or -1.
    int32_t ArenaIndex(const std::string& arenaId) const;
    std::string ArenaId(int32_t index) const;
    // The bonus of a battle action ("kill", "victory", "battle"); zeros when the catalogue has none.
    BonusesData Bonus(const std::string& action) const;
    // A matchmaking value by key, or `fallback`.
    int32_t Matchmaking(const std::string& key, int32_t fallback) const;
    // One of the currency names above.
    static bool IsCurrency(const std::string& name);

private:
    const ItemClassesData* Class(const std::string& name, int32_t* index = nullptr) const;
    CatalogueData data_;
};

// The catalogue the repository ships.
std::filesystem::path DefaultCataloguePath();
