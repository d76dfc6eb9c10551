// The client's backend connection against the real brasmoria-backend, run in this program on a free
// loopback port over SQLite and over a private PostgreSQL; the client's frames run on a test engine.
#include "ClientFrames.h"
#include "backend/ServerWebSocket.h"
#include "tests/servers/backend/BackendFixture.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Zentrak::Assets::Projects::UI::Scripts::Rpc;
using BackendTest::StoreKind;

// Joins the base fixture, which supplies the server, service, store and catalogue, to the client's
// connection component. Nothing moves on the client unless frames run, so each helper starts
// something and then runs frames until its effect is seen. The connection counters are raised by
// the component's delegates and let the helpers wait for one particular connection.
class ServerWebSocketBackendTest : public BackendTest::BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, so it has
        // to be checked here before server is used.
        if (IsSkipped() || HasFatalFailure()) return;
        PointAt(server->port());
    }
    void TearDown() override {
        BackendFixture::TearDown();
        // The endpoint names a port of this test's server, so the settings are emptied before
        // another test can pick it up.
        Settings::Clear();
    }
    static void PointAt(int port) {
        // Takes effect at the next connection, not on an open one; the restart test sets a new
        // port this way before it reconnects.
        Settings::Set("backend.uri_main", "ws://127.0.0.1:" + std::to_string(port));
    }

    // Runs frames until `done` holds or 5 s have passed.
    template <class P>
    bool Frames(P done) {
        return RunFramesUntil(engine, done);
    }

    // The first connection: the component starts it on its first frame.
    ServerWebSocket* Open() {
        ServerWebSocket* ws = ServerWebSocket::inst();
        // The listeners are added before the first frame runs, so the first connection cannot be
        // missed.
        ws->webSocketConnected += Delegate<void()>(this, [this] { ++connected; });
        ws->webSocketDisconnected += Delegate<void()>(this, [this] { ++disconnected; });
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one
        // to return. The same holds for Call and SignIn.
        EXPECT_TRUE(Frames([&] { return connected == 1; }));
        return ws;
    }

    // Sends one call and runs frames until its result is in.
    template <class P, class R>
    RpcResponse<R> Call(ServerWebSocket* ws, const RpcMethod<P, R>& method, const P& param) {
        // Send only starts the call and tells whether it went out; the callback fills reply during
        // one of the frames run below.
        std::optional<RpcResponse<R>> reply;
        EXPECT_TRUE(ws->Send(method, param, [&](const RpcResponse<R>& r) { reply = r; })) << method.name;
        EXPECT_TRUE(Frames([&] { return reply.has_value(); })) << method.name << " got no result";
        // Without a reply the caller gets a default response, which has no error. The test has
        // already failed by then through the expectation above.
        return reply.value_or(RpcResponse<R>{});
    }
    // The error code, or "" for a result.
    template <class P, class R>
    std::string Code(ServerWebSocket* ws, const RpcMethod<P, R>& method, const P& param) {
        const RpcResponse<R> reply = Call(ws, method, param);
        return reply.HasError() ? reply.error->code : "";
    }

    static AuthLocalRequest SignInRequest(const std::string& deviceId,
                                          const std::string& pass = BackendTest::kPass) {
        return {
            .device_id = deviceId,
            .pass = pass,
            .client_info = AuthCommonResponse{
                .protocol_version = 1, .locale = "Russian", .ar_compatible = false, .device_os = "Android"}};
    }
    // The failure message reads the error code only when the expectation fails, which is when
    // there is an error to read.
    RpcResponse<ClientInfoData> SignIn(ServerWebSocket* ws, const std::string& deviceId) {
        RpcResponse<ClientInfoData> reply = Call(ws, Api::auth, SignInRequest(deviceId));
        EXPECT_FALSE(reply.HasError()) << reply.error->code;
        return reply;
    }

    // Closes the connection and opens the next one to the configured endpoint.
    void Reconnect(ServerWebSocket* ws) {
        // Remembers the count so that the wait below looks for one more connection, whichever
        // round this is.
        const int before = connected;
        ws->CloseWebSocket();
        // The old connection must be seen to end before the next is started. After an earlier
        // disconnection the counter condition already holds, so IsConnected() is what decides
        // then.
        ASSERT_TRUE(Frames([&] { return disconnected >= 1 && !ws->IsConnected(); }));
        ws->StartFromController();
        ASSERT_TRUE(Frames([&] { return connected == before + 1; }));
    }

    // Declared before the engine, so it is destroyed after it and exists for as long as the engine
    // does.
    LogCapture log;
    Engine engine;
    int connected = 0;
    int disconnected = 0;
};

// The three sign-ins use three connections, because a connection that has signed in refuses
// another sign-in with ALREADY_SIGNED.
TEST_P(ServerWebSocketBackendTest, ADeviceGetsItsAccountBackAndAWrongPassIsRefused) {
    ServerWebSocket* ws = Open();
    EXPECT_EQ(Code(ws, Api::userGetinfo, EmptyRequest{}), "NO_PERMISSION") << "calls before a sign-in";
    // This attempt must leave no account behind: the next sign-in of the same device still reports
    // newly_created.
    EXPECT_EQ(Code(ws, Api::auth, SignInRequest("device-7", "not-the-pass")), "BAD_CREDENTIALS");

    const RpcResponse<ClientInfoData> first = SignIn(ws, "device-7");
    EXPECT_TRUE(first.result.newly_created);
    ASSERT_TRUE(first.result.player_info);
    const std::string publicId = first.result.player_info->public_id;
    EXPECT_TRUE(publicId.starts_with("A-")) << publicId;
    EXPECT_FALSE(first.result.player_items.empty());
    EXPECT_TRUE(first.result.shop);
    EXPECT_EQ(Code(ws, Api::auth, SignInRequest("device-7")), "ALREADY_SIGNED");

    Reconnect(ws);
    const RpcResponse<ClientInfoData> again = SignIn(ws, "device-7");
    // The same device and pass lead to the same account, recognised by its public_id; the other
    // device below gets a new one.
    EXPECT_FALSE(again.result.newly_created);
    ASSERT_TRUE(again.result.player_info);
    EXPECT_EQ(again.result.player_info->public_id, publicId);

    Reconnect(ws);
    const RpcResponse<ClientInfoData> other = SignIn(ws, "device-8");
    EXPECT_TRUE(other.result.newly_created);
    ASSERT_TRUE(other.result.player_info);
    EXPECT_NE(other.result.player_info->public_id, publicId);
    EXPECT_EQ(log.CountContaining(BackendTest::kPass), 0) << "the pass never reaches the log";
}

// Runs a list of calls on one account, where later cases build on earlier ones, then compares the
// account with its state at sign-in.
TEST_P(ServerWebSocketBackendTest, MainCallsAnswerWithTheirResultOrTheirErrorCode) {
    ServerWebSocket* ws = Open();
    // A copy of the state before the first call; the balance and kill checks at the end are
    // differences from it.
    const PlayerInfoData start = *SignIn(ws, "device-calls").result.player_info;
    const int robotPrice = *catalogue.Find("UNIT_1")->price;
    const int dearest = *catalogue.Find("UNIT_3")->price;
    // The cases depend on the shop's numbers, so they are checked first: UNIT_1 must be
    // affordable, and what is left after buying it must be less than UNIT_3 costs.
    ASSERT_GE(start.currency_parts, robotPrice);
    ASSERT_LT(start.currency_parts - robotPrice, dearest) << "the funds case needs a robot out of reach";

    struct Case {
        const char* what;
        // Held as a function so that the call is made in the loop below and not while the table is
        // being built.
        std::function<std::string()> call;
        const char* code;  // "" for a result
    };
    const Case cases[] = {
        {"a good name", [&] { return Code(ws, Api::userSetName, UserSetNameRequest{.name = "Vasya7"}); }, ""},
        {"a name with a space", [&] { return Code(ws, Api::userSetName, UserSetNameRequest{.name = "a b"}); },
         "BAD_NAME"},
        {"the robot at its price",
         [&] {
             return Code(ws, Api::itemPurchase,
                         ItemPurchaseRequest{.item_type_s = "UNIT_1", .expected_price = robotPrice});
         },
         ""},
        {"the robot bought twice",
         [&] {
             // The same request as before; it fails now only because the previous case bought the
             // item.
             return Code(ws, Api::itemPurchase,
                         ItemPurchaseRequest{.item_type_s = "UNIT_1", .expected_price = robotPrice});
         },
         "ALREADY_OWNED"},
        {"a robot at a price the shop does not ask",
         [&] {
             // The funds do not reach the real price either, so the answer shows that a wrong
             // price is reported ahead of missing funds.
             return Code(ws, Api::itemPurchase,
                         ItemPurchaseRequest{.item_type_s = "UNIT_3", .expected_price = dearest - 1});
         },
         "PRICE_MISMATCH"},
        {"a robot beyond the funds",
         [&] {
             // Now the price is right, and the lack of funds is the reason that remains.
             return Code(ws, Api::itemPurchase,
                         ItemPurchaseRequest{.item_type_s = "UNIT_3", .expected_price = dearest});
         },
         "NO_FUNDS"},
        {"a thing not for sale",
         [&] {
             return Code(ws, Api::itemPurchase,
                         ItemPurchaseRequest{.item_type_s = "NOTHING", .expected_price = 1});
         },
         "WRONG_ITEM"},
        {"an arena that does not exist",
         [&] { return Code(ws, Api::arenaSelect, ArenaSelectRequest{.arena = "NO_ARENA"}); }, "WRONG_ITEM"},
        {"the leaderboard",
         [&] { return Code(ws, Api::infoLeaderboard, InfoLeaderboardRequest{.start = 0, .count = 10}); }, ""},
        {"a friend request to nobody",
         [&] { return Code(ws, Api::friendRequest, FriendRequest{.public_id = "A-000000"}); },
         "USER_NOT_FOUND"},
        {"a result without a battle",
         [&] {
             // Has to stand before the match request, while no battle is running.
             return Code(ws, Api::gameFinish,
                         GameFinishRequest{.own_kills = 1, .own_deaths = 0, .team_won = 1});
         },
         "NOT_IN_GAME"},
        {"a single-player battle",
         [&] { return Code(ws, Api::matchRequest, MatchRequest{.singleplayer = true}); }, ""},
        {"an impossible result",
         [&] {
             // A refused result leaves the battle open, which is why the next case can still
             // report one.
             return Code(ws, Api::gameFinish,
                         GameFinishRequest{.own_kills = -1, .own_deaths = 0, .team_won = 0});
         },
         "BAD_REQUEST"},
        {"its result",
         [&] {
             // Ends the battle with 3 kills and a win, the numbers used in the balance check
             // below.
             return Code(ws, Api::gameFinish,
                         GameFinishRequest{.own_kills = 3, .own_deaths = 1, .team_won = 1});
         },
         ""},
    };
    // The order of the table is part of the test, so cases cannot be moved or run alone.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.what;

    const RpcResponse<PlayerInfoData> info = Call(ws, Api::userGetinfo, EmptyRequest{});
    ASSERT_FALSE(info.HasError());
    // The refused name "a b" came after this one and must not have replaced it.
    EXPECT_EQ(info.result.username, "Vasya7");
    // The change is the battle bonus, three kill bonuses and the victory bonus, less one robot
    // price. A charge for any refused purchase would break the sum. The amounts come from the
    // catalogue, so a change of prices or bonuses needs no change here.
    EXPECT_EQ(info.result.currency_parts - start.currency_parts,
              catalogue.Bonus("battle").bonus_currency + 3 * catalogue.Bonus("kill").bonus_currency +
                  catalogue.Bonus("victory").bonus_currency - robotPrice)
        << "paid once for the robot, then the battle's reward";
    EXPECT_EQ(info.result.kill_count, start.kill_count + 3);
}

TEST_P(ServerWebSocketBackendTest, EventsReachTheirListeners) {
    ServerWebSocket* ws = Open();
    const std::string mine = SignIn(ws, "device-listener").result.player_info->public_id;
    std::vector<FriendFullEventData> requests;
    std::vector<UserUpdatedEventData> updates;
    int started = 0;
    // The returned subscription is dropped here and the listener still works, so its lifetime is
    // not tied to that object; ending one takes an explicit Dispose().
    ws->AddEventListener(ApiEvents::friendNewrequest,
                         [&](const FriendFullEventData& e) { requests.push_back(e); });
    ws->AddEventListener(ApiEvents::userUpdated,
                         [&](const UserUpdatedEventData& e) { updates.push_back(e); });
    RpcSubscription startedListener =
        ws->AddEventListener(ApiEvents::gameStarted, [&](const GameStartedEventData& e) {
            EXPECT_TRUE(e.game_mode && e.game_mode->singleplayer);
            ++started;
        });

    BackendTest::json otherInfo;
    // A second player with a connection of its own, apart from the component under test; otherInfo
    // receives its player record.
    auto other = Player("device-asker", &otherInfo);
    ASSERT_TRUE(other->Call("friend.request", {{"public_id", mine}})["error"].is_null());
    // The asker's result and the event for this player travel on different connections, so the
    // event has to be waited for separately.
    ASSERT_TRUE(Frames([&] { return !requests.empty(); }));
    EXPECT_EQ(requests[0].public_id, otherInfo["public_id"]);

    EXPECT_EQ(Code(ws, Api::matchRequest, MatchRequest{.singleplayer = true}), "");
    // The call's result being in does not mean that the event is in too, hence a separate wait.
    ASSERT_TRUE(Frames([&] { return started == 1; }));
    EXPECT_EQ(Code(ws, Api::gameFinish, GameFinishRequest{.own_kills = 2, .own_deaths = 0, .team_won = 0}),
              "");
    ASSERT_TRUE(Frames([&] { return !updates.empty(); }));
    ASSERT_TRUE(updates.back().player_info);
    // The account is new, so its total equals the 2 kills just reported.
    EXPECT_EQ(updates.back().player_info->kill_count, 2);

    startedListener.Dispose();
    EXPECT_EQ(Code(ws, Api::matchRequest, MatchRequest{.singleplayer = true}), "");
    // The absence of an event cannot be waited for, so a fixed number of frames gives a late one
    // the chance to show up.
    for (int i = 0; i < 20; ++i) engine.RunFrame();
    EXPECT_EQ(started, 1) << "a disposed listener hears nothing";
}

// The ids of the results received, in order, from the "[ws]: recv: " lines.
std::vector<std::string> ReceivedIds(const LogCapture& log) {
    std::vector<std::string> ids;
    for (const LogLine& line : log.Lines()) {
        // A line without the marker is skipped. The marker is 12 characters long, so at + 12 is
        // where the message text begins.
        const auto at = line.text.find("[ws]: recv: ");
        if (at == std::string::npos) continue;
        // With exceptions turned off, a text that is not JSON gives a discarded value, which is
        // skipped instead of ending the test.
        auto call = nlohmann::json::parse(line.text.substr(at + 12), nullptr, false);
        // Events carry no id here, so only results are collected.
        if (!call.is_discarded() && call.contains("id")) ids.push_back(call["id"]);
    }
    return ids;
}

TEST_P(ServerWebSocketBackendTest, IdsGoOnAcrossAReconnectionAndAServerRestart) {
    ServerWebSocket* ws = Open();
    SignIn(ws, "device-ids");
    EXPECT_EQ(Code(ws, Api::userGetinfo, EmptyRequest{}), "");

    Reconnect(ws);
    SignIn(ws, "device-ids");

    // The server goes away; a new one on the same store, on another port, takes over.
    server->Stop();
    // The server was built on a reference to the service, so it goes first. The store is kept, and
    // the account lives on in it.
    server.reset();
    service.reset();
    ASSERT_TRUE(Frames([&] { return !ws->IsConnected(); }));
    // The refused call still uses up a number, as the ids at the end show.
    EXPECT_FALSE(ws->Send(Api::userGetinfo, EmptyRequest{})) << "nothing goes out without a connection";
    service = std::make_unique<RpcService>(*store, catalogue, serviceOptions);
    server = std::make_unique<BackendServer>(*service);
    std::string error;
    // The port is read after Open and passed to PointAt before the client starts its next
    // connection.
    ASSERT_TRUE(server->Open(serverOptions, error)) << error;
    server->Start();
    PointAt(server->port());
    const int before = connected;
    ws->StartFromController();
    ASSERT_TRUE(Frames([&] { return connected == before + 1; }));
    const RpcResponse<ClientInfoData> back = SignIn(ws, "device-ids");
    EXPECT_FALSE(back.result.newly_created) << "the account is in the store";

    // One count over the whole run: the call that could not go out took number 3, and the servers
    // answered the others under their own numbers.
    EXPECT_EQ(ReceivedIds(log), (std::vector<std::string>{"0", "1", "2", "4"}));
    // Sign-in, user info and the second sign-in took 0, 1 and 2, the refused call 3 and the last
    // sign-in 4, so the next number is 5.
    EXPECT_EQ(ws->idGen, 5);
    // The call that could not go out must not stay among the awaited ones, since no result will
    // come for it.
    EXPECT_TRUE(ws->awaitedResults.empty());
}

// Runs each test above once per store, so a difference between SQLite and PostgreSQL shows as one
// of the pair failing.
INSTANTIATE_TEST_SUITE_P(Stores, ServerWebSocketBackendTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), BackendTest::StoreName);

}  // namespace
