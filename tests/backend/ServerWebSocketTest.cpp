// The backend connection against a small WebSocket server of the test's own, on a free loopback port.
#include "backend/ServerWebSocket.h"
#include "tests/platform/net/WebSocketTestServer.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace Zentrak::Assets::Projects::UI::Scripts::Rpc;
using WebSocketTesting::CertificateFolder;
using WebSocketTesting::WebSocketTestServer;

// Answers each call by its method: "user.setname" with true, "user.getinfo" with a profile,
// "item.purchase" with NO_FUNDS; anything else gets no answer.
std::vector<std::string> Backend(const std::string& text) {
    // Parsing with exceptions turned off gives a discarded value for malformed text, so such a
    // text simply goes unanswered, as does a message without an id.
    auto call = nlohmann::json::parse(text, nullptr, false);
    if (call.is_discarded() || !call.contains("id")) return {};
    // The id is taken as text and echoed unchanged, because the client finds the waiting call by
    // it; a numeric id would make this conversion throw.
    const std::string id = call["id"];
    const std::string method = call.value("method", "");
    // A successful reply carries an explicit null error, so the tests also prove that a null there
    // does not count as an error.
    nlohmann::json reply = {{"id", id}, {"error", nullptr}};
    if (method == "user.setname")
        reply["result"] = true;
    else if (method == "user.getinfo")
        reply["result"] = {{"username", "Вася"}, {"xp", 120}, {"extra", nlohmann::json::array({1, 2})}};
    else if (method == "item.purchase")
        reply = {{"id", id}, {"result", nullptr}, {"error", {{"code", "NO_FUNDS"}, {"details", "12 < 40"}}}};
    else
        return {};
    return {reply.dump()};
}

// Without `id` this is a plain event. With one, say "0", the message has both an id and a method,
// which lets a test check which of the two decides how it is handled.
std::string StatusEvent(int peopleOnline, const char* id = nullptr) {
    nlohmann::json event = {{"method", "match.status"}, {"params", {{"people_online", peopleOnline}}}};
    if (id) event["id"] = id;
    return event.dump();
}

// The tests share one pattern: attach handlers, run engine frames by hand until a counter or list
// reaches the expected size, then compare. Received texts wait in a queue until a frame handles
// them, which is why nothing is expected to change without RunFrame.
class ServerWebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.SetResponder(Backend);
        // The address has to be in the settings before the first frame, since that frame starts
        // the connection.
        Settings::Set("backend.uri_main", server.Url());
    }
    // The settings outlive the fixture, so they are emptied here to keep one test's address out of
    // the next.
    void TearDown() override { Settings::Clear(); }

    // Makes the connection and runs frames until it is open.
    ServerWebSocket* Connect() {
        ServerWebSocket* ws = ServerWebSocket::inst();
        // Both handlers are attached before any frame runs, so the first connection cannot be
        // missed. They count into the fixture, so a later reconnection shows up as `connected ==
        // 2`.
        ws->webSocketConnected += Delegate<void()>(this, [this] { ++connected; });
        ws->webSocketDisconnected += Delegate<void()>(this, [this] { ++disconnected; });
        // The exact comparison with 1 relies on the counter being fresh, so this helper fits one
        // use per test.
        EXPECT_TRUE(Frames([&] { return connected == 1; }));
        return ws;
    }

    // Runs frames, letting the network catch up in between, until `done` holds.
    template <class P>
    bool Frames(P done) {
        // The frame comes first and the condition after it, so even a condition that already holds
        // costs one frame.
        return WebSocketTesting::WaitUntil([&] {
            engine.RunFrame();
            return done();
        });
    }
    // Lets `count` texts arrive without running a frame, then runs one frame.
    void OneFrameWith(ServerWebSocket* ws, size_t count) {
        // Waiting for the queue length without running frames guarantees that all the texts fall
        // into the same frame. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(WebSocketTesting::WaitUntil([&] { return ws->QueuedMessages() == count; }));
        engine.RunFrame();
        // An empty queue after a single frame shows that a frame handles everything that has
        // arrived, not one message at a time.
        EXPECT_EQ(ws->QueuedMessages(), 0u);
    }

    // Members are destroyed in reverse order: the engine goes first, then the server, and the log
    // capture last. What the engine logs while shutting down therefore still lands in `log`.
    LogCapture log;
    WebSocketTestServer server;
    Engine engine;
    int connected = 0;
    int disconnected = 0;
};

// Four calls go out before any frame runs, so all of them are pending together and each answer
// must find its own callback by id. The expected ids "0" to "3" follow the order of the Send
// calls.
TEST_F(ServerWebSocketTest, CallsGetTheirTypedResultsByIdAndServerErrors) {
    ServerWebSocket* ws = Connect();
    EXPECT_TRUE(log.Has("Start new connect"));
    EXPECT_TRUE(log.Has("[ws]: connected"));

    // Each callback notes its name here, so the test checks the sequence of the answers as well as
    // their contents.
    std::vector<std::string> order;
    RpcResponse<bool> named;
    RpcResponse<PlayerInfoData> info;
    RpcResponse<ItemPurchaseResponse> purchase;
    EXPECT_TRUE(
        ws->Send(Api::userSetName, UserSetNameRequest{.name = "Вася"}, [&](const RpcResponse<bool>& r) {
            order.push_back("setname");
            named = r;
        }));
    EXPECT_TRUE(ws->Send(Api::userGetinfo, EmptyRequest{}, [&](const RpcResponse<PlayerInfoData>& r) {
        order.push_back("getinfo");
        info = r;
    }));
    EXPECT_TRUE(ws->Send(Api::itemPurchase,
                         ItemPurchaseRequest{.item_type_s = "UNIT_1", .expected_price = 40},
                         [&](const RpcResponse<ItemPurchaseResponse>& r) {
                             order.push_back("purchase");
                             purchase = r;
                         }));
    // No callback: nothing waits for its answer.
    EXPECT_TRUE(ws->Send(Api::gameKeepAlive, nullptr));
    // Three entries for four calls: the keep-alive takes id "3" but has no callback and so is not
    // entered in the table.
    EXPECT_EQ(ws->awaitedResults.size(), 3u);
    ASSERT_TRUE(Frames([&] { return order.size() == 3; }));

    EXPECT_EQ(order, (std::vector<std::string>{"setname", "getinfo", "purchase"}));
    EXPECT_FALSE(named.HasError());
    EXPECT_TRUE(named.result);
    ASSERT_FALSE(info.HasError());
    EXPECT_EQ(info.result.username, "Вася");
    EXPECT_EQ(info.result.xp, 120);
    // A refusal by the server still arrives through the ordinary callback, with `error` filled in,
    // and its code and details are passed on as sent.
    ASSERT_TRUE(purchase.HasError());
    EXPECT_EQ(purchase.error->code, "NO_FUNDS");
    EXPECT_EQ(purchase.error->details, "12 < 40");
    EXPECT_TRUE(ws->awaitedResults.empty()) << "a delivered result leaves the table";

    const auto sent = server.Received();
    // The keep-alive is among the four texts: it was really sent, although Backend leaves it
    // unanswered.
    ASSERT_EQ(sent.size(), 4u);
    // These comparisons are exact, so they fix the key order, the ids as text, and the difference
    // between an empty request, sent as `{}`, and a null one, sent as `null`.
    EXPECT_EQ(sent[0], R"({"id":"0","method":"user.setname","params":{"name":"Вася"}})");
    EXPECT_EQ(sent[1], R"({"id":"1","method":"user.getinfo","params":{}})");
    EXPECT_EQ(sent[3], R"({"id":"3","method":"game.keepalive","params":null})");
    EXPECT_TRUE(log.Has("[ws]: send: " + sent[0]));
    EXPECT_EQ(log.CountContaining("[ws]: recv: "), 3);
    // The NO_FUNDS answer must not show up as an error line either: a refusal is a normal result
    // of a call.
    for (const LogLine& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(ServerWebSocketTest, EventsReachTheirListenersInOrderUntilDisposed) {
    ServerWebSocket* ws = Connect();
    std::vector<std::string> heard;
    RpcSubscription first = ws->AddEventListener(ApiEvents::matchStatus, [&](const MatchStatusEventData& e) {
        heard.push_back("first " + std::to_string(e.people_online));
    });
    RpcSubscription second = ws->AddEventListener(ApiEvents::matchStatus, [&](const MatchStatusEventData& e) {
        heard.push_back("second " + std::to_string(e.people_online));
    });
    // This listener is for another event name and must stay silent throughout; "failed" appears in
    // none of the expected lists.
    RpcSubscription other = ws->AddEventListener(
        ApiEvents::matchFailed, [&](const MatchFailedEventData&) { heard.push_back("failed"); });
    // Nobody listens to `friend.online`, so it must pass without an entry in `heard` and without
    // an error line.
    server.Push({StatusEvent(3), R"({"method":"friend.online","params":{"public_id":"A-000001"}})"});
    ASSERT_TRUE(Frames([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (std::vector<std::string>{"first 3", "second 3"}));

    // Ending the first subscription must leave the second one working, though both belong to the
    // same event name.
    first.Dispose();
    EXPECT_FALSE(first.active());
    EXPECT_TRUE(second.active());
    first.Dispose();  // twice is harmless
    server.Push(StatusEvent(4));
    ASSERT_TRUE(Frames([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard.back(), "second 4");

    // A listener that ends its own subscription while the event runs still gets that event only.
    RpcSubscription self;
    self = ws->AddEventListener(ApiEvents::matchStatus, [&](const MatchStatusEventData&) {
        heard.push_back("self");
        self.Dispose();
    });
    // Three entries are there already. Event 5 adds "second 5" and "self", and event 6 adds only
    // "second 6", which makes six.
    server.Push({StatusEvent(5), StatusEvent(6)});
    ASSERT_TRUE(Frames([&] { return heard.size() == 6; }));
    EXPECT_EQ(heard,
              (std::vector<std::string>{"first 3", "second 3", "second 4", "second 5", "self", "second 6"}));
    // The two names are `matchStatus` and `matchFailed`. The three status listeners share one
    // processor, and the unheard `friend.online` did not create another.
    EXPECT_EQ(ws->eventProcessor.size(), 2u) << "one processor per event name";
    for (const LogLine& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(ServerWebSocketTest, IdsGoOnCountingAcrossAReconnection) {
    ServerWebSocket* ws = Connect();
    int heard = 0;
    // The returned subscription is dropped on purpose: letting go of it does not end the
    // listening, as the event heard at the end of the test shows.
    ws->AddEventListener(ApiEvents::matchStatus, [&](const MatchStatusEventData&) { ++heard; });
    int answers = 0;
    auto count = [&](const RpcResponse<bool>&) { ++answers; };
    EXPECT_TRUE(ws->Send(Api::userSetName, UserSetNameRequest{.name = "a"}, count));
    EXPECT_TRUE(ws->Send(Api::userSetName, UserSetNameRequest{.name = "b"}, count));
    ASSERT_TRUE(Frames([&] { return answers == 2; }));

    // The server ends the connection here; the client reports it to its handlers during a later
    // frame, hence the wait.
    server.CloseConnections();
    ASSERT_TRUE(Frames([&] { return disconnected == 1; }));
    EXPECT_TRUE(log.Has("[ws]: connection closed"));
    EXPECT_FALSE(ws->IsConnected());
    // Offline the call fails in Send and its callback never runs; its number is used up all the same.
    EXPECT_FALSE(ws->Send(Api::userSetName, UserSetNameRequest{.name = "lost"}, count));
    EXPECT_TRUE(log.Has("[ws]: cannot send user.setname: the connection is not open"));

    // The handlers attached to `ws` stay in place across the new start, so the same counter moves
    // on to 2.
    ws->StartFromController();
    ASSERT_TRUE(Frames([&] { return connected == 2; }));
    EXPECT_TRUE(ws->Send(Api::userSetName, UserSetNameRequest{.name = "c"}, count));
    ASSERT_TRUE(Frames([&] { return answers == 3; }));
    const auto sent = server.Received();
    // The texts are "a", "b" and "c". The call made offline was not kept back and sent after the
    // reconnection.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(sent[2])["id"], "3");
    // The calls took 0 for "a", 1 for "b", 2 for "lost" and 3 for "c", so the next id is 4.
    // Starting again from 0 would let ids of the two connections coincide.
    EXPECT_EQ(ws->idGen, 4);

    // The subscription made on the first connection hears events of the second.
    server.Push(StatusEvent(1));
    ASSERT_TRUE(Frames([&] { return heard == 1; }));
    EXPECT_EQ(server.Accepted(), 2);
}

TEST_F(ServerWebSocketTest, UnawaitedIdsAndEventsWithIdsAreHandledAsTheEnvelopeSays) {
    ServerWebSocket* ws = Connect();
    int results = 0;
    std::vector<int> events;
    ws->AddEventListener(ApiEvents::matchStatus,
                         [&](const MatchStatusEventData& e) { events.push_back(e.people_online); });
    // With no automatic answers, every reply the client sees is one the test pushes itself.
    server.SetResponder({});
    EXPECT_TRUE(ws->Send(Api::userSetName, UserSetNameRequest{.name = "x"},
                         [&](const RpcResponse<bool>&) { ++results; }));
    // The call has to reach the server before the log is emptied, so that its "send: " line is not
    // among the six lines counted at the end.
    ASSERT_TRUE(WebSocketTesting::WaitUntil([&] { return server.Received().size() == 1; }));
    log.Clear();
    // A message with an id and a non-null method is an event, even when a call of that id waits; a
    // result nobody waits for, a message with neither key and an event nobody listens to are passed over
    // with their "recv: " line alone; the awaited result then comes, and a second copy of it is ignored.
    server.Push({StatusEvent(7, "0"), R"({"id":"99","result":true,"error":null})", R"({"result":true})",
                 R"({"method":"friend.revoked","params":{"public_id":"A-1"}})",
                 R"({"id":"0","method":null,"result":true})", R"({"id":"0","result":true})"});
    // All six messages share one frame, so the order in which they were pushed is the order in
    // which they have to be handled.
    OneFrameWith(ws, 6);
    EXPECT_EQ(events, std::vector<int>{7});
    // The fifth message has a null method and so counts as the result for id "0". It empties the
    // entry, and the sixth, with the same id, finds nothing left to call.
    EXPECT_EQ(results, 1);
    EXPECT_EQ(log.CountContaining("[ws]: recv: "), 6);
    // The total equals the number of "recv: " lines, so none of the ignored messages added a line
    // of its own.
    EXPECT_EQ(log.Lines().size(), 6u);
}

TEST_F(ServerWebSocketTest, AnUnreadableTextIsDroppedAloneAndTheRestOfTheFrameIsHandled) {
    ServerWebSocket* ws = Connect();
    server.SetResponder({});
    std::vector<std::string> handled;
    ws->AddEventListener(ApiEvents::matchStatus, [&](const MatchStatusEventData& e) {
        handled.push_back("event " + std::to_string(e.people_online));
    });
    RpcResponse<PlayerInfoData> info;
    EXPECT_TRUE(ws->Send(Api::userGetinfo, EmptyRequest{}, [&](const RpcResponse<PlayerInfoData>& r) {
        handled.push_back("info");
        info = r;
    }));
    EXPECT_TRUE(ws->Send(Api::userSetName, UserSetNameRequest{.name = "x"},
                         [&](const RpcResponse<bool>&) { handled.push_back("setname"); }));
    log.Clear();
    // The four bad texts come first and the two good ones last, so a failure that ended the
    // frame's handling early would lose both good ones.
    server.Push({
        "{not json",
        R"({"id":0,"result":true})",                                       // the id must be text
        R"({"method":"match.status","params":{"people_online":"many"}})",  // the record does not fit
        R"({"id":"1","result":"yes","error":null})",                       // a boolean result that is not one
        StatusEvent(2),
        R"({"id":"0","result":{"username":"ok"},"error":null})",
    });
    OneFrameWith(ws, 6);
    // "setname" is missing because its result, the text "yes", does not fit a boolean; the
    // callback is left out instead of being given a made-up value.
    EXPECT_EQ(handled, (std::vector<std::string>{"event 2", "info"}));
    // The profile held only a username. Fields left out of a record do not cause a drop, unlike
    // fields of the wrong type.
    EXPECT_EQ(info.result.username, "ok");
    // One line for each bad text: the broken JSON, the numeric id, the count given as "many" and
    // the boolean given as "yes".
    EXPECT_EQ(log.CountContaining("[ws]: message dropped: "), 4);
    // The received text is logged even when it is then dropped, so the log shows what could not be
    // read.
    EXPECT_EQ(log.CountContaining("[ws]: recv: "), 6);
    // The call whose result did not fit is answered no more; its entry is gone.
    EXPECT_TRUE(ws->awaitedResults.empty());
}

TEST_F(ServerWebSocketTest, AMessageThatCameWithTheOpeningIsHandledBeforeConnected) {
    // The greeting is set before the first frame, and Connect is not used, because it would run
    // frames until the connection was already open.
    server.SetGreeting({StatusEvent(9)});
    ServerWebSocket* ws = ServerWebSocket::inst();
    // Starting at -1 tells "the event was not heard" apart from "heard while `connected` was still
    // 0".
    int connectedWhenHeard = -1;
    ws->AddEventListener(ApiEvents::matchStatus,
                         [&](const MatchStatusEventData&) { connectedWhenHeard = connected; });
    ws->webSocketConnected += Delegate<void()>(this, [this] { ++connected; });
    engine.RunFrame();  // the first frame starts the connection
    // The event and the report of the opening fall into the same frame, and the zero checked below
    // proves that the event was handled first.
    OneFrameWith(ws, 1);
    EXPECT_EQ(connectedWhenHeard, 0);
    EXPECT_EQ(connected, 1);
}

TEST_F(ServerWebSocketTest, CredentialsNeverReachALogLine) {
    ServerWebSocket* ws = Connect();
    // The server repeats what it got, so the credentials come back in "recv: " lines as well.
    server.SetResponder([](const std::string& text) { return std::vector<std::string>{text}; });
    const AuthCommonResponse facts{
        .protocol_version = 1, .locale = "Russian", .ar_compatible = false, .device_os = "Android"};
    EXPECT_TRUE(
        ws->Send(Api::auth, AuthLocalRequest{.device_id = "dev-1", .pass = "47193", .client_info = facts}));
    EXPECT_TRUE(ws->Send(
        Api::authGPG,
        AuthGPGRequest{
            .device_id = "dev-1", .pass = "47193", .auth_code = "4/0AfJohXn", .client_info = facts}));
    EXPECT_TRUE(
        ws->Send(Api::authGC, AuthGCRequest{.device_id = "dev-1",
                                            .pass = "47193",
                                            .gc_identity = GcIdentity{.publicKeyUrl = "https://keys/k.cer",
                                                                      .timestamp = "1700000000",
                                                                      .signature = "c2lnbmF0dXJl",
                                                                      .salt = "c2FsdA==",
                                                                      .playerId = "G:1234",
                                                                      .alias = "alias",
                                                                      .bundleId = "bundle"},
                                            .client_info = facts}));
    EXPECT_TRUE(ws->Send(Api::userTerminate, UserTerminateRequest{.pass = "47193"}));
    // One echo for each of the four calls. Waiting for them all matters, because the search below
    // is meant to cover the received lines too.
    ASSERT_TRUE(Frames([&] { return log.CountContaining("[ws]: recv: ") == 4; }));
    EXPECT_EQ(log.CountContaining("[ws]: send: "), 4);
    for (const LogLine& line : log.Lines()) {
        for (const char* secret :
             {"47193", "4/0AfJohXn", "keys/k.cer", "c2lnbmF0dXJl", "c2FsdA==", "G:1234", "1700000000"})
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    }
    // Only the value is replaced; the id, the method and the key stay readable in the log.
    EXPECT_TRUE(log.Has(R"([ws]: send: {"id":"3","method":"user.terminate","params":{"pass":"***"}})"));
    // The device sign-in's send line and its echo's recv line.
    EXPECT_EQ(log.CountContaining(R"("device_id":"dev-1","pass":"***","client_info")"), 2);
    // The masking is done for the log alone and must not touch the text that is sent.
    EXPECT_TRUE(server.Received()[0].find("47193") != std::string::npos) << "the server gets the real pass";
}

TEST_F(ServerWebSocketTest, ClosingAtTheClientsRequestStopsHandlingAndDisconnects) {
    ServerWebSocket* ws = Connect();
    int heard = 0;
    ws->AddEventListener(ApiEvents::matchStatus, [&](const MatchStatusEventData&) { ++heard; });
    ws->CloseWebSocket();
    // The socket is let go at once, while the disconnected handler runs in a later frame.
    EXPECT_FALSE(ws->_webSocket);
    EXPECT_FALSE(ws->coroNewConnectToServer.running());
    // Pushed after the close was requested, so even if the text still arrives, the listener must
    // not hear it.
    server.Push(StatusEvent(1));
    ASSERT_TRUE(Frames([&] { return disconnected == 1; }));
    // A few more frames give a late event the chance to show up before the zero is checked.
    engine.RunFrames(3);
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(WebSocketTesting::WaitUntil([&] { return server.Open() == 0; }));
    ws->CloseWebSocket();  // with no connection: nothing happens
    engine.RunFrame();
    // The second close found no connection and so must not report another disconnection.
    EXPECT_EQ(disconnected, 1);
}

TEST_F(ServerWebSocketTest, ABadEndpointOrAnAbsentServerIsReported) {
    // An http address is refused before any connection is tried, which makes this a different path
    // from the absent server below.
    Settings::Set("backend.uri_main", "http://127.0.0.1:1");
    ServerWebSocket* ws = ServerWebSocket::inst();
    ws->webSocketDisconnected += Delegate<void()>(this, [this] { ++disconnected; });
    engine.RunFrames(3);
    // Exactly one error after three frames: the bad address is not tried again on each frame.
    EXPECT_EQ(log.Count(LogLevel::Error, "IEnumNewConnectToServer not a ws:// or wss:// URL"), 1);
    EXPECT_EQ(disconnected, 0) << "no callback when the client cannot even be made";

    uint16_t port = 0;
    {
        // This server exists only to obtain a free port. Once it is gone, nothing listens there
        // and a connection to the port fails.
        WebSocketTestServer gone;
        port = gone.port();
    }
    Settings::Set("backend.uri_main", "ws://127.0.0.1:" + std::to_string(port));
    // The new start picks up the changed address, so the setting is not fixed at the first
    // attempt.
    ws->StartFromController();
    // A connection that was never opened still ends in the disconnected handler, so the handler
    // cannot assume that connected came first.
    ASSERT_TRUE(Frames([&] { return disconnected == 1; }));
    EXPECT_EQ(log.CountContaining("[ws]: error: cannot connect to 127.0.0.1:"), 1);
}

TEST(ServerWebSocketTlsTest, AWssBackendIsTrustedOnlyThroughTheSystemOrTheCaSetting) {
    WebSocketTestServer server(true);
    // The untrusted round runs first. Each round has its own engine and log, so its counts start
    // from nothing.
    for (bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "the test authority trusted" : "the system's authorities only");
        LogCapture log;
        Engine engine;
        Settings::Set("backend.uri_main", server.Url("localhost"));
        if (trusted) Settings::Set("backend.ca_file", (CertificateFolder() / "ca.pem").string());
        ServerWebSocket* ws = ServerWebSocket::inst();
        int connected = 0, disconnected = 0;
        // There is no fixture object here, so the address of a local variable serves as the
        // delegate's owner.
        ws->webSocketConnected += Delegate<void()>(&connected, [&] { ++connected; });
        ws->webSocketDisconnected += Delegate<void()>(&connected, [&] { ++disconnected; });
        // Either outcome ends the wait, so the round in which the handshake is refused does not
        // have to run into a time limit.
        ASSERT_TRUE(WebSocketTesting::WaitUntil([&] {
            engine.RunFrame();
            return connected + disconnected > 0;
        }));
        EXPECT_EQ(connected, trusted ? 1 : 0);
        EXPECT_EQ(log.CountContaining("[ws]: error: TLS handshake with localhost:"), trusted ? 0 : 1);
        // Clearing here keeps the address and the authority file of one round out of whatever runs
        // next.
        Settings::Clear();
    }
}

}  // namespace
