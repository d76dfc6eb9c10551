// The backend on a free loopback port over each store, spoken to by a plain WebSocket client: every
// method's success and its main errors, the events to the other players, and bad input.
#include "BackendFixture.h"

#include "platform/core/Log.h"

#include <atomic>
#include <regex>

namespace BackendTest {
namespace {

// Gives the error code of an answer, or an empty string when the call succeeded or the error is
// not an object. A call that wrongly succeeds thus fails the comparison with a code instead of
// throwing.
std::string Code(const json& answer) {
    return answer.contains("error") && answer["error"].is_object() ? answer["error"].value("code", "") : "";
}

// Asks the server again instead of trusting the last answer, so the tests can see what was really
// kept.
json Info(WsClient& c) { return c.Call("user.getinfo", json::object())["result"]; }

// The `_id` of an owned item by type.
int ItemId(const json& items, const std::string& type) {
    for (const json& item : items)
        if (item["item_type_s"] == type) return item["_id"];
    // An item that is not in the list gives -1, so a comparison with a real `_id` fails.
    return -1;
}

// Each test gets a running server over the store named by the parameter. Connect() gives a
// connection that has not signed in, while Player() signs the device in as well and can hand back
// its `player_info`.
class BackendServerTest : public BackendFixture {};

TEST_P(BackendServerTest, ANewDeviceGetsTheWholeProfileAndComesBackToIt) {
    auto client = Connect();
    const json first = client->SignIn("device-new-1");
    ASSERT_TRUE(first["error"].is_null()) << first.dump();
    EXPECT_FALSE(first.contains("method"));
    const json& r = first["result"];
    EXPECT_TRUE(r["newly_created"].get<bool>());
    const std::string publicId = r["player_info"]["public_id"];
    EXPECT_TRUE(std::regex_match(publicId, std::regex("A-[0-9]{6}"))) << publicId;
    const StartingData& start = catalogue.starting();
    EXPECT_EQ(r["player_info"]["currency_parts"], start.currency_parts);
    EXPECT_EQ(r["player_info"]["currency_nano"], start.currency_nano);
    EXPECT_EQ(r["player_info"]["units_owned"], 1);
    // The active unit is stored as the `_id` of the owned item, not as its type. The active arena
    // is a plain number instead: 0 here for the first arena, and 1 once ARENA_PLAZA is selected in
    // the purchase test.
    EXPECT_EQ(r["player_info"]["active_unit"], ItemId(r["player_items"], "UNIT_0"));
    EXPECT_EQ(r["player_info"]["active_arena"], 0);
    EXPECT_EQ(r["player_items"][0]["item_class_s"], "unit");
    EXPECT_EQ(r["player_items"][0]["active_variation_s"], "SKIN_0_0");
    EXPECT_EQ(r["item_classes"].size(), 3u);
    EXPECT_EQ(r["item_classes"][0]["types"].size(), 4u);
    EXPECT_EQ(r["item_classes"][2]["types"].size(), 4u);
    EXPECT_EQ(r["battle_params"]["timings"].size(), 4u);
    EXPECT_TRUE(r["shop"]["packs"]["free_packs"].contains("BRM_FP_PLASMA_10"));

    // A connection belongs to one account once signed in, so even the same device is refused a
    // second time. The profile can be fetched again only through a new connection, as below.
    EXPECT_EQ(Code(client->SignIn("device-new-1")), "ALREADY_SIGNED");
    client->Disconnect();

    auto again = Connect();
    // The device id alone leads back to the account, so the public id must be the same as before
    // and nothing may be created.
    const json second = again->SignIn("device-new-1");
    EXPECT_FALSE(second["result"]["newly_created"].get<bool>());
    EXPECT_EQ(second["result"]["player_info"]["public_id"], publicId);

    auto other = Connect();
    EXPECT_NE(other->SignIn("device-new-2")["result"]["player_info"]["public_id"], publicId);
}

// Each row breaks one thing in a call that has to be refused. All rows share the connection, so no
// refusal may close it or leave it signed in, or the later rows would get other codes.
TEST_P(BackendServerTest, SignInRefusals) {
    struct Case {
        const char* name;
        std::string method;
        json params;
        const char* code;
    } cases[] = {
        {"wrong pass",
         "auth.bind.device_id",
         {{"device_id", "d"}, {"pass", "wrong"}, {"client_info", {{"protocol_version", 1}}}},
         "BAD_CREDENTIALS"},
        {"old protocol",
         "auth.bind.device_id",
         {{"device_id", "d"}, {"pass", kPass}, {"client_info", {{"protocol_version", 0}}}},
         "OLD_VERSION"},
        {"no client info", "auth.bind.device_id", {{"device_id", "d"}, {"pass", kPass}}, "BAD_REQUEST"},
        {"empty device id",
         "auth.bind.device_id",
         {{"device_id", ""}, {"pass", kPass}, {"client_info", {{"protocol_version", 1}}}},
         "BAD_REQUEST"},
        {"Play Games without a verifier",
         "auth.bind.gpg",
         {{"device_id", "d"},
          {"pass", kPass},
          {"auth_code", "code"},
          {"client_info", {{"protocol_version", 1}}}},
         "BAD_CREDENTIALS"},
        {"Game Center without a verifier",
         "auth.bind.gamecenter",
         {{"device_id", "d"},
          {"pass", kPass},
          {"gc_identity", {{"playerId", "p"}}},
          {"client_info", {{"protocol_version", 1}}}},
         "BAD_CREDENTIALS"},
        {"a call before signing in", "user.getinfo", json::object(), "NO_PERMISSION"},
        {"a purchase before signing in",
         "item.purchase",
         {{"item_type_s", "UNIT_1"}, {"expected_price", 3000}},
         "NO_PERMISSION"},
    };
    auto client = Connect();
    for (const Case& c : cases) EXPECT_EQ(Code(client->Call(c.method, c.params)), c.code) << c.name;
    // None of them made an account.
    EXPECT_TRUE(client->SignIn("d")["result"]["newly_created"].get<bool>());
}

// Latin and Cyrillic letters and digits may be mixed, while spaces, punctuation, the empty name
// and "Noname" are refused. The letters ё and Ё are U+0451 and U+0401, outside the Unicode runs
// а-я and А-Я, and names with them are refused too.
TEST_P(BackendServerTest, NamesFollowTheClientsRule) {
    auto client = Player("device-names");
    struct Case {
        std::string name;
        bool accepted;
    } cases[] = {
        {"Player1", true},      {"Игрок", true},
        {"ИгрокPlayer9", true}, {"", false},
        {"Noname", false},      {"ёжик", false},
        {"Ёж", false},          {"two words", false},
        {"bang!", false},       {"abcdefghijklmnopqrstu", false},  // 21 letters
    };
    // The order of the rows matters for the check after the loop. The last accepted name is
    // "ИгрокPlayer9", and the refused names that follow must leave it in place.
    for (const Case& c : cases) {
        const json answer = client->Call("user.setname", {{"name", c.name}});
        if (c.accepted) {
            EXPECT_EQ(answer["result"], true) << c.name;
            EXPECT_EQ(Info(*client)["username"], c.name);
        } else {
            EXPECT_EQ(Code(answer), "BAD_NAME") << c.name;
        }
    }
    EXPECT_EQ(Info(*client)["username"], "ИгрокPlayer9");
    // A text frame must be UTF-8: a cut sequence ends the connection, and the name stays.
    client->SendText("{\"id\":\"cut\",\"method\":\"user.setname\",\"params\":{\"name\":\"\xD0\"}}");
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_EQ(Info(*Player("device-names"))["username"], "ИгрокPlayer9");
}

// Goes through the shop with one account, so each step depends on what the earlier ones bought and
// spent. The starting funds must cover UNIT_1 and ARENA_PLAZA (3000 + 2000) but not UNIT_1 and
// UNIT_3 (3000 + 6750).
TEST_P(BackendServerTest, PurchasesCheckThePriceTheFundsAndOwnership) {
    json info;
    auto client = Player("device-shop", &info);
    const int parts = info["currency_parts"], nano = info["currency_nano"];
    auto buy = [&](const std::string& type, int price) {
        return client->Call("item.purchase", {{"item_type_s", type}, {"expected_price", price}});
    };
    EXPECT_EQ(Code(buy("UNIT_9", 0)), "WRONG_ITEM");
    EXPECT_EQ(Code(buy("ARENA_FOREST", 0)), "WRONG_ITEM");  // owned from the start, not sold
    // The client sends the price it showed to the player. One part less than the real 3000 is
    // refused, so a player is never charged a price other than the one seen.
    EXPECT_EQ(Code(buy("UNIT_1", 2999)), "PRICE_MISMATCH");
    EXPECT_EQ(Code(buy("SKIN_1_1", 5)), "ITEM_MISSING");  // the robot is not owned
    EXPECT_EQ(Code(buy("UNIT_0", 2000)), "ALREADY_OWNED");
    // None of the five refusals above may have taken anything.
    EXPECT_EQ(Info(*client)["currency_parts"], parts);

    const json robot = buy("UNIT_1", 3000);
    ASSERT_TRUE(robot["error"].is_null()) << robot.dump();
    EXPECT_EQ(robot["result"]["new_item"]["item_type_s"], "UNIT_1");
    EXPECT_EQ(robot["result"]["player_info"]["currency_parts"], parts - 3000);
    EXPECT_EQ(robot["result"]["player_info"]["units_owned"], 2);
    EXPECT_TRUE(robot["result"]["shop"]["prices"]["units"].contains("UNIT_1"));
    // Ownership has to win over the price here: the amount is right, yet a second UNIT_1 must not
    // be sold or charged.
    EXPECT_EQ(Code(buy("UNIT_1", 3000)), "ALREADY_OWNED");
    EXPECT_EQ(Code(buy("UNIT_3", 6750)), "NO_FUNDS");
    EXPECT_EQ(Info(*client)["currency_parts"], parts - 3000);

    // Skins are paid in nano, not in parts. Both balances are checked, so a charge to the wrong
    // currency would show.
    const json skin = buy("SKIN_1_2", 8);
    ASSERT_TRUE(skin["error"].is_null()) << skin.dump();
    EXPECT_EQ(skin["result"]["player_info"]["currency_nano"], nano - 8);
    EXPECT_EQ(skin["result"]["player_info"]["currency_parts"], parts - 3000);

    const int unit1 = robot["result"]["new_item"]["_id"];
    EXPECT_EQ(client->Call("unit.equip", {{"item_id", unit1}})["result"], true);
    EXPECT_EQ(Info(*client)["active_unit"], unit1);
    // The skin is owned and its `_id` is valid, but it is not a unit. The server must check the
    // class of the item and not just who owns it.
    EXPECT_EQ(Code(client->Call("unit.equip", {{"item_id", skin["result"]["new_item"]["_id"]}})),
              "ITEM_MISSING");
    EXPECT_EQ(Code(client->Call("unit.equip", {{"item_id", 999999}})), "ITEM_MISSING");
    // The skin value is the last number of the type, so 2 on UNIT_1 means SKIN_1_2, which was just
    // bought. Value 1 names a skin that exists but is not owned, and value 10 names none, hence
    // the two different codes.
    EXPECT_EQ(client->Call("unit.setskin", {{"unit_id", unit1}, {"skin_value", 2}})["result"], true);
    EXPECT_EQ(Code(client->Call("unit.setskin", {{"unit_id", unit1}, {"skin_value", 1}})), "ITEM_MISSING");
    EXPECT_EQ(Code(client->Call("unit.setskin", {{"unit_id", unit1}, {"skin_value", 10}})), "WRONG_ITEM");
    const json items =
        client->SignIn("device-shop");  // already signed: the profile comes from a new connection
    EXPECT_EQ(Code(items), "ALREADY_SIGNED");
    // The new connection takes the account over from `client`, which is why `client` is replaced
    // by a fresh sign-in after the check.
    auto again = Connect();
    const json profile = again->SignIn("device-shop")["result"];
    EXPECT_EQ(profile["player_items"][static_cast<size_t>(0)]["item_type_s"], "UNIT_0");
    for (const json& item : profile["player_items"]) {
        if (item["_id"] == unit1) {
            EXPECT_EQ(item["active_variation_s"], "SKIN_1_2");
        }
    }
    again->Disconnect();
    client = Player("device-shop");

    // An arena that is sold but not owned and an arena that does not exist give different codes.
    // Selecting ARENA_PLAZA works only after it is bought below.
    EXPECT_EQ(Code(client->Call("arena.select", {{"arena", "ARENA_PLAZA"}})), "ITEM_MISSING");
    EXPECT_EQ(Code(client->Call("arena.select", {{"arena", "ARENA_MOON"}})), "WRONG_ITEM");
    const json arena = buy("ARENA_PLAZA", 2000);
    ASSERT_TRUE(arena["error"].is_null()) << arena.dump();
    EXPECT_EQ(arena["result"]["player_info"]["arenas_owned"], 2);
    EXPECT_EQ(client->Call("arena.select", {{"arena", "ARENA_PLAZA"}})["result"], true);
    EXPECT_EQ(Info(*client)["active_arena"], 1);
}

// Buys the same pack until the money runs out, which packs allow because they are used up and
// never owned.
TEST_P(BackendServerTest, FreePacksAddTheirContentsForTheirCost) {
    json info;
    auto client = Player("device-pack", &info);
    const int parts = info["currency_parts"];
    auto pack = [&](const std::string& name, int price) {
        return client->Call("pack.free.purchase", {{"pack_name", name}, {"expected_price", price}});
    };
    EXPECT_EQ(Code(pack("BRM_FP_GOLD", 500)), "INVALID_PACK");
    EXPECT_EQ(Code(pack("BRM_FP_PLASMA_10", 499)), "PRICE_MISMATCH");
    const json bought = pack("BRM_FP_PLASMA_10", 500);
    ASSERT_TRUE(bought["error"].is_null()) << bought.dump();
    EXPECT_EQ(bought["result"]["player_info"]["currency_plasma"], 10);
    EXPECT_EQ(bought["result"]["player_info"]["currency_parts"], parts - 500);
    // Starts at 1 for the purchase above, and the refused call that ends the loop is not counted.
    // Whole division gives the expected number: 5250 parts, for example, would pay for 10 packs
    // and leave 250 unspent.
    int count = 1;
    while (pack("BRM_FP_PLASMA_10", 500)["error"].is_null()) ++count;
    EXPECT_EQ(count, parts / 500);
    EXPECT_EQ(Info(*client)["currency_plasma"], 10 * count);
    EXPECT_EQ(Code(pack("BRM_FP_PLASMA_10", 500)), "NO_FUNDS");
}

// Two backend processes in front of one database, the same player signed in to both, buying at once: the
// funds pay for exactly as many packs as they cover, whichever process serves the call.
TEST_P(BackendServerTest, TwoBackendsOnOneDatabaseNeverSpendTheSameFundsTwice) {
    std::string error;
    // A second store on the same link, with its own service and server. Both servers run inside
    // this test, but neither knows of the other's purchases except through the database.
    auto secondStore = Store::Open(storeLink, catalogue, error);
    ASSERT_TRUE(secondStore) << error;
    RpcService secondService(*secondStore, catalogue, serviceOptions);
    BackendServer secondServer(secondService);
    ASSERT_TRUE(secondServer.Open(serverOptions, error)) << error;
    secondServer.Start();

    json info;
    // The device stays signed in on both servers at once. A takeover closes the older connection
    // within one server, and here each server has just one.
    auto first = Player("device-two-backends", &info);
    WsClient second;
    ASSERT_TRUE(second.Connect(secondServer.port()));
    ASSERT_TRUE(second.SignIn("device-two-backends")["error"].is_null());
    const int parts = info["currency_parts"];
    const int cost = catalogue.shop().packs->free_packs->at("BRM_FP_PLASMA_10").cost;
    // Each side sends as many calls as the funds could pay for, so together they ask for twice
    // what the account has. If 10 packs are affordable, 20 calls go out, and exactly 10 must
    // succeed and 10 be refused.
    const int affordable = parts / cost, calls = affordable;  // each side alone could spend it all
    // The same id serves every call, since the answers are counted and never matched to a call.
    const std::string call = json{{"id", "p"},
                                  {"method", "pack.free.purchase"},
                                  {"params", {{"pack_name", "BRM_FP_PLASMA_10"}, {"expected_price", cost}}}}
                                 .dump();
    // Sending in turns and reading nothing until the end keeps both servers busy on the account at
    // the same time.
    for (int i = 0; i < calls; ++i) {
        first->SendText(call);
        second.SendText(call);
    }
    int bought = 0, refused = 0;
    for (WsClient* client : {first.get(), &second}) {
        for (int i = 0; i < calls; ++i) {
            const auto text = client->Next();
            ASSERT_TRUE(text);
            const json answer = json::parse(*text);
            if (answer["error"].is_null()) {
                ++bought;
            } else {
                EXPECT_EQ(Code(answer), "NO_FUNDS");
                ++refused;
            }
        }
    }
    EXPECT_EQ(bought, affordable);
    EXPECT_EQ(refused, 2 * calls - affordable);
    const json after = Info(*first);
    // The balance is checked as well as the answers, because two servers that overwrite each
    // other's result could report the right counts and still leave the wrong funds.
    EXPECT_EQ(after["currency_parts"], parts - affordable * cost);
    EXPECT_EQ(after["currency_plasma"], 10 * affordable);
    second.Disconnect();
    secondServer.Stop();
}

// Writes of many threads at once on one account: the writes that SQLite commits together stay apart (a
// refused one undoes nothing of the others), and a read never sees half of a purchase.
TEST_P(BackendServerTest, WritesAtOnceOnOneAccountEachHappenWholeOrNotAtAll) {
    // Works on the store directly, without server or connection, so the threads meet in the
    // store's own code and not in a queue in front of it.
    const auto account = store->SignInDevice("device-writes-at-once");
    ASSERT_TRUE(account);
    const auto start = store->PlayerInfo(account->account);
    ASSERT_TRUE(start);
    const auto robot = catalogue.Find("UNIT_1");
    ASSERT_TRUE(robot && robot->price);
    const FreePackData& pack = catalogue.shop().packs->free_packs->at("BRM_FP_PLASMA_10");
    ASSERT_EQ(pack.currency, "currency_parts");
    const int32_t gain = pack.contains->currency_plasma;
    // What the account holds, in parts, whatever it bought: every snapshot must add up to it.
    auto worth = [&](const PlayerInfoData& p) {
        return int64_t(p.currency_parts) + int64_t(p.currency_plasma) / gain * pack.cost +
               int64_t(p.units_owned - start->units_owned) * *robot->price;
    };
    const int64_t total = worth(*start);

    // Eight threads with four packs each ask for 32 packs, which is 16000 parts at 500 each. That
    // is more than the account starts with, so some of the writes must be refused among others
    // that succeed.
    constexpr int kThreads = 8, kPacksEach = 4;
    // The threads only count what they see, and the checks come after they have been joined.
    std::atomic<int> packs{0}, robots{0}, unexpected{0}, torn{0};
    std::atomic<bool> writing{true};
    // Reads without a pause while the writers run. A failed read counts as torn too, since a read
    // has to succeed even in the middle of the writes.
    std::thread reader([&] {
        while (writing) {
            const auto p = store->PlayerInfo(account->account);
            if (!p || worth(*p) != total) ++torn;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < kPacksEach; ++i) {
                // Running out of funds is a normal result here. Any other refusal, such as a busy
                // database reported to the caller, counts as unexpected.
                const StoreOutcome o =
                    store->BuyPack(account->account, pack.currency, pack.cost, *pack.contains);
                if (o == StoreOutcome::Ok) ++packs;
                if (o != StoreOutcome::Ok && o != StoreOutcome::NoFunds) ++unexpected;
            }
            // All eight threads try for the same robot. Whether one gets it depends on how much
            // the packs have left, so AlreadyOwned and NoFunds are both fine.
            const StoreOutcome o = store->Buy(account->account, *robot, *robot->price, nullptr);
            if (o == StoreOutcome::Ok) ++robots;
            if (o != StoreOutcome::Ok && o != StoreOutcome::NoFunds && o != StoreOutcome::AlreadyOwned)
                ++unexpected;
        });
    }
    // The writers are joined before the flag is cleared, so the reader watches until the last
    // write. The flag must be cleared before the reader is joined, or its loop would never end.
    for (auto& w : writers) w.join();
    writing = false;
    reader.join();

    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(torn, 0);
    // The robot may be sold once or, if the packs took the money first, not at all.
    EXPECT_LE(robots, 1);
    const auto end = store->PlayerInfo(account->account);
    ASSERT_TRUE(end);
    // The final state must match the successes that were reported: nothing extra was applied, and
    // no reported purchase was undone together with a refused one.
    EXPECT_EQ(end->currency_plasma, packs * gain);
    EXPECT_EQ(end->currency_parts, start->currency_parts - packs * pack.cost - robots * *robot->price);
    EXPECT_EQ(end->units_owned, start->units_owned + robots);
    // The funds run out: what is left buys no further pack.
    EXPECT_LT(end->currency_parts, pack.cost);
}

TEST_P(BackendServerTest, ASecondConnectionOfADeviceTakesOver) {
    json aInfo;
    auto a = Player("device-takeover-friend", &aInfo);
    json bInfo;
    auto b = Player("device-takeover", &bInfo);
    // The two must be friends first, because presence events go to friends and their absence below
    // would otherwise prove nothing.
    ASSERT_EQ(a->Call("friend.request", {{"public_id", bInfo["public_id"]}})["result"], true);
    ASSERT_EQ(b->Call("friend.confirm", {{"public_id", aInfo["public_id"]}})["result"], true);
    auto again = Player("device-takeover");
    // The older connection is the one that is closed, and the new one keeps the account.
    EXPECT_TRUE(b->WaitClosed());
    // The friend saw no one leave and no one come.
    EXPECT_TRUE(a->WaitEvent("friend.disconnected", 300).is_null());
    EXPECT_EQ(a->events("friend.online"), 0);
    EXPECT_EQ(Info(*again)["public_id"], bInfo["public_id"]);
}

// Follows one battle against the computer from request to payment. Calls that belong to a battle
// are refused before it starts and again after it ends.
TEST_P(BackendServerTest, SinglePlayerBattlesStartAndPayTheirResult) {
    json info;
    auto client = Player("device-battle", &info);
    EXPECT_EQ(Code(client->Call("game.finish", {{"own_kills", 1}, {"own_deaths", 0}, {"team_won", 1}})),
              "NOT_IN_GAME");
    EXPECT_EQ(Code(client->Call("game.purchase", {{"item", "resurrect"}})), "NOT_IN_GAME");
    // An online battle is refused here, while the single-player request that follows is accepted
    // on the same server.
    EXPECT_EQ(Code(client->Call("match.request", {{"enable_ar", false}, {"singleplayer", false}})),
              "NO_SERVERS_AVAILABLE");

    EXPECT_EQ(client->Call("match.request", {{"enable_ar", true}, {"singleplayer", true}})["result"], true);
    const json started = client->WaitEvent("game.started");
    ASSERT_FALSE(started.is_null());
    EXPECT_EQ(started["params"]["game_mode"]["arena"], "ARENA_FOREST");
    EXPECT_EQ(started["params"]["game_mode"]["singleplayer"], true);
    EXPECT_EQ(client->Call("game.keepalive", nullptr)["result"], true);

    // The refused item must cost nothing, which the balance after the respawn shows: one nano less
    // in all.
    EXPECT_EQ(Code(client->Call("game.purchase", {{"item", "shield"}})), "WRONG_ITEM");
    EXPECT_EQ(client->Call("game.purchase", {{"item", "resurrect"}})["result"], true);
    const json afterRespawn = client->WaitEvent("user.updated");
    EXPECT_EQ(afterRespawn["params"]["player_info"]["currency_nano"], info["currency_nano"].get<int>() - 1);

    // Negative kills are refused without ending the battle, so the proper result after this is
    // still accepted.
    EXPECT_EQ(Code(client->Call("game.finish", {{"own_kills", -1}, {"own_deaths", 0}, {"team_won", 0}})),
              "BAD_REQUEST");
    EXPECT_EQ(client->Call("game.finish", {{"own_kills", 3}, {"own_deaths", 1}, {"team_won", 1}})["result"],
              true);
    const json updated = client->WaitEvent("user.updated");
    // The expected sums use the catalogue's own bonuses: one for the battle, one for each of the 3
    // kills and one for the victory. A new account starts with no experience, so `xp` is compared
    // with the sum alone, while parts are added to the starting amount.
    const BonusesData kill = catalogue.Bonus("kill"), victory = catalogue.Bonus("victory"),
                      battle = catalogue.Bonus("battle");
    EXPECT_EQ(updated["params"]["player_info"]["xp"], battle.bonus_xp + 3 * kill.bonus_xp + victory.bonus_xp);
    EXPECT_EQ(updated["params"]["player_info"]["currency_parts"],
              info["currency_parts"].get<int>() + battle.bonus_currency + 3 * kill.bonus_currency +
                  victory.bonus_currency);
    EXPECT_EQ(updated["params"]["player_info"]["kill_count"], 3);
    EXPECT_EQ(updated["params"]["player_info"]["total_victories"], 1);
    // A result can be paid only once. The first one closed the battle, so the same call again
    // finds none.
    EXPECT_EQ(Code(client->Call("game.finish", {{"own_kills", 3}, {"own_deaths", 1}, {"team_won", 1}})),
              "NOT_IN_GAME");
    EXPECT_EQ(Code(client->Call("game.keepalive", nullptr)), "NOT_IN_GAME");
}

// Player i finishes one battle with i kills and no victory, so the kills alone set the order: P3,
// P2, P1, P0.
TEST_P(BackendServerTest, TheLeaderboardRanksByExperience) {
    std::vector<std::unique_ptr<WsClient>> players;
    for (int i = 0; i < 4; ++i) {
        players.push_back(Player("device-rank-" + std::to_string(i)));
        ASSERT_EQ(players.back()->Call("user.setname", {{"name", "P" + std::to_string(i)}})["result"], true);
        ASSERT_EQ(
            players.back()->Call("match.request", {{"enable_ar", false}, {"singleplayer", true}})["result"],
            true);
        ASSERT_EQ(players.back()->Call("game.finish",
                                       {{"own_kills", i}, {"own_deaths", 0}, {"team_won", 0}})["result"],
                  true);
    }
    const json page = players[1]->Call("info.leaderboard", {{"start", 0}, {"count", 3}})["result"];
    ASSERT_EQ(page["entries"].size(), 3u);
    EXPECT_EQ(page["entries"][0]["username"], "P3");
    EXPECT_EQ(page["entries"][2]["username"], "P1");
    EXPECT_EQ(page["entries"][0]["kill_count"], 3);
    // Ranks count from 1 but `start` counts from 0, so P1 at index 2 has rank 3. The rank is that
    // of the caller.
    EXPECT_EQ(page["your_rank"], 3);
    // Starts at the last of the four players and asks for 50. The answer is cut to the one entry
    // left, and a range beyond the end is not an error.
    const json tail = players[0]->Call("info.leaderboard", {{"start", 3}, {"count", 50}})["result"];
    ASSERT_EQ(tail["entries"].size(), 1u);
    EXPECT_EQ(tail["entries"][0]["username"], "P0");
    EXPECT_EQ(tail["your_rank"], 4);
    // A negative start and a count of 1000 are refused outright and not moved into range.
    EXPECT_EQ(Code(players[0]->Call("info.leaderboard", {{"start", -1}, {"count", 5}})), "BAD_REQUEST");
    EXPECT_EQ(Code(players[0]->Call("info.leaderboard", {{"start", 0}, {"count", 1000}})), "BAD_REQUEST");
}

// Follows one friendship through all its states: asked, accepted, offline, online, invited to a
// battle, removed, declined and made again. The steps build on each other, so their order matters.
TEST_P(BackendServerTest, FriendsRequestsAndInvitationsReachTheOtherPlayer) {
    json aInfo, bInfo;
    auto a = Player("device-friend-a", &aInfo);
    auto b = Player("device-friend-b", &bInfo);
    ASSERT_EQ(a->Call("user.setname", {{"name", "Alpha"}})["result"], true);
    ASSERT_EQ(b->Call("user.setname", {{"name", "Bravo"}})["result"], true);
    const std::string aId = aInfo["public_id"], bId = bInfo["public_id"];

    // A player that does not exist and the player's own id are refused with different codes.
    EXPECT_EQ(Code(a->Call("friend.request", {{"public_id", "A-000000"}})), "USER_NOT_FOUND");
    EXPECT_EQ(Code(a->Call("friend.request", {{"public_id", aId}})), "BAD_REQUEST");
    EXPECT_EQ(a->Call("friend.request", {{"public_id", bId}})["result"], true);
    const json request = b->WaitEvent("friend.newrequest");
    // The extra parentheses keep the commas inside the braces from being read as more arguments of
    // the macro.
    EXPECT_EQ(request["params"], (json{{"public_id", aId}, {"username", "Alpha"}}));
    // While the first request waits for an answer, a second is refused and the two are not friends
    // yet. A battle invitation is therefore answered as if the player were unknown.
    EXPECT_EQ(Code(a->Call("friend.request", {{"public_id", bId}})), "WAITING_CONFIRMATION");
    EXPECT_EQ(Code(a->Call("friend.game.invite", {{"public_id", bId}, {"enable_ar", false}})),
              "USER_NOT_FOUND");

    // B sees the request when signing in again, then accepts it.
    b->Disconnect();
    b = Connect();
    const json profile = b->SignIn("device-friend-b")["result"];
    // The request was made before this sign-in, so it has to come from the store and not from an
    // event that the old connection received.
    ASSERT_EQ(profile["incoming_friend_requests"].size(), 1u);
    EXPECT_EQ(profile["incoming_friend_requests"][0]["public_id"], aId);
    EXPECT_EQ(Code(b->Call("friend.confirm", {{"public_id", "A-000000"}})), "USER_NOT_FOUND");
    EXPECT_EQ(b->Call("friend.confirm", {{"public_id", aId}})["result"], true);
    EXPECT_EQ(a->WaitEvent("friend.accepted")["params"]["public_id"], bId);
    EXPECT_EQ(Code(b->Call("friend.request", {{"public_id", aId}})), "ALREADY_FRIENDS");

    // Going offline and coming back is told to the friend.
    b->Disconnect();
    EXPECT_EQ(a->WaitEvent("friend.disconnected")["params"]["public_id"], bId);
    // Being a friend is not enough for an invitation, the friend must be connected as well. The
    // code differs from the one for a stranger above.
    EXPECT_EQ(Code(a->Call("friend.game.invite", {{"public_id", bId}, {"enable_ar", true}})),
              "FRIEND_NOT_ONLINE");
    b = Connect();
    // This sign-in says that the device supports AR, which the friend then sees as `enable_ar` in
    // the `friend.online` event. A signed in without it, so B's list shows A as not compatible.
    const json back = b->SignIn("device-friend-b", kPass, 1, true)["result"];
    ASSERT_EQ(back["friend_list"].size(), 1u);
    EXPECT_EQ(back["friend_list"][0],
              (json{{"public_id", aId}, {"username", "Alpha"}, {"online", true}, {"ar_compatible", false}}));
    const json online = a->WaitEvent("friend.online");
    EXPECT_EQ(online["params"], (json{{"public_id", bId}, {"username", "Bravo"}, {"enable_ar", true}}));

    // A battle invitation and its acceptance.
    EXPECT_EQ(Code(b->Call("friend.game.accept", {{"public_id", aId}})), "BAD_REQUEST");
    EXPECT_EQ(a->Call("friend.game.invite", {{"public_id", bId}, {"enable_ar", true}})["result"], true);
    EXPECT_EQ(b->WaitEvent("friend.game.invitation")["params"],
              (json{{"public_id", aId}, {"username", "Alpha"}, {"enable_ar", true}}));
    EXPECT_EQ(b->Call("friend.game.accept", {{"public_id", aId}})["result"], true);
    EXPECT_EQ(a->WaitEvent("friend.game.invitation.accepted")["params"]["public_id"], bId);

    // Removing the friend tells them; a second removal finds nothing.
    EXPECT_EQ(a->Call("friend.remove", {{"public_id", bId}})["result"], true);
    EXPECT_EQ(b->WaitEvent("friend.revoked")["params"], (json{{"public_id", aId}, {"username", "Alpha"}}));
    EXPECT_EQ(Code(a->Call("friend.remove", {{"public_id", bId}})), "USER_NOT_FOUND");

    // Declining a request is a removal too, and tells nobody.
    EXPECT_EQ(a->Call("friend.request", {{"public_id", bId}})["result"], true);
    // Here `friend.remove` takes away a request that was never accepted. The same call tells the
    // other side only when there was a friendship to end.
    EXPECT_EQ(b->Call("friend.remove", {{"public_id", aId}})["result"], true);
    EXPECT_TRUE(a->WaitEvent("friend.revoked", 200).is_null());
    // Two requests that cross make a friendship.
    EXPECT_EQ(a->Call("friend.request", {{"public_id", bId}})["result"], true);
    // B's own request serves as the answer to the one from A, so no confirmation is needed and A
    // gets `friend.accepted`.
    EXPECT_EQ(b->Call("friend.request", {{"public_id", aId}})["result"], true);
    EXPECT_EQ(a->WaitEvent("friend.accepted")["params"]["public_id"], bId);
}

// The connection stays open after the account is deleted but is no longer signed in. The same
// device can therefore sign in again on it, and gets a new account with no experience.
TEST_P(BackendServerTest, DeletingTheAccountNeedsThePassAndStartsAfresh) {
    json info;
    auto client = Player("device-terminate", &info);
    EXPECT_EQ(Code(client->Call("user.terminate", {{"pass", "wrong"}})), "WRONG_PASSWORD");
    EXPECT_EQ(client->Call("user.terminate", {{"pass", kPass}})["result"], true);
    EXPECT_EQ(Code(client->Call("user.getinfo", json::object())), "NO_PERMISSION");
    const json fresh = client->SignIn("device-terminate");
    EXPECT_TRUE(fresh["result"]["newly_created"].get<bool>());
    EXPECT_EQ(fresh["result"]["player_info"]["xp"], 0);
}

TEST_P(BackendServerTest, ActivityAndMatchCancel) {
    auto client = Player("device-activity");
    EXPECT_EQ(client->Call("user.setactivity", {{"status", "local_battle"}})["result"], true);
    EXPECT_EQ(client->Call("user.setactivity", {{"status", "none"}})["result"], true);
    EXPECT_EQ(Code(client->Call("user.setactivity", {{"status", "dancing"}})), "BAD_REQUEST");
    // Cancelling without a waiting request succeeds, and the parameters may be an empty object or
    // null.
    EXPECT_EQ(client->Call("match.cancel", json::object())["result"], true);
    EXPECT_EQ(client->Call("match.cancel", nullptr)["result"], true);
}

// Checks that bad input on one connection gets an error answer or closes that connection, while a
// second player who stays signed in notices nothing.
TEST_P(BackendServerTest, BadInputIsAnsweredAndHurtsNobodyElse) {
    auto bystander = Player("device-bystander");
    auto client = Player("device-bad");
    struct Case {
        const char* name;
        std::string text;
        // The server can repeat the id only if the text could be read and the id is a string. That
        // is why the number 7 as an id is answered with null.
        std::string id;  // the id the answer carries; "" for null
        const char* code;
    } cases[] = {
        {"not JSON", "{\"id\":\"1\",", "", "BAD_REQUEST"},
        {"an array", "[1,2,3]", "", "BAD_REQUEST"},
        {"no id", R"({"method":"user.getinfo","params":{}})", "", "BAD_REQUEST"},
        {"a number as id", R"({"id":7,"method":"user.getinfo","params":{}})", "", "BAD_REQUEST"},
        {"no method", R"({"id":"a1","params":{}})", "a1", "BAD_REQUEST"},
        {"unknown method", R"({"id":"a2","method":"user.fly","params":{}})", "a2", "BAD_REQUEST"},
        {"wrong parameter type", R"({"id":"a3","method":"user.setname","params":{"name":5}})", "a3",
         "BAD_REQUEST"},
        {"params not an object", R"({"id":"a4","method":"unit.equip","params":"x"})", "a4", "BAD_REQUEST"},
        {"params missing", R"({"id":"a5","method":"unit.equip"})", "a5", "BAD_REQUEST"},
        {"int out of range", R"({"id":"a6","method":"unit.equip","params":{"item_id":4294967296}})", "a6",
         "BAD_REQUEST"},
        {"deep nesting",
         "{\"id\":\"a7\",\"method\":\"user.setname\",\"params\":{\"name\":" + std::string(3000, '[') +
             std::string(3000, ']') + "}}",
         "a7", "BAD_REQUEST"},
    };
    // Every row goes over the same connection, one answer at a time, so a row that closed it or
    // left it without an answer would fail right there.
    for (const Case& c : cases) {
        client->SendText(c.text);
        const auto answer = client->Next();
        ASSERT_TRUE(answer) << c.name;
        const json message = json::parse(*answer);
        // A default json value is null, which stands for the rows without a usable id.
        EXPECT_EQ(message["id"], c.id.empty() ? json() : json(c.id)) << c.name;
        EXPECT_EQ(Code(message), c.code) << c.name << ": " << *answer;
    }
    EXPECT_EQ(Info(*client)["public_id"].is_string(), true);

    // A binary frame ends that connection only.
    client->SendBinary("\x01\x02");
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_TRUE(Info(*bystander)["public_id"].is_string());

    // So does a message over the size limit.
    auto big = Player("device-big");
    // The name alone is as long as the limit, so with the JSON around it the message is surely
    // over it.
    big->SendText(R"({"id":"1","method":"user.setname","params":{"name":")" +
                  std::string(serverOptions.maxMessage, 'a') + "\"}}");
    EXPECT_TRUE(big->WaitClosed());
    EXPECT_TRUE(Info(*bystander)["public_id"].is_string());
}

// The limit belongs to each connection: one player floods the server while another stays quiet and
// must still be served at the end.
TEST_P(BackendServerTest, TooManyCallsAreRefusedThenTheConnectionIsClosed) {
    auto bystander = Player("device-calm");
    auto spammer = Player("device-spam");
    for (int i = 0; i < 200; ++i)
        spammer->SendText(
            json{{"id", "s" + std::to_string(i)}, {"method", "user.getinfo"}, {"params", {}}}.dump());
    // Served while the allowance lasts (it refills a little meanwhile), then refused until the close.
    int served = 0, refusedInARow = 0, answers = 0;
    // Ends when the server closes the connection or nothing comes for a while. Answers are read
    // after all 200 calls have been sent, so the calls arrive far faster than the allowance
    // refills.
    while (auto text = spammer->Next(2000)) {
        const json message = json::parse(*text);
        ++answers;
        if (Code(message) == "SPAM") {
            ++refusedInARow;
            EXPECT_TRUE(message["id"].get<std::string>().starts_with("s"));
        } else {
            ++served;
            // The allowance refills with time, so a call may be served between refusals and the
            // count starts again. At the end it holds the last unbroken run, which must be as long
            // as the server's limit for closing.
            refusedInARow = 0;
        }
    }
    EXPECT_TRUE(spammer->WaitClosed());
    EXPECT_GE(served, static_cast<int>(serviceOptions.callBurst) - 1);  // the sign-in took one
    // The upper bound leaves room for calls that the refill lets through, yet shows that well over
    // half of the 200 were not served.
    EXPECT_LT(served, 100);
    EXPECT_EQ(refusedInARow, serviceOptions.refusedBeforeClose);
    // Fewer answers than calls means that the server closed the connection with calls still
    // waiting, and did not answer them all first.
    EXPECT_LT(answers, 200);
    EXPECT_TRUE(Info(*bystander)["public_id"].is_string());
}

TEST_P(BackendServerTest, NoCredentialReachesALogLine) {
    // The capture must begin before the first call, so that the lines written during the sign-ins
    // are in it.
    LogCapture log;
    auto client = Connect();
    // The calls take credentials through both refused and accepted paths: a sign-in with an auth
    // code, one with a wrong pass, one with the right pass, then a refused and an accepted
    // deletion.
    client->Call("auth.bind.gpg", {{"device_id", "d-log"},
                                   {"pass", kPass},
                                   {"auth_code", "secret-auth-code-991"},
                                   {"client_info", {{"protocol_version", 1}}}});
    client->SignIn("d-log", "wrong-pass-4410");
    client->SignIn("d-log");
    client->Call("user.terminate", {{"pass", "wrong-pass-4410"}});
    client->Call("user.terminate", {{"pass", kPass}});
    // The wrong pass and the code are searched for as well. A refused credential can be a mistyped
    // real one, so it has no place in a log either.
    for (const LogLine& line : log.Lines()) {
        EXPECT_EQ(line.text.find(kPass), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("wrong-pass-4410"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("secret-auth-code-991"), std::string::npos) << line.text;
    }
}

// Every test above runs once for each store, so both must give the same answers and codes.
INSTANTIATE_TEST_SUITE_P(Stores, BackendServerTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         StoreName);

}  // namespace
}  // namespace BackendTest
