// The match session and message layer on a relay played by the test (loopback): the host's fan-outs, what
// each role does with what it receives, the watchdogs, reconnects, kicks, members, bots and the session
// values of the next battle. The match controller is a recording stand-in; everything else is real.
#include "NetFixture.h"

namespace NetTest {
namespace {

using namespace GamePlay;

// Seats one session in a room through the fixture and checks it from both ends. A test calls
// Connect with a slot, a member list and the host flag. It then either calls a send method and
// reads the addressed messages back with Traffic, or injects input with FromClient, FromHost and
// Deliver and compares the call texts in match->calls. Calls made while joining are read from
// joinCalls instead. Role, slot and phase are static values and the log counts add up, so tests
// that loop over several connections clear the log and close the stream between rounds.
class ClientThingTest : public NetFixture {};

// ---- offline ------------------------------------------------------------------------------------------

TEST_F(ClientThingTest, OfflineNothingIsSentAndTheBackendSessionIsKeptAliveUntilTheResult) {
    // The flag is set before the scene loads, so the session comes up offline: Online is false and
    // myrelay stays null.
    PlayerInfoManager::inst()->singlePlayer = true;
    ASSERT_TRUE(engine.LoadSceneNow(kScene));
    // The sender has to exist before mapLoaded is triggered, because the first keep-alive goes out
    // at once and would otherwise not be counted.
    auto* sender = GameObject::Create("Sender")->AddComponent<RecordingSender>();
    engine.RunFrame();
    session = ClientThing::Instance();
    EventManager::TriggerEvent(EventManagerDataBase::mapLoaded);
    EXPECT_FALSE(ClientThing::Online);
    EXPECT_EQ(sender->keepAlives, 1);  // the first at once
    engine.RunFor(10.1);
    // Two more in 10.1 seconds fits one every five seconds; the extra tenth keeps the check off
    // the exact boundary.
    EXPECT_EQ(sender->keepAlives, 3);
    // Game code may call the send methods without asking whether there is a relay. Offline they
    // must do nothing: no datagram leaves, and the create does not start the wait for an answer,
    // which would end the battle when none came.
    session->ServerSendDeath(1, 2);
    session->ClientSendCreateRobot(0, 0, "UNIT_0", 0);
    EXPECT_EQ(session->myrelay, nullptr);
    EXPECT_FALSE(session->waitReceiveWasStarting);
    EXPECT_FALSE(peer.NextRawDatagram(0));

    EXPECT_TRUE(RequestGameFinish(false));
    // The second request is also answered with true but sends no second finish, so two callers may
    // both report the end. The Disconnect below must not add one either.
    EXPECT_TRUE(RequestGameFinish(true));
    EXPECT_EQ(sender->finishes, 1);
    engine.RunFor(10);
    EXPECT_EQ(sender->keepAlives, 3);  // the result ended the keep-alive
    session->Disconnect();
    EXPECT_EQ(sender->finishes, 1);
}

// ---- the host's fan-outs ----------------------------------------------------------------------------

SpawnInfoStructs ThreeRobots() {
    // A record reads slot, spawn point, robot id, skin, team, nickname: slot 0 here comes out as
    // team 0, skin 1, at 2. The records are set in the order 0, 2, 1, and the newcomer is expected
    // to get them in that same order.
    SpawnInfoStructs records;
    records.Set({0, 2, "UNIT_0", 1, 0, "Alice"});
    records.Set({2, 0, "BOT_1", 3, 0, "Juggernaut"});
    records.Set({1, 3, "BOT_2", 0, 1, "Bob"});
    return records;
}

// One call on the host with everything it may put on the wire. The lists are compared whole, so a
// wrong order, a missing recipient and an extra message all fail the case.
struct FanOut {
    const char* name;
    std::function<void(ClientThing&)> send;
    // Recipient slot and message text, in sending order. Slot 0 is the host itself, which is
    // addressed like the other members.
    std::vector<Sent> expected;
};

TEST_F(ClientThingTest, TheHostAddressesEachMemberInSlotOrderAndSkipsWhomItShould) {
    Connect(0, Room3(), true);
    ASSERT_TRUE(ClientThing::IsServer);
    // Team 1 is left out on purpose, so the game information has to show it as -1. The counts of
    // slot 2 below, 4 kills and 1 death, come back as 4/1 in the robot information.
    Score::Instance()->teamKillingScore = {{0, 3}};
    Score::Instance()->playerKillingScore = {{2, 4}};
    Score::Instance()->playerDeathsScore = {{2, 1}};
    // The remaining countdown travels with a create message while the match has not started: it is
    // the 2 at the end of the expected Create texts.
    countdown->remaining = 2;
    const RobotTransform t{{5, 0, 0}, {}, 0, 0, 0};
    const std::vector<FanOut> cases = {
        {"a newcomer learns every robot, named UNIT only for its own",
         [](ClientThing& s) { s.ServerSendCreateRobot(ThreeRobots(), 1); },
         {{0, "Create 1 team 1 BOT_2 skin 0 at 3 'Bob' 2"},
          {1, "Create 0 team 0 BOT_0 skin 1 at 2 'Alice' 2"},
          {1, "Create 2 team 0 BOT_1 skin 3 at 0 'Juggernaut' 2"},
          {1, "Create 1 team 1 UNIT_2 skin 0 at 3 'Bob' 2"},
          {2, "Create 1 team 1 BOT_2 skin 0 at 3 'Bob' 2"}}},
        {"a first spawn tells its owner where everyone stands",
         [](ClientThing& s) { s.ServerSendSpawnRobot(ThreeRobots(), 1, true); },
         {{0, "Spawn 1 at 3"},
          {1, "Spawn 0 at 2"},
          {1, "Spawn 2 at 0"},
          {1, "Spawn 1 at 3"},
          {2, "Spawn 1 at 3"}}},
        {"a respawn goes to everyone alike",
         [](ClientThing& s) { s.ServerSendSpawnRobot(ThreeRobots(), 1, false); },
         {{0, "Spawn 1 at 3"}, {1, "Spawn 1 at 3"}, {2, "Spawn 1 at 3"}}},
        {"the shooter gets only the damage",
         [](ClientThing& s) { s.ServerSendShotAndDamage(1, 2, 20, 80); },
         {{0, "Shot 1>2 20 hp 80"}, {1, "OnlyDamage 1>2 20 hp 80"}, {2, "Shot 1>2 20 hp 80"}}},
        {"a rocket's damage goes to everyone",
         [](ClientThing& s) { s.ServerSendOnlyDamage(2, 1, 50, -5); },
         {{0, "OnlyDamage 2>1 50 hp -5"}, {1, "OnlyDamage 2>1 50 hp -5"}, {2, "OnlyDamage 2>1 50 hp -5"}}},
        {"movement skips the bot",
         [t](ClientThing& s) { s.ServerSendRobotTransform(t, 2); },
         {{0, "Control 2 (5 0 0) (0 0 0) 0 0 0"}, {1, "Control 2 (5 0 0) (0 0 0) 0 0 0"}}},
        {"hit points and counts skip the bot",
         [](ClientThing& s) { s.ServerSendServerRobotInfo(2, 55); },
         {{0, "ServerRobotInfo 2 hp 55 4/1"}, {1, "ServerRobotInfo 2 hp 55 4/1"}}},
        {"a client's acceleration skips its owner",
         [](ClientThing& s) { s.ServerSendAcceleration(1); },
         {{0, "Acceleration 1"}, {2, "Acceleration 1"}}},
        {"the host's own acceleration skips nobody",
         [](ClientThing& s) { s.ServerSendAcceleration(0); },
         {{0, "Acceleration 0"}, {1, "Acceleration 0"}, {2, "Acceleration 0"}}},
        {"a rocket",
         [](ClientThing& s) { s.ServerSendRocket(1, -1, 90); },
         {{0, "SpawnRocket 1>-1 90"}, {1, "SpawnRocket 1>-1 90"}, {2, "SpawnRocket 1>-1 90"}}},
        {"a death",
         [](ClientThing& s) { s.ServerSendDeath(2, 1); },
         {{0, "Death 2 by 1"}, {1, "Death 2 by 1"}, {2, "Death 2 by 1"}}},
        {"the game information: a team with no score yet is -1",
         [](ClientThing& s) { s.ServerSendGameInfo(99.5f, 2); },
         {{0, "GameInfo 99.5 status 2 team 0:3 team 1:-1"},
          {1, "GameInfo 99.5 status 2 team 0:3 team 1:-1"},
          {2, "GameInfo 99.5 status 2 team 0:3 team 1:-1"}}},
    };
    for (const FanOut& c : cases) {
        SCOPED_TRACE(c.name);
        c.send(*session);
        // Traffic must hand over only what came since its last call, as a case is compared with
        // its own messages alone.
        EXPECT_EQ(Traffic(), c.expected);
    }
    // The log line is written once per fan-out and not per message: the create sent five messages
    // but logged once. The spawn count is 2 because both the first spawn and the respawn ran for
    // slot 1.
    EXPECT_EQ(log.Count("Sent Create Robot for player- 1"), 1);
    EXPECT_EQ(log.Count("Sent Spawn Robot for player- 1"), 2);

    // Once the match runs, a newcomer has no countdown to join.
    GamePlayManager::GameStatus = GameStatusEnum::GameRunning;
    // The countdown object still holds 2 here, so the 0 at the end of the expected text comes from
    // the phase and not from the clock.
    SpawnInfoStructs one;
    one.Set({2, 0, "BOT_1", 3, 0, "Juggernaut"});
    session->ServerSendCreateRobot(one, 2);
    EXPECT_EQ(Traffic()[0], (Sent{0, "Create 2 team 0 BOT_1 skin 3 at 0 'Juggernaut' 0"}));
}

TEST_F(ClientThingTest, TheHostActsOnAClientsRequestsAndAnswersAPingToItsSender) {
    std::vector<Member> room = Room3();
    // Dan takes slot 3, a human who is neither the host nor the sender of the other requests, so a
    // pong sent to the wrong member would show.
    room.push_back({true, 0, 1, "Dan"});
    Connect(0, room, true);
    // The client asks for UNIT_2 but the host builds BOT_2, as UNIT marks the robot a machine
    // drives itself. The request has no nickname and no spawn point: Bob comes from the member
    // list and the point is still none.
    FromClient(1, CreateRequestMessage{1, 1, "UNIT_2", 3});
    FromClient(1, ControlMessage{1, {{7, 0, 0}, {}, 0, 0, 0}});
    FromClient(1, ShotRequestMessage{1, 2, {1, 1, 1}});
    FromClient(1, SpawnRocketMessage{1, 0, 45});
    FromClient(1, AccelerationMessage{1});
    EXPECT_EQ(match->calls, (std::vector<std::string>{"CreateRobot 1 BOT_2 team 1 'Bob' skin 3 at none",
                                                      "SyncRobotTransform 1 7", "SyncShoot 1>2",
                                                      "SyncRocket 1>0 45", "SyncAcceleration 1"}));
    match->calls.clear();

    // The time stamp 4242 goes back unchanged and to slot 3 alone, since only the sender can
    // compare it with its own clock.
    FromClient(3, PingMessage{3, 4242});
    EXPECT_EQ(Traffic(true), (std::vector<Sent>{{3, "Pong t4242"}}));

    // What only the host decides never comes from a client, and a client speaks only for itself.
    FromClient(1, GameInfoMessage{1, 3, 0, 0, 1, 0});
    FromClient(1, SpawnMessage{1, 0});
    FromClient(1, ControlMessage{2, RobotTransform{}});
    EXPECT_TRUE(match->calls.empty());
    // Three messages, three log lines: two are of kinds reserved for the host, and in the third
    // slot 1 tries to move the robot of slot 2. A refused message is logged and not silently
    // swallowed.
    EXPECT_EQ(log.CountContaining("Match message dropped: "), 3);
}

// ---- a client's receive side --------------------------------------------------------------------------

struct GameInfoCase {
    const char* name;
    // The phase the client is in when the message arrives; the same message has different effects
    // depending on it.
    GameStatusEnum phase;
    // Seconds left, match status, then team and score twice. Status 1 is the countdown, 2 the
    // running match and 3 the end, so {100, 2, 0, 3, 1, 5} means running, 100 seconds left, 3 to
    // 5.
    GameInfoMessage message;
    // The exact calls in order. A client that is behind gets StartGameTimer and RunGame before its
    // clock is set, while a countdown message does not touch the match clock at all.
    std::vector<std::string> calls;
};

TEST_F(ClientThingTest, TheHostsGameInformationMovesAClientsPhaseClockAndScore) {
    Connect(1, Room3(), false);
    ASSERT_FALSE(ClientThing::IsServer);
    EXPECT_EQ(ClientThing::LocalPlayerId, 1);
    EXPECT_EQ(ClientThing::LocalPlayerTeamId, 1);
    EXPECT_EQ(ClientThing::opponentTeamId, 0);
    EXPECT_TRUE(ClientThing::isHaveHost);  // slot 0 joined with the flag Host
    const std::vector<GameInfoCase> cases = {
        {"running reaches a waiting client",
         GameStatusEnum::Waiting,
         {100, 2, 0, 3, 1, 5},
         {"StartGameTimer", "RunGame", "SyncGameTimer 100"}},
        {"running reaches a counting client",
         GameStatusEnum::StartGame,
         {100, 2, 0, 3, 1, 5},
         {"StartGameTimer", "RunGame", "SyncGameTimer 100"}},
        {"running reaches a running client",
         GameStatusEnum::GameRunning,
         {80, 2, 0, 3, 1, 5},
         {"SyncGameTimer 80"}},
        {"the countdown reaches a waiting client",
         GameStatusEnum::Waiting,
         {150, 1, 0, 3, 1, 5},
         {"StartGameTimer"}},
        {"the countdown reaches a counting client", GameStatusEnum::StartGame, {150, 1, 0, 3, 1, 5}, {}},
        {"the end", GameStatusEnum::GameRunning, {0, 3, 0, 3, 1, 5}, {"SyncGameTimer 0"}},
    };
    for (const GameInfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Phase and recorded calls are set afresh for each case, so that no case depends on what
        // the one before it left behind.
        GamePlayManager::GameStatus = c.phase;
        match->calls.clear();
        FromHost(Encode(c.message));
        EXPECT_EQ(match->calls, c.calls);
    }
    EXPECT_EQ(Score::Instance()->teamKillingScore, (std::map<int, int>{{0, 3}, {1, 5}}));
    // A team's deaths are the other team's kills: with kills 3 and 5, team 0 gets 5 deaths and
    // team 1 gets 3.
    EXPECT_EQ(Score::Instance()->teamDeathsScore, (std::map<int, int>{{0, 5}, {1, 3}}));
    // A team without a score leaves the score alone.
    FromHost(Encode(GameInfoMessage{50, 2, 0, 9, 1, -1}));
    // The message carried 9 for team 0 and -1 for team 1. One missing score discards both, so the
    // 9 is not taken over.
    EXPECT_EQ(Score::Instance()->teamKillingScore, (std::map<int, int>{{0, 3}, {1, 5}}));
}

TEST_F(ClientThingTest, APongShowsTheRoundTripAndAPingIsAnsweredToTheHost) {
    Connect(1, Room3(), false);
    const int32_t now = ClientThing::Clock().NowMs();
    // A pong carries back the time stamp of the ping. One stamped 250 ms ago gives a round trip of
    // 250 ms, shown in milliseconds but kept in seconds as 0.25.
    FromHost(Encode(PongMessage{now - 250}));
    EXPECT_EQ(session->pingText->text, "Ping: 250ms");
    EXPECT_FLOAT_EQ(session->currentPing, 0.25f);
    // The clock of the next game information is moved on by half of it.
    GamePlayManager::GameStatus = GameStatusEnum::GameRunning;
    FromHost(Encode(GameInfoMessage{100, 2, 0, 0, 1, 0}));
    // The message spent about half a round trip under way, so the time left is 100 - 0.25 / 2 =
    // 99.875.
    EXPECT_EQ(match->calls.back(), "SyncGameTimer 99.875");

    FromHost(Encode(PingMessage{0, 777}));
    // A client addresses the host as 0xFFFF and not by its slot, so its messages need no change
    // when the host does.
    EXPECT_EQ(Traffic(true), (std::vector<Sent>{{0xFFFF, "Pong t777"}}));
    // The ping routine runs every half second once connected.
    engine.RunFor(1.05);
    const std::vector<Sent> pings = Traffic(true);
    // 1.05 seconds covers two half-second steps with a little to spare. Only the start of the text
    // is compared below because the time stamp varies.
    ASSERT_EQ(pings.size(), 2u);
    EXPECT_EQ(pings[0].text.rfind("Ping 1 t", 0), 0u);
}

TEST_F(ClientThingTest, TheHostsCreateConfirmsTheLocalRobotOrSetsWhoDrivesAnother) {
    std::vector<Member> room = Room3();
    room.push_back({false, 0, 0, "Eve"});  // slot 3: left already
    Connect(1, room, false);
    // The fields run slot, team, robot id, skin, spawn point, nickname, countdown; skin and point
    // stand the other way round than in the spawn records. The last value, 1.5, sets this client's
    // countdown.
    FromHost(Encode(CreateMessage{1, 1, "UNIT_2", 0, 3, "Bob", 1.5f}));
    // This flag marks the local robot as confirmed by the host.
    EXPECT_TRUE(session->isReceiveLocalPlayerRobotr);
    EXPECT_FLOAT_EQ(countdown->remaining, 1.5f);
    FromHost(Encode(CreateMessage{2, 0, "BOT_1", 2, 0, "Juggernaut", 0}));
    FromHost(Encode(CreateMessage{0, 0, "BOT_0", 0, 1, "Alice", 0}));
    FromHost(Encode(CreateMessage{3, 0, "BOT_0", 0, 2, "Eve", 0}));
    // The local robot gets no ChangRobotControl call; the others do, right after their create. A
    // bot member and one that has already left are both driven as bots, and only a connected human
    // counts as human.
    EXPECT_EQ(match->calls,
              (std::vector<std::string>{
                  "CreateRobot 1 UNIT_2 team 1 'Bob' skin 0 at 3",
                  "CreateRobot 2 BOT_1 team 0 'Juggernaut' skin 2 at 0", "ChangRobotControl 2 bot",
                  "CreateRobot 0 BOT_0 team 0 'Alice' skin 0 at 1", "ChangRobotControl 0 human",
                  "CreateRobot 3 BOT_0 team 0 'Eve' skin 0 at 2", "ChangRobotControl 3 bot"}));
    EXPECT_EQ(log.Count("Recive create robot for player - 2, spawnId0 robot id - BOT_1"), 1);

    match->calls.clear();
    FromHost(Encode(SpawnMessage{2, 1}));
    FromHost(Encode(ShotMessage{0, 2, 20, 30}));
    FromHost(Encode(OnlyDamageMessage{1, 0, 10, 90}));
    FromHost(Encode(DeathMessage{2, 0}));
    FromHost(Encode(ServerRobotInfoMessage{0, 70, 2, 1}));
    // A shot yields two calls, the shot itself and then its damage, while OnlyDamage yields the
    // damage alone. Six calls therefore come from five messages.
    EXPECT_EQ(match->calls, (std::vector<std::string>{"SpawnRobot 2 true at 1", "SyncShoot 0>2",
                                                      "SyncDamage 0>2 20 hp 30", "SyncDamage 1>0 10 hp 90",
                                                      "RobotDied 2 by 0", "SyncRobotInfo 0 hp 70 2/1"}));
}

TEST_F(ClientThingTest, TheSecondCopyOfASpawnIsDroppedButALaterSpawnIsApplied) {
    Connect(1, Room3(), false);
    FromHost(Encode(SpawnMessage{2, 1}));
    // A repeat counts as a copy only if robot, spawn point and a short time span all agree. The
    // five messages vary one of these at a time, and only the one 0.2 seconds after its twin is
    // dropped.
    engine.RunFor(0.2);
    FromHost(Encode(SpawnMessage{2, 1}));  // the host's second copy
    FromHost(Encode(SpawnMessage{0, 1}));  // another robot at the same point
    engine.RunFor(1);
    FromHost(Encode(SpawnMessage{2, 1}));  // a respawn at the same point, later
    FromHost(Encode(SpawnMessage{2, 3}));  // and one elsewhere right after it
    EXPECT_EQ(match->calls, (std::vector<std::string>{"SpawnRobot 2 true at 1", "SpawnRobot 0 true at 1",
                                                      "SpawnRobot 2 true at 1", "SpawnRobot 2 true at 3"}));
}

TEST_F(ClientThingTest, AMessageThatCannotBeTrustedNeverReachesTheBattle) {
    Connect(1, Room3(), false);
    const std::vector<std::vector<uint8_t>> bad = {
        {12, 1, 0, 0, 0},                             // past the catalogue
        {10, 1, 0, 0, 0},                             // a death cut short
        Encode(DeathMessage{3, 0}),                   // slot 3 is not in this room
        Encode(ServerRobotInfoMessage{16, 1, 0, 0}),  // past the slots
    };
    // The four fail at different checks: unknown id, wrong length, a valid slot number with no
    // member in it, and a number beyond the slots. Each must be stopped before the match
    // controller is called.
    for (const std::vector<uint8_t>& bytes : bad) FromHost(bytes);
    EXPECT_TRUE(match->calls.empty());
    EXPECT_EQ(log.Count(LogLevel::Warning, "Match message dropped: unknown id 12 from the host"), 1);
    EXPECT_EQ(log.CountContaining("Match message dropped: "), 4);
}

// ---- the session --------------------------------------------------------------------------------------

TEST_F(ClientThingTest, AKickEndsTheBattleAtOnceWithTheConnectionLostWindow) {
    Connect(1, Room3(), false);
    // Starts as true, so that the false expected below proves the event was really raised and
    // carried false.
    bool ended = true;
    EventManager::StartListening(EventManagerDataBase::EndGame,
                                 EventManager::BoolListener(session, [&](bool v) { ended = v; }));
    GamePlayManager::GameStatus = GameStatusEnum::GameRunning;
    peer.SendDatagram(Rc(ResponseCodes::RC_DISCONNECTED, [](WireWriter& w) {
        w.WriteByte(static_cast<uint8_t>(DisconnectReasons::DC_KICKED));
        w.WriteByte(0);
    }));
    engine.RunFrames(3);
    EXPECT_EQ(log.Count("Kicked from the server. Reason: DC_KICKED"), 1);
    EXPECT_EQ(log.Count("Connection lost"), 1);
    EXPECT_FALSE(ended);
    EXPECT_EQ(GamePlayManager::GameStatus, GameStatusEnum::EndGame);
    auto* window = GameHUD::ModalWindowManager::Instance();
    EXPECT_TRUE(window->IsShows());
    EXPECT_EQ(window->nameText->text, "НЕТ СВЯЗИ С СЕРВЕРОМ");
    EXPECT_EQ(window->buttonText->text, "ЗАКРЫТЬ");
    EXPECT_EQ(window->infoText->text, "ПРОВЕРЬТЕ ПОДКЛЮЧЕНИЕ К ИНТЕРНЕТУ");
    // A kick is final: the session must not try to connect again, unlike after a lost link.
    EXPECT_EQ(session->connect_attempts, 0);
    // The menu is reached through the window's button, not by the kick itself.
    window->OkButton();
    EXPECT_EQ(menus, 1);
}

TEST_F(ClientThingTest, ThreeLostLinksAreReconnectedAndTheFourthEndsTheBattle) {
    Connect(1, Room3(), false);
    // The relay goes silent: every five seconds the link is lost again.
    engine.RunFor(15.5);
    // With a loss every five seconds, 15.5 seconds hold those at 5, 10 and 15. The battle must
    // outlast all three.
    EXPECT_EQ(log.Count("Connection lost. Reconnecting..."), 3);
    EXPECT_FALSE(session->IsConnectionLost());
    EXPECT_TRUE(peer.NextDatagram(0));  // the fresh socket asks to connect again
    engine.RunFor(5.5);
    EXPECT_EQ(log.Count("Connection lost. Giving up."), 1);
    // The counter includes the loss that ended the battle, so it stands at 4 although only three
    // reconnects were made.
    EXPECT_EQ(session->connect_attempts, 4);
    EXPECT_TRUE(session->IsConnectionLost());
    EXPECT_TRUE(GameHUD::ModalWindowManager::Instance()->IsShows());
    // Closing the window must lead to the menu just as its button does in the kick test.
    GameHUD::ModalWindowManager::Instance()->CloseModal();
    EXPECT_EQ(menus, 1);
}

// After a lost link the relay seats the device again: as itself it goes on, taking the host's role if
// the room gave it one meanwhile; as another member (a relay that came back without the room) it cannot.
TEST_F(ClientThingTest, AReconnectAsItselfGoesOnAndTakesUpTheHostsRoleButAsAnotherMemberEndsTheBattle) {
    struct Case {
        // The slot the relay gives on the reconnect. The battle began in slot 1, so 0 means being
        // taken for someone else.
        uint16_t seatedAs;
        bool host;
        bool goesOn;
    } cases[] = {{1, false, true}, {1, true, true}, {0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seated as " << c.seatedAs << (c.host ? ", host" : ""));
        peer.CloseStream();  // the last case's battle
        peer.PendingDatagrams();
        Connect(1, Room3(), false);
        // Long enough for exactly one five-second loss, which the count below confirms before the
        // relay answers again.
        engine.RunFor(5.5);  // the relay goes silent: the link is lost and the client asks again
        ASSERT_EQ(log.Count("Connection lost. Reconnecting..."), 1);
        std::vector<Member> room = Room3();
        // Swapping the flags moves the host's flag from slot 0 to slot 1, so the member list
        // agrees with the role given in the handshake.
        if (c.host) std::swap(room[0].flags, room[1].flags);
        peer.CloseStream();
        Handshake(c.seatedAs, room, c.host);
        // Waits for either outcome, because a session seated in the wrong slot ends instead of
        // staying connected.
        ASSERT_TRUE(
            RunUntil([&] { return session->myrelay->connected() || session->IsConnectionLost(); }, 10));
        engine.RunFrames(2);
        EXPECT_EQ(session->IsConnectionLost(), !c.goesOn);
        // The slot stays 1 even when the relay offered 0: the refused seat must leave neither its
        // slot nor its host role behind.
        EXPECT_EQ(ClientThing::LocalPlayerId, 1);
        EXPECT_EQ(ClientThing::IsServer, c.goesOn && c.host);
        EXPECT_EQ(log.Count("We're the server now."), c.goesOn && c.host ? 1 : 0);
        EXPECT_EQ(log.CountContaining("the battle cannot go on"), c.goesOn ? 0 : 1);
        // The counts above are per case, so lines left in the log would break the next round.
        log.Clear();
    }
}

TEST_F(ClientThingTest, ARelayThatNeverAnswersEndsTheBattleAfterTenSeconds) {
    Load();
    // The two waits bracket the limit: nothing at 9.8 seconds, the end by 10.2.
    engine.RunFor(9.8);
    EXPECT_FALSE(session->IsConnectionLost());
    engine.RunFor(0.4);
    EXPECT_TRUE(session->IsConnectionLost());
    EXPECT_FALSE(ClientThing::isConnected);
}

TEST_F(ClientThingTest, TheLocalCreateGoesTwiceAndAnUnansweredOneEndsTheBattle) {
    Connect(1, Room3(), false);
    session->ClientSendCreateRobot(1, 1, "UNIT_2", 0);
    EXPECT_TRUE(session->waitReceiveWasStarting);
    engine.RunFor(0.15);
    // The two copies are identical and both go to the host within 0.15 seconds, so one lost
    // datagram does not lose the request.
    EXPECT_EQ(Traffic(), (std::vector<Sent>{{0xFFFF, "Create 1 team 1 UNIT_2 skin 0"},
                                            {0xFFFF, "Create 1 team 1 UNIT_2 skin 0"}}));
    // The relay keeps the link alive meanwhile; only the robot does not come.
    for (int i = 0; i < 6 && !session->IsConnectionLost(); ++i) {
        // Without these the silent link would itself be lost after five seconds, and the test
        // could not tell that from the missing robot. The zero connect_attempts below confirms
        // which of the two ended the battle.
        peer.SendDatagram(Rc(ResponseCodes::RC_KEEPALIVE));
        engine.RunFor(1);
    }
    EXPECT_TRUE(session->IsConnectionLost());
    EXPECT_EQ(session->connect_attempts, 0);
}

TEST_F(ClientThingTest, AnAnsweredLocalCreateKeepsTheBattleGoing) {
    Connect(1, Room3(), false);
    session->ClientSendCreateRobot(1, 1, "UNIT_2", 0);
    engine.RunFor(0.5);
    FromHost(Encode(CreateMessage{1, 1, "UNIT_2", 0, 3, "Bob", 0}));
    // Eight more seconds is longer than the unanswered create survives in the test above, so a
    // wait that ignored the answer would show here.
    for (int i = 0; i < 8; ++i) {
        peer.SendDatagram(Rc(ResponseCodes::RC_KEEPALIVE));
        engine.RunFor(1);
    }
    EXPECT_FALSE(session->IsConnectionLost());
}

struct JoinCase {
    uint8_t flags;
    bool haveHost;
};

TEST_F(ClientThingTest, OnlyAMemberFlaggedHostAloneMakesTheHostKnown) {
    // The flags are compared as a whole value, not bit by bit: Host together with PlasmaBoost does
    // not make the host known.
    for (const JoinCase c :
         {JoinCase{Player::Host, true}, JoinCase{Player::Host | Player::PlasmaBoost, false},
          JoinCase{Player::PlasmaBoost, false}, JoinCase{0, false}}) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        Connect(1, {{true, c.flags, 0, "Alice"}, {true, 0, 1, "Bob"}}, false);
        EXPECT_EQ(ClientThing::isHaveHost, c.haveHost);
        EXPECT_EQ(log.Count("Alice Joined"), 1);
        log.Clear();
        peer.CloseStream();
    }
}

TEST_F(ClientThingTest, TheHostCreatesEachRelayBotFromTheTablesAndTheSeventhAsBerserker) {
    std::vector<Member> room = {{true, Player::Host, 0, "Alice"}};
    // Odd slots join team 1 and even ones team 0. All carry the nickname Bot, so the names
    // expected below can only come from the tables.
    for (int i = 1; i <= 7; ++i) room.push_back({true, Player::Bot, static_cast<uint8_t>(i % 2), "Bot"});
    Connect(0, room, true);
    std::vector<std::string> created;
    // The text is cut before the skin, so the check covers slot, robot id, team and name and
    // leaves skin and spawn point open.
    for (const std::string& call : joinCalls)
        if (call.rfind("CreateRobot", 0) == 0) created.push_back(call.substr(0, call.find(" skin")));
    EXPECT_EQ(created,
              (std::vector<std::string>{
                  "CreateRobot 1 BOT_1 team 1 'Berserker'", "CreateRobot 2 BOT_2 team 0 'Juggernaut'",
                  "CreateRobot 3 BOT_0 team 1 'Warrior'", "CreateRobot 4 BOT_1 team 0 'Destroyer'",
                  "CreateRobot 5 BOT_3 team 1 'Exterminator'", "CreateRobot 6 BOT_0 team 0 'D.Va'",
                  "CreateRobot 7 BOT_0 team 1 'Berserker'"}));
    EXPECT_EQ(session->botsCount, 7);
    EXPECT_EQ(log.Count("Bot joined"), 7);
}

TEST_F(ClientThingTest, AClientCreatesNoRelayBot) {
    Connect(1, Room3(), false);
    engine.RunFrames(5);
    for (const std::string& call : joinCalls) EXPECT_EQ(call.rfind("CreateRobot", 0), std::string::npos);
    // The room does hold a bot in slot 2, but creating it is the host's task; this client only
    // notes that slot 0 is driven by a human.
    EXPECT_EQ(joinCalls, (std::vector<std::string>{"ChangRobotControl 0 human"}));
    EXPECT_EQ(session->botsCount, 0);
}

TEST_F(ClientThingTest, MembersLeavingHostChangesTransactionsAndTheRelaysEndOfMatch) {
    Connect(1, Room3(), false);
    int hostChanges = 0;
    EventManager::StartListening(EventManagerDataBase::HostChange,
                                 EventManager::NullListener(session, [&] { ++hostChanges; }));
    // The mask has one bit per slot, lowest first: 0b110 keeps slots 1 and 2 and drops slot 0. A
    // member that was there before and is now missing has left.
    auto connection = [&](uint32_t mask) {
        Deliver(Rc(ResponseCodes::RC_PLAYER_CONNECTION,
                   [&](WireWriter& w) { w.WriteInt(static_cast<int32_t>(mask)); }));
    };
    connection(0b110);  // the host left
    EXPECT_EQ(match->calls, (std::vector<std::string>{"ChangRobotControl 0 bot"}));
    EXPECT_EQ(log.Count("Alice Exited"), 1);
    auto hostInfo = [&](uint16_t id) {
        Deliver(Rc(ResponseCodes::RC_HOST_INFO, [&](WireWriter& w) {
            w.WriteShort(id);
            w.WriteInt(0);
            w.WriteByte(0);
        }));
    };
    // The second number is the buyer's slot, so 1 is reported as Bob. The name is written at the
    // fixed width of the item field.
    auto transaction = [&](const char* item) {
        Deliver(Rc(ResponseCodes::RC_TRANSACTION, [&](WireWriter& w) {
            w.WriteShort(0);
            w.WriteShort(1);
            w.WriteString(item, RelayWire::ItemNameSize);
        }));
    };
    transaction("resurrect");  // a client does nothing with it
    EXPECT_EQ(log.CountContaining("paid for instant respawn"), 0);
    hostInfo(1);
    EXPECT_TRUE(ClientThing::IsServer);
    EXPECT_EQ(log.Count("We're the server now."), 1);
    hostInfo(1);
    EXPECT_EQ(log.Count("Host changed, but it doesn't affect us."), 1);
    // The event is raised for both messages, even the second, which changes nothing for this
    // client.
    EXPECT_EQ(hostChanges, 2);
    // The same transaction was ignored before the host change and takes effect now, so the role is
    // looked up when it arrives.
    transaction("resurrect");
    EXPECT_EQ(log.Count("Bob paid for instant respawn."), 1);
    transaction("shield");
    EXPECT_EQ(log.Count("Unknown item: shield"), 1);

    Deliver(Rc(ResponseCodes::RC_GAME_FINISHED, [](WireWriter& w) {
        w.WriteByte(1);
        w.WriteInt(4);
        w.WriteInt(2);
    }));
    EXPECT_EQ(log.Count("We won."), 1);
    EXPECT_EQ(log.Count("4 frags, 2 deaths."), 1);
    // After the relay's end of match a disconnect changes nothing.
    Deliver(Rc(ResponseCodes::RC_DISCONNECTED, [](WireWriter& w) {
        w.WriteByte(3);
        w.WriteByte(0);
    }));
    EXPECT_FALSE(session->IsConnectionLost());
}

TEST_F(ClientThingTest, TheHostsScoreGoesToTheRelayForEveryConnectedHuman) {
    std::vector<Member> room = Room3();
    room.push_back({true, 0, 1, "Dan"});  // no score entry
    Connect(0, room, true);
    Score* score = Score::Instance();
    score->playerKillingScore = {{0, 5}, {1, 2}, {2, 9}};
    score->playerDeathsScore = {{0, 1}, {1, 4}, {2, 3}};
    session->SendScore(0);
    EXPECT_EQ(log.Count("Sent score - 0 , kills - 5"), 1);
    EXPECT_EQ(log.Count("Sent score - 1 , kills - 2"), 1);
    // Dan has no score entry. He is logged and passed over, and the report still goes out for the
    // others.
    EXPECT_EQ(log.Count("player == null"), 1);
    EXPECT_EQ(log.Count("Send score! Team - 0 won"), 1);
    std::optional<CrMessage> finished;
    // Other frames may come first, so up to ten are read until the finish turns up.
    for (int i = 0; i < 10 && !(finished && finished->method() == MethodCodes::CR_GAME_FINISHED); ++i)
        finished = peer.NextFrame(200);
    ASSERT_TRUE(finished);
    ASSERT_EQ(finished->method(), MethodCodes::CR_GAME_FINISHED);
    WireReader r = finished->payload();
    r.ReadInt();
    r.ReadInt();
    EXPECT_EQ(r.ReadByte(), 0);
    std::vector<int> counts;
    // Kills and deaths follow in pairs by slot. The comma operator fixes the order of the two
    // reads, which two function arguments would not.
    for (int i = 0; i < 4; ++i) counts.push_back(r.ReadInt()), counts.push_back(r.ReadInt());
    // Slot 0 has 5/1 and slot 1 has 2/4. The bot in slot 2 is sent as 0/0 despite its 9 kills, and
    // so is Dan; their places stay filled so that the position still tells the slot.
    EXPECT_EQ(counts, (std::vector<int>{5, 1, 2, 4, 0, 0, 0, 0}));  // the bot is not reported
}

TEST_F(ClientThingTest, TheNextBattleStartsWithTheSessionValuesReset) {
    Connect(0, Room3(), true);
    EXPECT_TRUE(ClientThing::IsServer);
    EXPECT_TRUE(ClientThing::isHaveHost);
    // The first battle is left connected and as host, and the next one loads offline, so nothing
    // in it would overwrite values left over from the first.
    PlayerInfoManager::inst()->singlePlayer = true;
    ASSERT_TRUE(engine.LoadSceneNow(kScene));
    // These are checked before any frame has run: the reset has to be part of loading the scene,
    // or early code of the new battle would still see itself as host.
    EXPECT_FALSE(ClientThing::IsServer);
    EXPECT_FALSE(ClientThing::isConnected);
    EXPECT_FALSE(ClientThing::isHaveHost);
    EXPECT_EQ(ClientThing::LocalPlayerId, 0);
    EXPECT_EQ(log.Count("Disconnect"), 1);
    engine.RunFrame();
    EXPECT_FALSE(ClientThing::Online);
    EXPECT_EQ(ClientThing::Instance()->myrelay, nullptr);
}

}  // namespace
}  // namespace NetTest
