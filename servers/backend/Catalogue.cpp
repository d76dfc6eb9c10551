/*
 * Loads the catalogue file into data_ and answers lookups on it by type id, position or key. Load
 * must succeed before any other member except IsCurrency is used: the lookups dereference
 * optionals and index arrays without checks of their own, and rely on what Load has verified.
 * Everything is found by linear search in file order, so a position in a class's types doubles as
 * the robot's or arena's number. Skins are tied to robots by such a position, both in host_unit
 * and in the skin's id.
 */
#include "Catalogue.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace {
// Load fails if one of these is missing, which is why the code dereferences Class("unit") and
// Class("unit_skin") without a null check. Other classes in the file are allowed and go unchecked.
const char* const kClasses[] = {"unit", "unit_skin", "arena"};
}

std::filesystem::path DefaultCataloguePath() { return BRASMORIA_BACKEND_CATALOGUE; }

bool Catalogue::IsCurrency(const std::string& name) {
    return name == "currency_parts" || name == "currency_nano" || name == "currency_plasma";
}

bool Catalogue::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    // The whole file is parsed into a local, so a file that cannot be read or parsed leaves data_
    // as it was.
    std::stringstream text;
    text << in.rdbuf();
    CatalogueData data;
    std::string problem;
    if (!RecordJson::ReadText(text.str(), data, problem)) {
        error = file.string() + ": " + problem;
        return false;
    }
    // Returns false so that a check can set the message and leave Load in one statement.
    auto fail = [&](const std::string& what) {
        error = file.string() + ": " + what;
        return false;
    };
    if (!data.starting) return fail("has no starting");
    // The order matters: each optional is tested before the next test looks inside it.
    if (!data.shop || !data.shop->prices || !data.shop->packs) return fail("shop needs prices and packs");
    if (!data.battle_params || data.battle_params->timings.size() != 4)
        return fail("battle_params needs four timings rows");
    if (data.battle_params->units.empty() || data.battle_params->weapons.size() < 2)
        return fail("battle_params needs a units row and two weapons rows");
    // One set for the three classes together, because Find goes by id alone and returns the first
    // match: an id shared by a robot and an arena would hide one of them.
    std::set<std::string> ids;
    for (const char* name : kClasses) {
        auto found = std::find_if(data.item_classes.begin(), data.item_classes.end(),
                                  [&](const ItemClassesData& c) { return c.name == name; });
        if (found == data.item_classes.end()) return fail(std::string("item_classes has no class ") + name);
        if (!IsCurrency(found->default_currency))
            return fail(std::string("class ") + name + " has no known default_currency");
        for (const TypesData& type : found->types) {
            if (type.id.empty() || !ids.insert(type.id).second)
                return fail("class " + std::string(name) + " has an empty or repeated id '" + type.id + "'");
        }
    }
    // The checks from here on use Class, SkinId and Find, which read data_, so the move has to
    // come first. When one of them fails, data_ already holds the refused catalogue, and the
    // caller must not use it after a false.
    data_ = std::move(data);
    const ItemClassesData& units = *Class("unit");
    if (data_.battle_params->health_regen.size() < units.types.size())
        return fail("battle_params.health_regen needs a row per robot");
    // The range test on host_unit comes before it is used as an index. A skin with host_unit 2 and
    // variation_value 3 must have the id SKIN_2_3: SkinId turns the robot's id back into its
    // position, 2, and appends the 3.
    for (const TypesData& skin : Class("unit_skin")->types) {
        if (!skin.host_unit || *skin.host_unit < 0 || *skin.host_unit >= int32_t(units.types.size()) ||
            !skin.variation_value || *skin.variation_value < 1 || *skin.variation_value > 9 ||
            skin.id != SkinId(units.types[size_t(*skin.host_unit)].id, *skin.variation_value))
            return fail("skin '" + skin.id + "' needs host_unit, variation_value 1..9 and the id SKIN_r_k");
    }
    // Free packs are optional; without them the loop runs over an empty default.
    for (const auto& [name, pack] : data_.shop->packs->free_packs.value_or(FreePacksData{})) {
        if (!IsCurrency(pack.currency) || pack.cost < 0 || !pack.contains)
            return fail("free pack '" + name + "' needs a currency, a cost and contains");
    }
    for (const std::string& id : data_.starting->items) {
        if (!Find(id)) return fail("starting item '" + id + "' is in no class");
    }
    // The test for empty guards front(), and the loop above has shown that Find knows the item, so
    // its result can be dereferenced.
    if (data_.starting->items.empty() || Find(data_.starting->items.front())->className != "unit")
        return fail("the first starting item must be a robot");
    return true;
}

// The pointer leads into data_ and is good until the next Load. On a miss the result is null and
// `index` is left as it was.
const ItemClassesData* Catalogue::Class(const std::string& name, int32_t* index) const {
    for (size_t i = 0; i < data_.item_classes.size(); ++i) {
        if (data_.item_classes[i].name != name) continue;
        if (index) *index = int32_t(i);
        return &data_.item_classes[i];
    }
    return nullptr;
}

// An id that exists but has no entry in the shop's prices is still returned, with no price, so a
// caller must test `price` apart from the result itself.
std::optional<Good> Catalogue::Find(const std::string& typeId) const {
    for (size_t c = 0; c < data_.item_classes.size(); ++c) {
        const ItemClassesData& itemClass = data_.item_classes[c];
        for (size_t t = 0; t < itemClass.types.size(); ++t) {
            const TypesData& type = itemClass.types[t];
            if (type.id != typeId) continue;
            Good good{typeId, itemClass.name, int32_t(c), int32_t(t), itemClass.default_currency, {}, {}, 0};
            const PricesData& prices = *data_.shop->prices;
            if (itemClass.name == "unit" && prices.units) {
                if (auto p = prices.units->find(typeId); p != prices.units->end()) good.price = p->second;
            } else if (itemClass.name == "arena" && prices.arenas) {
                if (auto p = prices.arenas->find(typeId); p != prices.arenas->end()) good.price = p->second;
            } else if (itemClass.name == "unit_skin") {
                const ItemClassesData& units = *Class("unit");
                // The defaults do not come into play after Load, which insists on both values and
                // on a host_unit within the robots.
                good.hostUnit = units.types[size_t(type.host_unit.value_or(0))].id;
                good.skinNumber = type.variation_value.value_or(0);
                if (prices.unit_skins) {
                    // Skin prices are nested: first by the robot's type id, then by the skin's own
                    // id.
                    if (auto host = prices.unit_skins->find(good.hostUnit);
                        host != prices.unit_skins->end()) {
                        if (auto p = host->second.find(typeId); p != host->second.end())
                            good.price = p->second;
                    }
                }
            }
            return good;
        }
    }
    return std::nullopt;
}

std::optional<Good> Catalogue::FindSkin(const std::string& unitTypeId, int32_t skin) const {
    // Number 0 and anything above 9 stop here, because SkinId would build an id from any number.
    if (skin < 1 || skin > 9) return std::nullopt;
    auto good = Find(SkinId(unitTypeId, skin));
    if (!good || good->className != "unit_skin") return std::nullopt;
    return good;
}

// For the third robot and skin 4 the id is "SKIN_2_4", as positions count from 0. An unknown robot
// gives an empty string.
std::string Catalogue::SkinId(const std::string& unitTypeId, int32_t skin) const {
    const ItemClassesData* units = Class("unit");
    for (size_t i = 0; units && i < units->types.size(); ++i) {
        if (units->types[i].id == unitTypeId) return "SKIN_" + std::to_string(i) + "_" + std::to_string(skin);
    }
    return {};
}

int32_t Catalogue::ArenaIndex(const std::string& arenaId) const {
    const ItemClassesData* arenas = Class("arena");
    for (size_t i = 0; arenas && i < arenas->types.size(); ++i) {
        if (arenas->types[i].id == arenaId) return int32_t(i);
    }
    return -1;
}

// The reverse of ArenaIndex; a position outside the class, -1 included, gives an empty string.
std::string Catalogue::ArenaId(int32_t index) const {
    const ItemClassesData* arenas = Class("arena");
    if (!arenas || index < 0 || index >= int32_t(arenas->types.size())) return {};
    return arenas->types[size_t(index)].id;
}

BonusesData Catalogue::Bonus(const std::string& action) const {
    for (const BonusesData& bonus : data_.battle_params->bonuses) {
        if (bonus.action == action) return bonus;
    }
    return {};
}

// The last entry with the key wins, unlike Bonus, which takes the first: with entries of 5 and
// then 7 for one key the result is 7.
int32_t Catalogue::Matchmaking(const std::string& key, int32_t fallback) const {
    int32_t value = fallback;
    for (const MatchmakingData& entry : data_.battle_params->matchmaking) {
        if (entry.key == key) value = entry.value;
    }
    return value;
}
