// The match controller on the real battle screen: phases and clock, the spawn order, spawning and the
// protected driving period, respawns, deaths, and the host's verdicts applied on a client.
#include "BattleFixture.h"

#include "battle/hud/MatchStartTimerManager.h"
#include "battle/match/GamePlayConstants.h"
#include "battle/match/SpawnPointsManager.h"
#include "battle/player/PlayerController.h"

#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualInput.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace BattleTest {
namespace {

// Adds nothing of its own; the parameterised end-of-match tests and the client tests build on it.
class GamePlayManagerTest : public BattleFixture {};

// Stands in for the robot state sync of online battles: applies a verdict on damage as that component
// does (the robot's damage, without vibration) and records the rest.
class RecordingSync : public Component, public ISyncControlServer {
public:
    int playerId = -1;
    std::vector<std::string> calls;

    void SetPlayerId(int id) override { playerId = id; }
    void SyncTransform(const RobotTransform&) override { calls.push_back("transform"); }
    void SyncShot(RobotBehaviour*) override { calls.push_back("shot"); }
    // Leaves no entry in calls, because its effect can be read from the robot's hit points and
    // life.
    void SyncGetDamage(float damage, RobotBehaviour* attacker) override {
        GetComponent<RobotBehaviour>()->GetDamage(damage, attacker, false);
    }
    // A rocket without a target is written differently, so that a test can tell a null target from
    // a real one.
    void SyncRocket(float, RobotBehaviour* target) override {
        calls.push_back(target ? "rocket" : "rocket none");
    }
    void SyncAcceleration() override { calls.push_back("acceleration"); }
    // The hit points are cut to a whole number, so 80.0 is written as hp 80.
    void SyncRobotInfo(float currentHp) override { calls.push_back("hp " + std::to_string(int(currentHp))); }
    void ChangRobotControl(bool isBot) override { calls.push_back(isBot ? "bot" : "human"); }
};

TEST_F(GamePlayManagerTest, PhasesRunFromTheCountdownToTheEndOfTheClockOnTheProfilesBattlefield) {
    // Loads the screen directly and runs no frame yet, so the listeners below are in place before
    // the first events are raised.
    ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
    int mapLoaded = 0, createGame = 0, startGame = 0, endGame = 0;
    // Both flags start as the opposite of what is expected, so a payload that never arrives fails
    // the checks.
    bool online = true, endPayload = false;
    EventManager::StartListening(EventManagerDataBase::mapLoaded,
                                 EventManager::NullListener(this, [&] { ++mapLoaded; }));
    EventManager::StartListening(EventManagerDataBase::b_CreateGame,
                                 EventManager::BoolListener(this, [&](bool v) {
                                     ++createGame;
                                     online = v;
                                 }));
    EventManager::StartListening(EventManagerDataBase::StartGame,
                                 EventManager::NullListener(this, [&] { ++startGame; }));
    EventManager::StartListening(EventManagerDataBase::EndGame, EventManager::BoolListener(this, [&](bool v) {
                                     ++endGame;
                                     endPayload = v;
                                 }));
    engine.RunFrames(1);
    EXPECT_EQ(GamePlayManager::GameStatus, GameStatusEnum::Waiting);
    // The session finds the match controller's two faces.
    ASSERT_NE(ClientThing::Instance(), nullptr);
    // The session holds interface pointers. The casts turn the controller into the matching
    // interface address before comparing, as the bases of one object can lie at different
    // addresses.
    EXPECT_EQ(ClientThing::Instance()->gamePlayManager,
              static_cast<IRobotServerControl*>(GamePlayManager::Instance()));
    EXPECT_EQ(ClientThing::Instance()->syncGamePlay,
              static_cast<ISyncGamePlay*>(GamePlayManager::Instance()));
    EXPECT_FALSE(ClientThing::Online);
    EXPECT_FALSE(ClientThing::Instance()->IsReadyToSend());

    RunUntil([&] { return mapLoaded > 0; }, 2);
    ASSERT_EQ(mapLoaded, 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Map0");  // no profile: arena 0
    // The match controller must have taken over the points of the battlefield that was loaded
    // beside the battle screen.
    EXPECT_EQ(GamePlayManager::Instance()->spawnPoints.size(),
              FindObjectOfType<SpawnPointsManager>()->spawnPoints.size());
    ASSERT_NE(GamePlayManager::Instance()->parentAnchor, nullptr);
    EXPECT_EQ(GamePlayManager::Instance()->parentAnchor->gameObject()->tag(), "Anchor");

    RunUntil([&] { return createGame > 0; }, 3);
    ASSERT_EQ(createGame, 1);
    EXPECT_FALSE(online);
    EXPECT_EQ(GamePlayManager::GameStatus, GameStatusEnum::StartGame);
    MatchStartTimerManager* countdown = MatchStartTimerManager::Instance();
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->infoText->text, "МАТЧ НАЧНЁТСЯ ЧЕРЕЗ");
    EXPECT_TRUE(countdown->matchStartTimerManager->activeSelf());

    // The clock stands during the countdown, which shows 3, 2, 1.
    std::vector<std::string> shown{countdown->timerText->text};
    // The condition also records: on each call it adds the countdown's text if it differs from the
    // last one stored. A number shown for many frames therefore appears once in the list.
    RunUntil(
        [&] {
            if (shown.back() != countdown->timerText->text) shown.push_back(countdown->timerText->text);
            return GamePlayManager::GameStatus == GameStatusEnum::GameRunning;
        },
        5);
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(startGame, 1);
    EXPECT_FALSE(countdown->matchStartTimerManager->activeSelf());
    // The full time is still on the clock as the match begins, which shows that the countdown did
    // not use any of it.
    EXPECT_NEAR(GamePlayManager::Instance()->GameTimer, GamePlayConstants::GetGameTime(), 0.05f);

    engine.RunFor(10);
    // 140 s left after 10 s of play, from a full match time of 150 s.
    EXPECT_NEAR(GamePlayManager::Instance()->GameTimer, 140, 0.1f);

    LogCapture log;
    // Sets the clock close to its end instead of playing the match out; the next second runs it
    // past zero.
    GamePlayManager::Instance()->SyncGameTimer(0.5f);
    engine.RunFor(1);
    EXPECT_EQ(GamePlayManager::GameStatus, GameStatusEnum::EndGame);
    EXPECT_EQ(endGame, 1);
    EXPECT_TRUE(endPayload);
    EXPECT_EQ(log.Count("End game!"), 1);
    EXPECT_EQ(GamePlayManager::Instance()->GameTimer, 0);
    // Another second after the end must not raise EndGame again.
    engine.RunFor(1);
    EXPECT_EQ(endGame, 1);
}

TEST_F(GamePlayManagerTest, SixRobotsOnFourSpawnPointsTakeThemInAFixedCycle) {
    StartBattle();
    ASSERT_EQ(match->spawnPoints.size(), 4u);
    ASSERT_TRUE(match->randomSpawnPoints);
    std::vector<int> order = *match->randomSpawnPoints;
    // Sorted, the order must be 0 to 3, which proves that each spawn point occurs exactly once in
    // the cycle.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));

    for (int id = 0; id < 6; ++id) Create(id, id == 0 ? "UNIT_0" : "BOT_" + std::to_string(id % 4), id);
    engine.RunFrames(2);
    for (int id = 0; id < 6; ++id) {
        RobotBehaviour* robot = match->AllRobots[id].get();
        ASSERT_NE(robot, nullptr);
        EXPECT_TRUE(robot->IsAlive()) << id;
        // Robots were created in the order of their ids, so robot 5 takes entry 5 % 4 = 1 of the
        // shuffled order, the same as robot 1.
        const Vector3 expected = match->spawnPoints[order[id % 4]]->position();
        EXPECT_LT(Vector3::Distance(robot->transform()->position(), expected), 0.01f) << id;
        EXPECT_EQ(robot->transform()->parent(), match->parentAnchor) << id;
        EXPECT_EQ(match->GetRobotTeam(id), id);
        EXPECT_EQ(match->GetRobotName(id), "Player " + std::to_string(id));
        EXPECT_FALSE(match->IsFirstSpawn[id]);
    }
    // The fifth and sixth robots stand where the first and second do.
    EXPECT_EQ(match->AllRobots[4]->transform()->position(), match->AllRobots[0]->transform()->position());
    EXPECT_EQ(match->AllRobots[5]->transform()->position(), match->AllRobots[1]->transform()->position());
    // Six spawns on four points leave the cycle at 6 % 4 = 2, the entry the next spawn will take.
    EXPECT_EQ(match->currentSpawnPoint, 2);
    EXPECT_EQ(match->GetPlayerRobot(), match->AllRobots[0].get());
}

TEST_F(GamePlayManagerTest, TheCycleIsShuffledByTheSeed) {
    std::set<std::vector<int>> orders;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        // The seed has to be set before the battle starts, since the shuffle happens on the way to
        // a running battlefield.
        Random::InitState(seed);
        created = false;
        StartBattle();
        ASSERT_TRUE(match->randomSpawnPoints);
        orders.insert(*match->randomSpawnPoints);
    }
    // Four points have 24 possible orders. Asking for three different ones among eight seeds
    // proves shuffling while leaving room for repeats.
    EXPECT_GE(orders.size(), 3u) << "eight seeds, hardly ever the same order of four";
}

TEST_F(GamePlayManagerTest, WithOneSpawnPointEveryRobotSpawnsThere) {
    // Replaces the battlefield by one with a single point, which has to happen before StartBattle
    // loads it.
    RegisterTestField(1);
    StartBattle();
    ASSERT_EQ(*match->randomSpawnPoints, std::vector<int>{0});
    for (int id = 0; id < 3; ++id) Create(id, "BOT_" + std::to_string(id), id);
    engine.RunFrames(2);
    for (int id = 0; id < 3; ++id)
        EXPECT_LT(Vector3::Distance(match->AllRobots[id]->transform()->position(),
                                    match->spawnPoints[0]->position()),
                  0.01f);
}

TEST_F(GamePlayManagerTest, BeforeTheBattlefieldLoadsTheSpawnPointIdIsThePlayerId) {
    // No frame is run after this, so the battlefield is not there and the shuffled order has no
    // value.
    ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
    GamePlayManager* m = GamePlayManager::Instance();
    ASSERT_FALSE(m->randomSpawnPoints);
    std::optional<int> id;
    // The result is null because there is no point to return, but the id is still filled in with
    // the player's own, here 3.
    EXPECT_EQ(m->GetSpawnPoint(id, 3), nullptr);
    EXPECT_EQ(id, 3);
}

TEST_F(GamePlayManagerTest, ARobotOfTheCountdownIsProtectedUntilTheDrivingTimeAfterTheStartHasPassed) {
    StartBattle();
    // Collects the changes of the protected state for all robots, as pairs of player id and on or
    // off.
    std::vector<std::pair<int, bool>> spirit;
    EventManager::StartListening(
        EventManagerDataBase::i_b_SpiritMode,
        EventManager::IntBoolListener(this, [&](int id, bool on) { spirit.emplace_back(id, on); }));
    int spawned = 0;
    EventManager::StartListening(EventManagerDataBase::rb_int_SpawnRobot,
                                 EventManager::RobotListener(this, [&](RobotBehaviour*, int) { ++spawned; }));
    RobotBehaviour* robot = Create(1, "BOT_1", 1);
    engine.RunFrames(1);
    EXPECT_TRUE(robot->IsAlive());
    EXPECT_EQ(spawned, 1);
    EXPECT_TRUE(robot->IsImmortal);
    // While protected the robot is kept off the Unit layer; it returns there when the protection
    // ends.
    EXPECT_EQ(robot->gameObject()->layer(), LayerMask::NameToLayer("Ignore Raycast"));

    RobotBehaviour* attacker = Create(2, "BOT_2", 2);
    // The damage must be dropped completely, so the hit points stay at their maximum.
    robot->GetDamage(50, attacker, false);
    EXPECT_EQ(robot->CurrentHp, robot->GetHUDInfo().maxHp);

    RunToMatchStart();
    engine.RunFrames(1);
    EXPECT_EQ(spirit.front(), std::make_pair(1, true));
    // Counted from the start of the match and not from the spawn, which came earlier, during the
    // countdown. The checks fall 0.1 s before and 0.1 s after the end of the driving time.
    engine.RunFor(GamePlayConstants::GetDrivingTime() - 0.1);
    EXPECT_TRUE(robot->IsImmortal);
    engine.RunFor(0.2);
    EXPECT_FALSE(robot->IsImmortal);
    EXPECT_EQ(robot->gameObject()->layer(), LayerMask::NameToLayer("Unit"));
    // Searched for rather than expected at a fixed place, because the second robot raises events
    // of its own into the same list.
    EXPECT_NE(std::find(spirit.begin(), spirit.end(), std::make_pair(1, false)), spirit.end());
    // The same hit as before now counts. Only a loss is checked, not its size.
    robot->GetDamage(50, attacker, false);
    EXPECT_LT(robot->CurrentHp, robot->GetHUDInfo().maxHp);
}

TEST_F(GamePlayManagerTest, AKilledRobotReappearsThreeSecondsLaterProtectedForTheDrivingTime) {
    StartBattle();
    RobotBehaviour* victim = Create(1, "BOT_1", 1);
    RobotBehaviour* attacker = Create(2, "BOT_2", 2);
    RunPastProtection();

    // Pairs of attacker and dead player: robot 2 killing robot 1 gives (2, 1).
    std::vector<std::pair<int, int>> scores;
    EventManager::StartListening(
        EventManagerDataBase::i_i_AddScore,
        EventManager::TwoIntListener(this, [&](int a, int d) { scores.emplace_back(a, d); }));
    victim->GetDamage(10000, attacker, false);
    ASSERT_FALSE(victim->IsAlive());
    EXPECT_EQ(scores, (std::vector<std::pair<int, int>>{{2, 1}}));
    // Engine time of the death, from which the length of the respawn wait is measured below.
    const double died = Time::timeAsDouble();

    RunUntil([&] { return victim->IsAlive(); }, 5);
    ASSERT_TRUE(victim->IsAlive());
    const double back = Time::timeAsDouble() - died;
    // Allows 0.1 s either way, as the robot can come back only on a frame.
    EXPECT_GT(back, GamePlayConstants::GetRespawnTime() - 0.1);
    EXPECT_LT(back, GamePlayConstants::GetRespawnTime() + 0.1);
    EXPECT_EQ(victim->CurrentHp, victim->GetHUDInfo().maxHp);
    EXPECT_TRUE(victim->IsImmortal);
    // After a respawn the driving time is counted from the moment the robot is back, not from the
    // start of the match.
    engine.RunFor(GamePlayConstants::GetDrivingTime() - 0.1);
    EXPECT_TRUE(victim->IsImmortal);
    engine.RunFor(0.2);
    EXPECT_FALSE(victim->IsImmortal);
}

TEST_F(GamePlayManagerTest, TheLocalRobotsDeathAndRespawnDriveTheRespawnCountdownAndTheShootButton) {
    StartBattle();
    // The player's input, which lets go of a held button when the robot is back.
    GameObject::Create("PlayerController")->AddComponent<PlayerController>();
    // Each change of the local robot's state in order, so that a missing or repeated event shows
    // up as a different list.
    std::vector<bool> enabled;
    EventManager::StartListening(EventManagerDataBase::b_LocalPlayerRobotEnabled,
                                 EventManager::BoolListener(this, [&](bool v) { enabled.push_back(v); }));
    RobotBehaviour* player = Create(ClientThing::LocalPlayerId, "UNIT_0", 0);
    RobotBehaviour* attacker = Create(1, "BOT_1", 1);
    engine.RunFrames(1);
    EXPECT_EQ(enabled, std::vector<bool>{true});
    // Movement stays locked through the countdown.
    EXPECT_TRUE(player->GetComponent<Rigidbody>()->isKinematic());
    RunPastProtection();
    EXPECT_FALSE(player->GetComponent<Rigidbody>()->isKinematic());

    // The button goes down before the death and the test never releases it. If it is up at the
    // end, the game has let go of it.
    VirtualInput::SetButtonDown("Shoot");
    player->GetDamage(10000, attacker, false);
    ASSERT_FALSE(player->IsAlive());
    EXPECT_EQ(enabled, (std::vector<bool>{true, false}));
    MatchStartTimerManager* countdown = MatchStartTimerManager::Instance();
    // One frame lets the countdown put up its respawn text.
    engine.RunFrames(1);
    EXPECT_EQ(countdown->infoText->text, "ВОЗРОЖДЕНИЕ ЧЕРЕЗ");
    EXPECT_TRUE(countdown->matchStartTimerManager->activeSelf());

    RunUntil([&] { return player->IsAlive(); }, 5);
    ASSERT_TRUE(player->IsAlive());
    // The event for being back is raised in time for the frame in which the robot lives again,
    // without a further frame being run.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(countdown->matchStartTimerManager->activeSelf());
    // The release of the button is checked one frame later, once the input controller has had a
    // turn.
    engine.RunFrames(1);
    EXPECT_FALSE(VirtualInput::GetButton("Shoot"));
}

TEST_F(GamePlayManagerTest, ADeathReportedTwiceIsHandledOnce) {
    StartBattle();
    RobotBehaviour* victim = Create(1, "BOT_1", 1);
    RobotBehaviour* attacker = Create(2, "BOT_2", 2);
    RunPastProtection();
    int scores = 0;
    std::vector<std::string> feed;
    EventManager::StartListening(EventManagerDataBase::i_i_AddScore,
                                 EventManager::TwoIntListener(this, [&](int, int) { ++scores; }));
    EventManager::StartListening(
        EventManagerDataBase::si_si_Killing,
        EventManager::TwoStringListener(
            this, [&](const std::string& a, int at, const std::string& d, int dt) {
                // Writes name and team of the attacker, then of the dead robot, so a swap of the
                // two sides would be seen.
                feed.push_back(a + "/" + std::to_string(at) + " " + d + "/" + std::to_string(dt));
            }));

    LogCapture log;
    match->RobotDied(1, 2);
    // The repeat gets as far as its log line, hence two Died entries, but then stops with the
    // warning: no second score and no second line in the feed.
    match->RobotDied(1, 2);
    EXPECT_FALSE(victim->IsAlive());
    EXPECT_TRUE(attacker->IsAlive());
    EXPECT_EQ(scores, 1);
    EXPECT_EQ(feed, std::vector<std::string>{"Player 2/2 Player 1/1"});
    EXPECT_EQ(log.Count(LogLevel::Warning, "Robot Already dead"), 1);
    EXPECT_EQ(log.Count("Died"), 2);
    EXPECT_EQ(log.Count(LogLevel::Warning, "RobotDied - !syncControlsServer.ContainsKey(playerId)"), 0);
    // Player 9 does not exist, so this call fails at the lookup of the attacker and gives the
    // other warning.
    match->RobotDied(1, 9);
    EXPECT_EQ(log.Count(LogLevel::Warning, "RobotDied - !syncControlsServer.ContainsKey(playerId)"), 1);
}

TEST_F(GamePlayManagerTest, ASecondRobotForThePlayerIsRefused) {
    StartBattle();
    RobotBehaviour* first = Create(1, "BOT_1", 1);
    LogCapture log;
    // The new call differs in robot, team and name, so the checks below would notice if it had
    // overwritten any of the first robot's data.
    EXPECT_EQ(match->CreateRobot(1, "BOT_2", 3, "Other", 0), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Current player already exists!"), 1);
    EXPECT_EQ(match->AllRobots[1].get(), first);
    EXPECT_EQ(match->GetRobotName(1), "Player 1");
    EXPECT_EQ(match->GetRobotTeam(1), 1);
}

// The parameter: whether the match ends within the spawn routine's delay, or right at the death.
class RespawnAcrossTheEndTest : public GamePlayManagerTest, public ::testing::WithParamInterface<bool> {};

// The match ends at a moment of the respawn wait: before the spawn is asked for, or within its last second
// (the spawn routine's delay). Either way the robot stays down and its movement locked.
TEST_P(RespawnAcrossTheEndTest, AfterTheEndNoRobotSpawnsAgainNorMoves) {
    StartBattle();
    RobotBehaviour* victim = Create(ClientThing::LocalPlayerId, "UNIT_0", 0);
    RobotBehaviour* attacker = Create(1, "BOT_2", 1);
    RunPastProtection();
    auto* body = victim->GetComponent<Rigidbody>();
    ASSERT_FALSE(body->isKinematic());
    victim->GetDamage(10000, attacker, false);
    // Half a second before the respawn is due, the spawn has already been asked for and is waiting
    // out its delay. Without this wait the match ends right at the death, before any request.
    if (GetParam()) engine.RunFor(GamePlayConstants::GetRespawnTime() - 0.5);
    // A clock set to zero ends the match on a following frame.
    match->SyncGameTimer(0);
    // Longer than what is left of the respawn wait in either case, so a spawn that was still
    // pending would have happened by the check.
    engine.RunFor(5);
    EXPECT_EQ(GamePlayManager::GameStatus, GameStatusEnum::EndGame);
    EXPECT_FALSE(victim->IsAlive());
    // A kinematic body is not moved by forces or velocity, which is how the robot's movement is
    // locked.
    EXPECT_TRUE(body->isKinematic());
}

INSTANTIATE_TEST_SUITE_P(EndMoments, RespawnAcrossTheEndTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InTheSpawnDelay" : "AtTheDeath"; });

TEST_F(GamePlayManagerTest, AfterTheEndTheHostIgnoresDeathsWhileASinglePlayerMatchStillHandlesThem) {
    StartBattle();
    RobotBehaviour* victim = Create(1, "BOT_1", 1);
    RobotBehaviour* attacker = Create(2, "BOT_2", 2);
    RunPastProtection();
    match->SyncGameTimer(0);
    engine.RunFrames(2);
    ASSERT_EQ(GamePlayManager::GameStatus, GameStatusEnum::EndGame);

    // The session flags are static and are switched by hand around the call; no connection is
    // involved.
    ClientThing::Online = true;
    ClientThing::IsServer = true;
    match->RobotDied(victim, attacker);
    EXPECT_TRUE(victim->IsAlive());
    // Back to single player, the very same call now kills the robot, so the role alone made the
    // difference.
    ClientThing::Online = false;
    ClientThing::IsServer = false;
    match->RobotDied(victim, attacker);
    EXPECT_FALSE(victim->IsAlive());
}

TEST_F(GamePlayManagerTest, OnlineTheHostStartsTheCountdownOnceConnectedAndAClientWaitsForTheHost) {
    ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
    engine.RunFrames(1);
    GamePlayManager* m = GamePlayManager::Instance();
    ClientThing::Online = true;
    ClientThing::IsServer = true;
    m->StartGame(true);
    // Time passes without a connection, and the host has to remain in the waiting phase.
    engine.RunFor(0.3);
    EXPECT_EQ(GamePlayManager::GameStatus, GameStatusEnum::Waiting);
    // Once connected, two frames are enough for the waiting host to begin the countdown with a
    // full clock.
    ClientThing::isConnected = true;
    engine.RunFrames(2);
    EXPECT_EQ(GamePlayManager::GameStatus, GameStatusEnum::StartGame);
    EXPECT_NEAR(m->GameTimer, GamePlayConstants::GetGameTime(), 1e-4f);

    // A client's countdown has no callback: the match runs when the host reports it.
    ClientThing::IsServer = false;
    m->StartGameTimer();
    engine.RunFor(GamePlayConstants::GetPreparationTime() + 0.5);
    EXPECT_EQ(GamePlayManager::GameStatus, GameStatusEnum::StartGame);
    m->RunGame();
    EXPECT_EQ(GamePlayManager::GameStatus, GameStatusEnum::GameRunning);
    // Static flags outlive the test, so the online state is taken back here.
    ClientThing::Online = false;
}

TEST_F(GamePlayManagerTest, TheHostKeepsEachRobotsRecordAndTheSpawnPointOfItsLatestSpawn) {
    StartBattle();
    // Set after the battle has started but before the robots are made, so that their creation
    // already runs in the host's role.
    ClientThing::Online = true;
    ClientThing::IsServer = true;
    RobotBehaviour* victim = Create(1, "BOT_1", 1);
    RobotBehaviour* attacker = Create(2, "BOT_2", 2);
    ASSERT_EQ(match->spawnInfoStructs.size(), 2u);
    const SpawnPlayerInfoStruct* record = match->spawnInfoStructs.Find(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->robotId, "BOT_1");
    EXPECT_EQ(record->teamId, 1);
    EXPECT_EQ(record->playerName, "Player 1");
    // The first robot takes the first entry of the shuffled order. The record holds the point's
    // number, not the position in the order.
    EXPECT_EQ(record->spawnPointId, (*match->randomSpawnPoints)[0]);
    // Records are kept in the order of creation, so the second one belongs to player 2.
    EXPECT_EQ(match->spawnInfoStructs.records()[1].playerId, 2);

    RunPastProtection();
    victim->GetDamage(10000, attacker, false);
    RunUntil([&] { return victim->IsAlive(); }, 5);
    ASSERT_TRUE(victim->IsAlive());
    const int respawnPoint = match->spawnInfoStructs.Find(1)->spawnPointId;
    // The two first spawns used entries 0 and 1, so the respawn takes entry 2, and the record must
    // have been updated to it.
    EXPECT_EQ(respawnPoint, (*match->randomSpawnPoints)[2]);
    EXPECT_LT(
        Vector3::Distance(victim->transform()->position(), match->spawnPoints[respawnPoint]->position()),
        0.01f);
    ClientThing::Online = false;
    ClientThing::IsServer = false;
}

// Client role: the host's verdicts arrive through the match controller.
class ClientRoleTest : public GamePlayManagerTest {
protected:
    // Builds the battle in single player and becomes a client only at the end, because a client
    // would not spawn robots by itself. Each robot gets a recording component, entered in the map
    // through which the host's messages find their robot.
    void SetUp() override {
        GamePlayManagerTest::SetUp();
        StartBattle();
        target = Create(1, "BOT_1", 1);
        attacker = Create(2, "BOT_2", 2);
        RunPastProtection();
        for (RobotBehaviour* r : {target, attacker}) {
            auto* sync = r->gameObject()->AddComponent<RecordingSync>();
            sync->SetPlayerId(r->playerId);
            match->syncControlsServer[r->playerId] = sync;
        }
        ClientThing::Online = true;
        ClientThing::IsServer = false;
    }
    // The flag is static and would carry the online role into the next test.
    void TearDown() override { ClientThing::Online = false; }

    RobotBehaviour* target = nullptr;
    RobotBehaviour* attacker = nullptr;
};

TEST_F(ClientRoleTest, SyncDamageLeavesTheTargetAtTheHostsFigureAndKillsOnlyBelowZero) {
    // Arguments are attacker, target, damage and the host's hit points. The target is set to the
    // host's figure and then takes the damage: 100 - 6.4 = 93.6.
    match->SyncDamage(2, 1, 6.4f, 100);
    EXPECT_FLOAT_EQ(target->CurrentHp, 100 - 6.4f);

    // With a host's figure of exactly 0 the robot ends at -6.4 and still lives: falling below zero
    // through the damage is not what kills it.
    match->SyncDamage(2, 1, 6.4f, 0);
    EXPECT_FLOAT_EQ(target->CurrentHp, -6.4f);
    EXPECT_TRUE(target->IsAlive());  // the death comes with the host's death message

    // Here the host's own figure is below zero, and this is the case in which the message kills
    // the target.
    match->SyncDamage(2, 1, 6.4f, -0.5f);
    EXPECT_FALSE(target->IsAlive());
}

TEST_F(ClientRoleTest, AClientSpawnsRobotsOnlyWhenTheHostSaysSo) {
    match->RobotDied(1, 2);
    ASSERT_FALSE(target->IsAlive());
    // The flag says that the request does not come from the host, so it has to be ignored. The 1.5
    // s are longer than the spawn delay of about a second.
    match->SpawnRobot(1, false, std::nullopt);
    engine.RunFor(1.5);
    EXPECT_FALSE(target->IsAlive());
    // The same request in the host's name works, and the robot appears at the point the host named
    // instead of the next one in the cycle.
    match->SpawnRobot(1, true, 3);
    engine.RunFor(1.1);
    EXPECT_TRUE(target->IsAlive());
    EXPECT_LT(Vector3::Distance(target->transform()->position(), match->spawnPoints[3]->position()), 0.01f);
}

TEST_F(ClientRoleTest, AClientKeepsTheRecordOfEveryRobotItIsToldOfForWhenItHosts) {
    // The four numbers 5, 1, 2 and 4 all differ, so a record with two fields exchanged cannot
    // pass.
    match->CreateRobot(5, "BOT_3", 1, "Dora", 2, 4);
    const SpawnPlayerInfoStruct* record = match->spawnInfoStructs.Find(5);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->spawnPointId, 4);
    EXPECT_EQ(record->robotId, "BOT_3");
    EXPECT_EQ(record->skinId, 2);
    EXPECT_EQ(record->teamId, 1);
    EXPECT_EQ(record->playerName, "Dora");
}

TEST_F(ClientRoleTest, MessagesForUnknownPlayersAreDroppedWithTheOperationsWarning) {
    LogCapture log;
    match->SyncRobotTransform(7, {});
    match->SyncShoot(7, 1);
    // Damage is sent twice, once with an unknown target and once with an unknown attacker. Either
    // one is enough to drop it, so the table below expects two warnings.
    match->SyncDamage(2, 7, 1, 1);
    match->SyncDamage(7, 1, 1, 1);
    match->SyncRocket(7, 0, -1);
    match->SyncAcceleration(7);
    match->SyncRobotInfo(7, 1, 0, 0);
    match->ChangRobotControl(7, true);
    match->RobotDied(7, 1);
    // Texts are compared as logged, including the blank at the start of the damage entry.
    const std::vector<std::pair<std::string, int>> expected{
        {"SyncRobotTransform - !syncControlsServer.ContainsKey(playerId)", 1},
        {"SyncShoot - !syncControlsServer.ContainsKey(playerId)", 1},
        {" SyncDamage - !syncControlsServer.ContainsKey(playerId)", 2},
        {"SyncRocket - !syncControlsServer.ContainsKey(playerId)", 1},
        {"SyncAcceleration - !syncControlsServer.ContainsKey(playerId)", 1},
        {"SyncRobotInfo - !syncControlsServer.ContainsKey(playerId)", 1},
        {"ChangRobotControl - !syncControlsServer.ContainsKey(playerId)", 1},
        {"RobotDied - !syncControlsServer.ContainsKey(playerId)", 1},
    };
    for (auto& [text, count] : expected) EXPECT_EQ(log.Count(LogLevel::Warning, text), count) << text;
    // Robot 1 was named as attacker or target beside the unknown player, and must have come
    // through unharmed.
    EXPECT_TRUE(target->IsAlive());
}

TEST_F(ClientRoleTest, VerdictsForKnownPlayersReachTheirSyncComponent) {
    LogCapture log;
    match->SyncRobotTransform(2, {});
    match->SyncShoot(2, 1);
    // Adds neither a call nor a null target: the expected list holds a single shot.
    match->SyncShoot(2, 9);  // an unknown target: ignored
    // The target -1 stands for none and reaches the component as a null robot, unlike the unknown
    // target of a shot, which drops the message.
    match->SyncRocket(2, 90, -1);
    match->SyncRocket(2, 90, 1);
    match->SyncAcceleration(2);
    match->SyncRobotInfo(2, 80, 1, 0);
    match->ChangRobotControl(2, true);
    // The list is compared as a whole, so a message that is lost, doubled or out of order fails
    // the test.
    EXPECT_EQ(attacker->GetComponent<RecordingSync>()->calls,
              (std::vector<std::string>{"transform", "shot", "rocket none", "rocket", "acceleration", "hp 80",
                                        "bot"}));
    EXPECT_EQ(log.Count("Robot is bot - True"), 1);
}

}  // namespace
}  // namespace BattleTest
