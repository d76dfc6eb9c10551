// Online matchmaking against the real relay (in this process, with its control channel): rooms made on
// the relay, "game.started" with its address and each player's own ticket, bots for the empty seats, the
// relay's result and in-battle purchases going to the account whose ticket a slot holds.
#include "BackendFixture.h"

#include "relay_net/MyRelay.h"
#include "servers/backend/RelayControl.h"
#include "servers/relay/RelayServer.h"

namespace BackendTest {
namespace {

constexpr const char* kRelaySecret = "relay-control-secret-test";

// Gives "" for an answer without an error object, so a call that wrongly succeeds shows up as a
// mismatch with the expected code. The type is tested because value() throws on a null error.
std::string Code(const json& answer) {
    return answer.contains("error") && answer["error"].is_object() ? answer["error"].value("code", "") : "";
}

// Adds a running relay to the backend. The relay and its control channel must exist before the
// service, which receives a bare pointer to the control object, and must last until the service is
// gone. Matchmaking therefore starts last and stops first.
class BackendMatchmakingTest : public BackendFixture {
protected:
    void BeforeService() override {
        relay = std::make_unique<RelayServer>();
        RelayServerOptions options;
        options.listen = "127.0.0.1";
        // Both ports are picked by the system and read back below, so that parallel runs don't
        // collide.
        options.port = 0;
        options.controlPort = 0;
        options.controlSecret = kRelaySecret;
        std::string error;
        ASSERT_TRUE(relay->Open(options, error)) << error;
        relay->Start();
        // Needs the same secret as the relay's options above.
        control = std::make_unique<RelayControl>("127.0.0.1", relay->controlPort(), kRelaySecret);
        serviceOptions.relay = control.get();
        serviceOptions.relayIp = "127.0.0.1";
        serviceOptions.relayPort = relay->port();
        // The catalogue's waiting_time is 30; with this far shorter one, game.started arrives well
        // within the 5 s that WaitEvent allows.
        serviceOptions.waitingTime = 0.3;
    }
    void SetUp() override {
        BackendFixture::SetUp();
        // A skip or a failure in the base SetUp returns only from that function, so this line is
        // still reached, possibly without a service.
        if (service) service->StartMatchmaking();
    }
    void TearDown() override {
        // Matchmaking has to end while the service still exists; the base TearDown destroys it.
        if (service) service->StopMatchmaking();
        BackendFixture::TearDown();
        // Stopped after the service that talks to it. The first test destroys the relay itself,
        // hence the check.
        if (relay) relay->Stop();
    }

    // A result of true means that the search has begun. The match itself comes later, as a
    // game.started event.
    json Request(WsClient& client, bool ar) {
        return client.Call("match.request", {{"enable_ar", ar}, {"singleplayer", false}});
    }

    std::unique_ptr<RelayServer> relay;
    std::unique_ptr<RelayControl> control;
};

// A relay member on the test's thread, pumped by hand.
struct Member {
    MyRelay relay;
    std::vector<std::string> transactions;  // "slot item", as the host is told them

    // The callback is set before connecting, so no purchase can slip by. It captures `this`, so a
    // Member must stay where it was built. The slot is not known on return: that takes calls of
    // update(), which Pump makes.
    explicit Member(int port, int32_t token) {
        relay.LogStuff = false;
        relay.onNewTransaction = [this](MyRelay&, const ::Player& p, const std::string& item) {
            transactions.push_back(std::to_string(p.id) + " " + item);
        };
        relay.connect("127.0.0.1", port, token);
    }
    // -1 until the relay has given this member a player; real slots start at 0.
    int Slot() { return relay.local_player() != nullptr ? relay.local_player()->id : -1; }
};

// Updates the members in turn on the calling thread, so their callbacks run here too and need no
// lock. The condition is tested before each round, so one that already holds costs no wait.
bool Pump(std::initializer_list<Member*> members, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        for (Member* m : members) m->relay.update();
        // Leaves the relay's own threads time to answer instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Tested once more, so a condition met by the very last round still counts.
    return done();
}

TEST_P(BackendMatchmakingTest, PlayersWaitingTogetherShareARoomFilledWithBots) {
    json aInfo;
    auto a = Player("device-mm-a", &aInfo);
    auto b = Player("device-mm-b");
    // Both ask before either waits for its event, so that the two searches overlap.
    ASSERT_EQ(Request(*a, false)["result"], true);
    ASSERT_EQ(Request(*b, false)["result"], true);
    const json startedA = a->WaitEvent("game.started");
    const json startedB = b->WaitEvent("game.started");
    ASSERT_FALSE(startedA.is_null());
    ASSERT_FALSE(startedB.is_null());
    const json& p = startedA["params"];
    // Each player has its own ticket into the one room.
    EXPECT_NE(p["token"], startedB["params"]["token"]);
    EXPECT_EQ(p["players"], startedB["params"]["players"]);
    EXPECT_EQ(p["players"].size(), 2u);
    EXPECT_EQ(p["relay"], (json{{"ip", "127.0.0.1"}, {"port", relay->port()}}));
    EXPECT_EQ(p["game_mode"]["singleplayer"], false);
    EXPECT_EQ(p["game_mode"]["edable_ar"], false);
    EXPECT_EQ(p["game_mode"]["arena"], "ARENA_FOREST");

    // The match is assigned though nobody has joined the relay yet, and that alone blocks a new
    // search.
    EXPECT_EQ(Code(Request(*a, false)), "ALREADY_PLAYING");
    // A client may report its own score only for a single-player game; here the claimed 9 kills
    // are turned down, as the relay's result is what counts.
    EXPECT_EQ(Code(a->Call("game.finish", {{"own_kills", 9}, {"own_deaths", 0}, {"team_won", 1}})),
              "NOT_SINGLEPLAYER");

    // Both tickets lead into the same room and its bots.
    Member first(relay->port(), p["token"].get<int32_t>());
    Member second(relay->port(), startedB["params"]["token"].get<int32_t>());
    // Both are pumped until both have a slot, since neither learns its slot without update().
    ASSERT_TRUE(Pump({&first, &second}, [&] { return first.Slot() >= 0 && second.Slot() >= 0; }));
    EXPECT_NE(first.Slot(), second.Slot());
    // The count covers both teams, bots included: with a team_size of 4 it is 8, of which two are
    // these members.
    EXPECT_EQ(first.relay.players_total(), 2 * catalogue.Matchmaking("team_size", 4));
    EXPECT_EQ(second.relay.players_total(), first.relay.players_total());

    // A relay that cannot be told of a purchase (gone, its ports closed): the nanobot is given back.
    relay->Stop();
    // Stop() alone leaves the ports open; destroying the relay closes them, so the control
    // connection is refused at once.
    relay.reset();
    EXPECT_EQ(Code(a->Call("game.purchase", {{"item", "resurrect"}})), "NO_SERVERS_AVAILABLE");
    // Compared with the balance at sign-in, so a purchase that failed but kept the nanobot would
    // show.
    EXPECT_EQ(a->Call("user.getinfo", json::object())["result"]["currency_nano"], aInfo["currency_nano"]);
}

// Slots follow the order of joining, not of matching: the second account joins first and is the host.
// Its purchases and its result still go to its own slot and account, and the other's to the other.
TEST_P(BackendMatchmakingTest, ResultsAndPurchasesGoToTheAccountWhoseTicketTheSlotHolds) {
    json aInfo, bInfo;
    auto a = Player("device-mm-ta", &aInfo);
    auto b = Player("device-mm-tb", &bInfo);
    ASSERT_EQ(Request(*a, false)["result"], true);
    ASSERT_EQ(Request(*b, false)["result"], true);
    const json startedA = a->WaitEvent("game.started"), startedB = b->WaitEvent("game.started");
    ASSERT_FALSE(startedA.is_null());
    ASSERT_FALSE(startedB.is_null());
    const int nano = aInfo["currency_nano"].get<int>();
    // Asks the server for the balance each time and leaves the user.updated events in the inbox,
    // where the end of this test looks for them.
    auto nanoOf = [](WsClient& c) {
        return c.Call("user.getinfo", json::object())["result"]["currency_nano"].get<int>();
    };

    // Not in the room yet: refused and not charged.
    EXPECT_EQ(Code(a->Call("game.purchase", {{"item", "resurrect"}})), "NOT_IN_GAME");
    EXPECT_EQ(nanoOf(*a), nano);

    Member host(relay->port(), startedB["params"]["token"].get<int32_t>());
    // The host must have its slot before the guest connects. If both joined together, either could
    // become the host and the test would prove nothing about the order.
    ASSERT_TRUE(Pump({&host}, [&] { return host.Slot() >= 0; }));
    Member guest(relay->port(), startedA["params"]["token"].get<int32_t>());
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return guest.Slot() >= 0; }));
    ASSERT_TRUE(host.relay.isServer());
    const int hostSlot = host.Slot(), guestSlot = guest.Slot();
    ASSERT_NE(hostSlot, guestSlot);

    // The first account's respawn reaches the host as the guest's slot, the second's as its own.
    EXPECT_EQ(a->Call("game.purchase", {{"item", "resurrect"}})["result"], true);
    EXPECT_EQ(b->Call("game.purchase", {{"item", "resurrect"}})["result"], true);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return host.transactions.size() == 2; }));
    EXPECT_EQ(host.transactions, (std::vector<std::string>{std::to_string(guestSlot) + " resurrect",
                                                           std::to_string(hostSlot) + " resurrect"}));
    // Both accounts paid for their own purchase, one nanobot each.
    EXPECT_EQ(nanoOf(*a), nano - 1);
    EXPECT_EQ(nanoOf(*b), bInfo["currency_nano"].get<int>() - 1);

    // The guest leaves: its account's purchase is refused and its nanobot kept.
    guest.relay.disconnect();
    // The host learns of the departure through the relay, so once it sees it the relay has dealt
    // with it too, and the purchase below can't overtake the leaving.
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return !host.relay.players()[guestSlot].connected; }));
    EXPECT_EQ(Code(a->Call("game.purchase", {{"item", "resurrect"}})), "NOT_IN_GAME");
    EXPECT_EQ(nanoOf(*a), nano - 1);
    // The refused purchase must not have reached the host either.
    EXPECT_EQ(host.transactions.size(), 2u);

    // The host scores both slots; each account gets its own slot's kills and outcome.
    const int hostTeam = host.relay.players()[hostSlot].team;
    // The scores are set on the host's own copy of the players before GameFinished, which ends the
    // battle. The guest's slot is scored although its player has left.
    host.relay.players()[hostSlot].kills = 3;
    host.relay.players()[hostSlot].deaths = 5;
    host.relay.players()[guestSlot].kills = 7;
    host.relay.players()[guestSlot].deaths = 1;
    const int guestTeam = host.relay.players()[guestSlot].team;
    // Lets the guest's team win, so the account that is not the host must get the victory.
    host.relay.GameFinished(guestTeam);
    // Only the host is pumped, as the guest has already disconnected.
    ASSERT_TRUE(Pump({&host}, [&] { return host.relay.game_ended(); }));

    // The purchases have left earlier user.updated events in the inbox. Both accounts are new, so
    // those still show 0 kills and 0 deaths and are passed over; the first with a count comes from
    // the battle. Null means that none came in time.
    auto result = [](WsClient& c) {
        for (;;) {
            const json updated = c.WaitEvent("user.updated");
            if (updated.is_null()) return json();
            const json& info = updated["params"]["player_info"];
            if (info["kill_count"] != 0 || info["death_count"] != 0) return info;
        }
    };
    const BonusesData kill = catalogue.Bonus("kill"), victory = catalogue.Bonus("victory"),
                      battle = catalogue.Bonus("battle");
    const json afterA = result(*a), afterB = result(*b);
    ASSERT_FALSE(afterA.is_null());
    ASSERT_FALSE(afterB.is_null());
    EXPECT_EQ(afterA["kill_count"], 7);
    EXPECT_EQ(afterA["death_count"], 1);
    EXPECT_EQ(afterA["total_victories"], 1);
    // For the guest's 7 kills the gain is one battle bonus, seven kill bonuses and one victory
    // bonus, on top of the xp at sign-in.
    EXPECT_EQ(afterA["xp"], aInfo["xp"].get<int>() + battle.bonus_xp + 7 * kill.bonus_xp + victory.bonus_xp);
    EXPECT_EQ(afterB["kill_count"], 3);
    EXPECT_EQ(afterB["death_count"], 5);
    // The relay hands out the teams, so the host may be on the guest's side; it wins exactly when
    // the two teams are equal.
    EXPECT_EQ(afterB["total_victories"], hostTeam == guestTeam ? 1 : 0);
    EXPECT_EQ(afterB["xp"], bInfo["xp"].get<int>() + battle.bonus_xp + 3 * kill.bonus_xp +
                                (hostTeam == guestTeam ? victory.bonus_xp : 0));
}

// With nobody else searching, the match still starts with one player, who becomes the host. The
// test follows that player from a purchase in the battle to the payment of the result.
TEST_P(BackendMatchmakingTest, TheRelaysResultIsPaidToALonePlayer) {
    json info;
    auto a = Player("device-mm-alone", &info);
    ASSERT_EQ(Request(*a, true)["result"], true);
    const json started = a->WaitEvent("game.started");
    ASSERT_FALSE(started.is_null());
    EXPECT_EQ(started["params"]["game_mode"]["edable_ar"], true);

    MyRelay host;
    host.LogStuff = false;
    host.connect("127.0.0.1", relay->port(), started["params"]["token"].get<int32_t>());
    // Does the work of Pump for a bare MyRelay, which has to be updated by hand to connect and to
    // run its callbacks.
    auto pump = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            host.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return host.connected() && host.local_player() != nullptr; }));
    ASSERT_TRUE(host.isServer());

    // An instant respawn bought in the battle: one nanobot, and the relay tells the host.
    std::vector<std::string> transactions;
    // Set before the purchase, since the transaction is delivered during a later update().
    host.onNewTransaction = [&](MyRelay&, const ::Player& p, const std::string& item) {
        transactions.push_back(std::to_string(p.id) + " " + item);
    };
    EXPECT_EQ(a->Call("game.purchase", {{"item", "resurrect"}})["result"], true);
    ASSERT_TRUE(pump([&] { return !transactions.empty(); }));
    EXPECT_EQ(transactions, std::vector<std::string>{std::to_string(host.local_player()->id) + " resurrect"});
    // Besides checking the price, this takes the purchase's event out of the inbox, so that the
    // next WaitEvent for the same name gets the one for the battle's result.
    EXPECT_EQ(a->WaitEvent("user.updated")["params"]["player_info"]["currency_nano"],
              info["currency_nano"].get<int>() - 1);

    const int ownTeam = host.local_player()->team;
    // Written through the host's player list, before GameFinished ends the battle with the
    // player's own team as the winner.
    host.players()[host.local_player()->id].kills = 4;
    host.players()[host.local_player()->id].deaths = 2;
    host.GameFinished(ownTeam);
    ASSERT_TRUE(pump([&] { return host.game_ended(); }));

    const json updated = a->WaitEvent("user.updated");
    ASSERT_FALSE(updated.is_null());
    const json& after = updated["params"]["player_info"];
    EXPECT_EQ(after["kill_count"], 4);
    EXPECT_EQ(after["death_count"], 2);
    EXPECT_EQ(after["total_victories"], 1);
    const BonusesData kill = catalogue.Bonus("kill"), victory = catalogue.Bonus("victory"),
                      battle = catalogue.Bonus("battle");
    // No starting xp is added, so the sum holds only for an account that begins with 0.
    EXPECT_EQ(after["xp"], battle.bonus_xp + 4 * kill.bonus_xp + victory.bonus_xp);
    // The battle is over: a new search may start.
    EXPECT_EQ(Request(*a, true)["result"], true);
}

TEST_P(BackendMatchmakingTest, CancellingAndModesKeepPlayersApart) {
    auto a = Player("device-mm-cancel");
    auto b = Player("device-mm-ar");
    auto c = Player("device-mm-3d");
    ASSERT_EQ(Request(*a, false)["result"], true);
    // The first player searched in the same mode as the third. Had its search survived, the two
    // would have been put together.
    EXPECT_EQ(a->Call("match.cancel", json::object())["result"], true);
    // These two search at the same time but in different modes, so neither may end up in the
    // other's room.
    ASSERT_EQ(Request(*b, true)["result"], true);
    ASSERT_EQ(Request(*c, false)["result"], true);
    const json arGame = b->WaitEvent("game.started");
    const json flatGame = c->WaitEvent("game.started");
    ASSERT_FALSE(arGame.is_null());
    ASSERT_FALSE(flatGame.is_null());
    EXPECT_NE(arGame["params"]["token"], flatGame["params"]["token"]);
    // Tickets differ even within one room, so it is this count of 1 that shows the AR player has
    // no other player beside it.
    EXPECT_EQ(arGame["params"]["players"].size(), 1u);
    // The other games have started by now, and 500 ms is longer than the waiting time of 0.3, so a
    // search still open would have had its chance to start.
    EXPECT_TRUE(a->WaitEvent("game.started", 500).is_null());
}

TEST_P(BackendMatchmakingTest, AFriendsJointSearchStartsOnAcceptanceAndEndsWithACancel) {
    json aInfo, bInfo;
    auto a = Player("device-mm-fa", &aInfo);
    auto b = Player("device-mm-fb", &bInfo);
    // Friendship takes both steps, each naming the other player by the public_id from its sign-in.
    ASSERT_EQ(a->Call("friend.request", {{"public_id", bInfo["public_id"]}})["result"], true);
    ASSERT_EQ(b->Call("friend.confirm", {{"public_id", aInfo["public_id"]}})["result"], true);

    // Accepted and then cancelled by the inviter before the room was made: the friend is told.
    service->StopMatchmaking();
    ASSERT_EQ(
        a->Call("friend.game.invite", {{"public_id", bInfo["public_id"]}, {"enable_ar", false}})["result"],
        true);
    ASSERT_FALSE(b->WaitEvent("friend.game.invitation").is_null());
    ASSERT_EQ(b->Call("friend.game.accept", {{"public_id", aInfo["public_id"]}})["result"], true);
    ASSERT_FALSE(a->WaitEvent("friend.game.invitation.accepted").is_null());
    EXPECT_EQ(a->Call("match.cancel", json::object())["result"], true);
    // The event names the player who cancelled, so the friend can tell which invitation is over.
    EXPECT_EQ(b->WaitEvent("friend.game.canceled")["params"]["public_id"], aInfo["public_id"]);

    // Accepted again: both land in one room.
    ASSERT_EQ(
        a->Call("friend.game.invite", {{"public_id", bInfo["public_id"]}, {"enable_ar", true}})["result"],
        true);
    ASSERT_FALSE(b->WaitEvent("friend.game.invitation").is_null());
    ASSERT_EQ(b->Call("friend.game.accept", {{"public_id", aInfo["public_id"]}})["result"], true);
    // The accepted pair has been waiting in the service and is picked up now.
    service->StartMatchmaking();
    const json startedA = a->WaitEvent("game.started"), startedB = b->WaitEvent("game.started");
    ASSERT_FALSE(startedA.is_null());
    ASSERT_FALSE(startedB.is_null());
    EXPECT_EQ(startedA["params"]["players"], startedB["params"]["players"]);
    EXPECT_EQ(startedA["params"]["players"].size(), 2u);
    // The cancelled invitation was for 3D and the second for AR, so this also shows that nothing
    // of the first was carried over.
    EXPECT_EQ(startedA["params"]["game_mode"]["edable_ar"], true);
}

TEST_P(BackendMatchmakingTest, ARelayThatCannotBeReachedFailsTheMatch) {
    // Stopped but not destroyed, so its ports stay open and the backend meets silence, not a
    // refusal as in the first test.
    relay->Stop();
    auto a = Player("device-mm-down");
    ASSERT_EQ(Request(*a, false)["result"], true);
    // The stopped relay still accepts connections but answers nothing: the backend gives up after its
    // time-out.
    EXPECT_FALSE(a->WaitEvent("match.failed", 10000).is_null());
    // A failed match must not be followed by a start.
    EXPECT_TRUE(a->WaitEvent("game.started", 300).is_null());
}

// Each test runs once per store, with the store's name at the end of the test's name. Where
// PostgreSQL is not installed, its half is skipped in SetUp.
INSTANTIATE_TEST_SUITE_P(Stores, BackendMatchmakingTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), StoreName);

}  // namespace
}  // namespace BackendTest
