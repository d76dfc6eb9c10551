// The score and the results: counting kills and deaths on the real battle screen, the ranking, the gears
// and the boost count-up of the single-player panel, the online outcomes, the score interface and its
// clock, and the single-player result report.
#include "BattleFixture.h"

#include "battle/score/MatchScoreInterface.h"
#include "battle/score/MultyplayerScorePanel.h"
#include "battle/score/RequestGameFinish.h"
#include "battle/score/Score.h"
#include "battle/score/ScoreHUD.h"
#include "battle/score/SingleScorePanel.h"
#include "battle/score/TimeConversion.h"
#include "profile/PlayerInfoManager.h"

#include "platform/render/Animator.h"
#include "platform/ui/Text.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace BattleTest {
namespace {

// Records what would go to the backend and answers at once.
class RecordingSender : public IGameFinishSender {
public:
    std::vector<GameFinishRequest> sent;
    // The reply arrives inside the call, before it returns, so a test can check the logged answer
    // without running a frame.
    bool SendGameFinish(const GameFinishRequest& request,
                        std::function<void(const std::string&)> onReply) override {
        sent.push_back(request);
        onReply("true");
        return true;
    }
};

// These statics outlive the engine and the fixture. Both fixtures call this before and after a
// test, so that an online or server flag set by one test does not leak into the next.
void ResetSession() {
    ClientThing::LocalPlayerId = 0;
    ClientThing::LocalPlayerTeamId = 0;
    ClientThing::opponentTeamId = 1;
    ClientThing::Online = false;
    ClientThing::IsServer = false;
    ClientThing::isConnected = false;
    GamePlayManager::GameStatus = GameStatusEnum::Waiting;
}

// ---- the clock ---------------------------------------------------------------------------------------

TEST(TimeConversionTest, MinutesAndWholeSecondsInTwoDigitsEach) {
    // Seconds are cut off, not rounded: 149.7 becomes 149, which is 2 minutes and 29 seconds. A
    // timer slightly below zero still reads "00:00", and minutes grow past two digits, so 6000
    // gives "100:00".
    const std::vector<std::pair<float, std::string>> cases = {
        {149.7f, "02:29"}, {150, "02:30"},    {60, "01:00"},      {59.99f, "00:59"}, {0.5f, "00:00"},
        {0, "00:00"},      {-0.02f, "00:00"}, {3599.9f, "59:59"}, {6000, "100:00"},
    };
    for (const auto& [timer, text] : cases) EXPECT_EQ(TimeConversion::Conversion(timer), text) << timer;
}

// ---- the score model on its own: the HUD share, both panels and the report, without a battle ----------

class ScorePanelsTest : public ::testing::Test {
protected:
    // The session is reset before anything is built, and the event manager exists before the HUD
    // that is built after it. The fixed seed makes tie-breaking repeatable, and the frame at the
    // end lets the new objects settle before the test body runs.
    void SetUp() override {
        ResetSession();
        PlayerInfoManager::inst()->plasmaCurrency = 0;
        Random::InitState(3);
        GameObject::Create("EventManager")->AddComponent<EventManager>();
        ScoreHUD::Build();
        score = Score::Instance();
        single = FindObjectOfType<SingleScorePanel>();
        multy = FindObjectOfType<MultyplayerScorePanel>();
        scoreInterface = FindObjectOfType<MatchScoreInterface>();
        report = GameFinishReport::Instance();
        report->sender = &sender;
        engine.RunFrames(1);
    }
    void TearDown() override { ResetSession(); }

    // Registers players with their counts; no match controller, so no team is known.
    void SetScores(const std::map<int, std::pair<int, int>>& counts) {
        // The map is walked in ascending id, so registration order is id order and the local
        // player, id 0, comes first. Ids are appended directly, without the duplicate check of the
        // registration event; a test that calls this again has to clear the list first.
        for (const auto& [id, kd] : counts) {
            score->allPlayersId.push_back(id);
            score->UpdatePlayerScore(id, kd.first, kd.second);
        }
    }
    static std::vector<int> Positions(const std::vector<ScoreRow>& rows) {
        std::vector<int> p;
        for (const ScoreRow& r : rows) p.push_back(r.position);
        return p;
    }

    RecordingSender sender;  // outlives the engine: the report may send while the engine tears down
    Engine engine;
    // These pointers do not own anything. The objects belong to the engine's scene and go with it.
    Score* score = nullptr;
    SingleScorePanel* single = nullptr;
    MultyplayerScorePanel* multy = nullptr;
    MatchScoreInterface* scoreInterface = nullptr;
    GameFinishReport* report = nullptr;
};

TEST_F(ScorePanelsTest, ASecondScoreGivesUpItsObject) {
    GameObject::Create("Score2")->AddComponent<Score>();
    engine.RunFrames(1);
    EXPECT_EQ(Score::Instance(), score);
    EXPECT_EQ(GameObject::Find("Score2"), nullptr);
    // The surviving score must still be listening, and exactly once: a second listener would show
    // up as a second entry or an error.
    EventManager::TriggerEvent(EventManagerDataBase::i_b_UpdatePlayerArray, 4, true);
    EXPECT_EQ(score->allPlayersId, std::vector<int>{4});
}

// One ranking to check: the counts by player, and the ids expected from best to worst.
struct RankingCase {
    const char* what;
    std::map<int, std::pair<int, int>> counts;  // player id -> (kills, deaths)
    std::vector<int> ranked;
};

TEST_F(ScorePanelsTest, RankingPutsMostKillsFirstThenFewerDeaths) {
    const std::vector<RankingCase> cases = {
        {"kills decide", {{0, {1, 0}}, {1, {4, 9}}, {2, {2, 0}}}, {1, 2, 0}},
        {"a tie on kills goes to fewer deaths", {{0, {3, 2}}, {1, {3, 1}}, {2, {0, 0}}}, {1, 0, 2}},
        {"registration order does not matter",
         {{0, {0, 5}}, {1, {0, 1}}, {2, {0, 3}}, {3, {1, 9}}},
         {3, 1, 2, 0}},
        {"six players",
         {{0, {2, 2}}, {1, {5, 0}}, {2, {2, 1}}, {3, {0, 4}}, {4, {7, 3}}, {5, {1, 1}}},
         {4, 1, 2, 0, 5, 3}},
    };
    for (const RankingCase& c : cases) {
        std::vector<int> ids;
        // The cases have different numbers of players, so the counts of the previous case are
        // removed before the new ones are set.
        score->playerKillingScore.clear();
        score->playerDeathsScore.clear();
        for (const auto& [id, kd] : c.counts) {
            ids.push_back(id);
            score->UpdatePlayerScore(id, kd.first, kd.second);
        }
        // The ids are reordered in place, and the returned counts run parallel to them. With six
        // players, 4 leads with 7 kills and 1 follows with 5; 2 and 0 tie on 2 kills, and 2 goes
        // first with one death against two.
        const std::vector<PlayerScore> ranked = single->SortPlayers(ids);
        EXPECT_EQ(ids, c.ranked) << c.what;
        ASSERT_EQ(ranked.size(), ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(ranked[i].kills, c.counts.at(ids[i]).first) << c.what;
            EXPECT_EQ(ranked[i].deaths, c.counts.at(ids[i]).second) << c.what;
        }
    }
}

TEST_F(ScorePanelsTest, CompleteTiesAreOrderedByTheSeededCoin) {
    std::set<std::vector<int>> orders;
    // Players 0 and 1 are equal in kills and deaths, and player 2 is behind both. Enough seeds are
    // tried for the coin to fall both ways.
    for (uint64_t seed = 0; seed < 40; ++seed) {
        score->UpdatePlayerScore(0, 2, 1);
        score->UpdatePlayerScore(1, 2, 1);
        score->UpdatePlayerScore(2, 0, 0);
        Random::InitState(seed);
        std::vector<int> ids = {0, 1, 2};
        single->SortPlayers(ids);
        EXPECT_EQ(ids[2], 2);
        orders.insert(ids);
        // Seeding again with the same number must repeat the order, so the coin draws from the
        // seeded generator and from nothing else.
        Random::InitState(seed);
        std::vector<int> again = {0, 1, 2};
        single->SortPlayers(again);
        EXPECT_EQ(again, ids) << "seed " << seed;
    }
    // With player 2 fixed in last place, two orders remain: 0, 1, 2 and 1, 0, 2. Both have to
    // appear.
    EXPECT_EQ(orders.size(), 2u);
}

// One single-player result: the local player's kills, whether that player comes first, whether
// plasma is held, and the gears expected before any doubling.
struct GearsCase {
    const char* what;
    int localKills;
    bool localFirst;
    bool plasma;
    int earned;
};

// The kill bonus is added for first place too: 4 kills in first give 60 + 5 * 4 = 80, and 3 kills
// in second give 30 + 5 * 3 = 45. Plasma doubles the sum, so 70 counts up to 140.
TEST_F(ScorePanelsTest, SingleGearsAreSixtyForFirstElseThirtyPlusFivePerKillAndPlasmaCountsUpToDouble) {
    const std::vector<GearsCase> cases = {
        {"first, no plasma", 4, true, false, 80},     {"second, no plasma", 3, false, false, 45},
        {"last without a kill", 0, false, false, 30}, {"first with plasma", 2, true, true, 70},
        {"second with plasma", 1, false, true, 35},
    };
    for (const GearsCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerInfoManager::inst()->plasmaCurrency = c.plasma ? 5 : 0;
        // The ids are registered anew for each case, so the old entries must go. The counts need
        // no clearing, because setting a player's score replaces the earlier one.
        score->allPlayersId.clear();
        // The opponent's kills decide the place: none when the local player should win, one more
        // than the local player otherwise. The cases with a local win have kills, so no tie can
        // arise.
        SetScores({{0, {c.localKills, 1}}, {1, {c.localFirst ? 0 : c.localKills + 1, 0}}});
        single->ShowScore();
        ASSERT_TRUE(single->IsShown());
        EXPECT_EQ(single->EarnedGears(), c.earned);
        EXPECT_EQ(single->gears->text, std::to_string(c.earned));
        EXPECT_EQ(single->LocalPosition(), c.localFirst ? 1 : 2);

        // The badge after 1 s, the count-up from 2 s, one gear a frame.
        engine.RunFor(0.9);
        EXPECT_FALSE(single->boost->activeSelf());
        EXPECT_EQ(single->ShownGears(), c.earned);
        // This brings the time to 1.9 s, between the two steps: the badge is already up, but the
        // count has not moved.
        engine.RunFor(1.0);
        EXPECT_EQ(single->boost->activeSelf(), c.plasma);
        EXPECT_EQ(single->ShownGears(), c.earned);
        // One gear a frame needs as many frames as were earned; the 30 extra cover the wait until
        // 2 s and some slack. Without plasma the same frames run to show that the figure stays
        // put.
        engine.RunFrames(c.earned + 30);
        EXPECT_EQ(single->ShownGears(), c.plasma ? 2 * c.earned : c.earned);
        EXPECT_EQ(single->FinalGears(), single->ShownGears());
        EXPECT_EQ(single->gears->text, std::to_string(single->ShownGears()));
        // Hiding the panel makes the IsShown check of the next case prove that ShowScore opened
        // it.
        single->panel->SetActive(false);
    }
}

TEST_F(ScorePanelsTest, SingleRowsAreRankedTheLocalOneWhiteTheOthersRedAndExtraRowsAreMade) {
    // By kills and then deaths the order is 6, 1, 4, 3, 0, 2, 5. Players 4 and 3 tie on two kills
    // and are split by deaths, as are 2 and 5 on none. The local player 0 lands in fifth place.
    SetScores({{0, {1, 2}}, {1, {3, 0}}, {2, {0, 0}}, {3, {2, 2}}, {4, {2, 1}}, {5, {0, 3}}, {6, {5, 5}}});
    single->ShowScore();
    const std::vector<ScoreRow> rows = single->Rows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(Positions(rows), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    std::vector<std::pair<int, int>> kd;
    for (const ScoreRow& r : rows) kd.emplace_back(r.kills, r.deaths);
    EXPECT_EQ(kd, (std::vector<std::pair<int, int>>{{5, 5}, {3, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 0}, {0, 3}}));
    for (size_t i = 0; i < rows.size(); ++i) {
        PlayerScoreBar* bar = single->playersScoreBars[i];
        EXPECT_TRUE(bar->gameObject()->activeSelf());
        EXPECT_EQ(bar->position->text, std::to_string(i + 1));
        EXPECT_EQ(bar->kills->text, std::to_string(rows[i].kills));
        EXPECT_EQ(bar->deaths->text, std::to_string(rows[i].deaths));
        // ShowScore has sorted the list of ids in place, so index i names the player shown in row
        // i.
        const bool local = score->allPlayersId[i] == ClientThing::LocalPlayerId;
        EXPECT_EQ(rows[i].isRedColor, !local);
        EXPECT_EQ(bar->name->color, local ? Color::white() : PlayerScoreBar::kRedColor);
    }
    EXPECT_EQ(single->LocalPosition(), 5);
}

TEST_F(ScorePanelsTest, TheResultGoesToTheBackendOnceWithTheLocalCountsAndTheWin) {
    LogCapture log;
    SetScores({{0, {4, 1}}, {1, {2, 3}}});
    single->ShowScore();
    single->ShowScore();
    // After two showings of the panel, this is a third attempt to report, this time as a player
    // leaving. The first report stands, and its real counts are not replaced by the zeros of a
    // leave.
    RequestGameFinish(true);
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].own_kills, 4);
    EXPECT_EQ(sender.sent[0].own_deaths, 1);
    EXPECT_EQ(sender.sent[0].team_won, 1);
    EXPECT_TRUE(report->isSentScore);
    EXPECT_EQ(log.Count("Kills - 4, deaths - 1, team won - 1"), 1);
    EXPECT_EQ(log.Count("Send score - true"), 1);
}

TEST_F(ScorePanelsTest, LeavingEarlyReportsNothingWonAndASecondPlaceIsNoWin) {
    SetScores({{0, {4, 1}}, {1, {6, 0}}});
    // Before the ranking the list is in registration order, the local player first.
    EXPECT_EQ(MakeGameFinishRequest(score, false).team_won, 1);
    // A win means that the local player heads the list. Sorting puts player 1 with 6 kills in
    // front, so the same counts that gave a win above now give none. The result must therefore be
    // built after the ranking.
    single->SortPlayers(score->allPlayersId);
    const GameFinishRequest second = MakeGameFinishRequest(score, false);
    EXPECT_EQ(second.own_kills, 4);
    EXPECT_EQ(second.team_won, 0);

    LogCapture log;
    // Passing true reports a leave: kills, deaths and the win all go out as zero, although the
    // score holds 4 kills and 1 death.
    RequestGameFinish(true);
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].own_kills, 0);
    EXPECT_EQ(sender.sent[0].own_deaths, 0);
    EXPECT_EQ(sender.sent[0].team_won, 0);
    EXPECT_EQ(log.Count("Kills - 0, deaths - 0, team won - 0"), 1);
}

TEST_F(ScorePanelsTest, WithoutABackendConnectionTheReportIsLoggedAndNotSent) {
    report->sender = nullptr;
    LogCapture log;
    SetScores({{0, {1, 1}}});
    single->ShowScore();
    // With no sender the report still counts as done and keeps its request, so the result can be
    // read and is not reported a second time. No reply is logged, since nobody answered.
    EXPECT_TRUE(report->isSentScore);
    ASSERT_TRUE(report->sentRequest.has_value());
    EXPECT_EQ(report->sentRequest->own_kills, 1);
    EXPECT_EQ(log.Count("Kills - 1, deaths - 1, team won - 1"), 1);
    EXPECT_EQ(log.Count("game.finish not sent: no backend connection"), 1);
    EXPECT_EQ(log.CountContaining("Send score - "), 0);
}

TEST_F(ScorePanelsTest, ABattleGoneBeforeItsResultReportsTheLeaveOnceAndOnlyOffline) {
    SetScores({{0, {3, 0}}});
    // Destroying the report before a result was given makes it send the leave itself, with zero
    // counts despite the 3 kills on the score.
    Object::Destroy(report->gameObject());
    engine.RunFrames(1);
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].own_kills, 0);
    EXPECT_EQ(sender.sent[0].team_won, 0);
    EXPECT_EQ(GameFinishReport::Instance(), nullptr);
    // No report exists any more, so the request has nowhere to go and nothing more is sent.
    RequestGameFinish(false);
    EXPECT_EQ(sender.sent.size(), 1u);

    // Reported already, or online: going away sends nothing.
    for (bool online : {false, true}) {
        auto* next = GameObject::Create("GameFinishReport")->AddComponent<GameFinishReport>();
        next->sender = &sender;
        ClientThing::Online = online;
        // In the offline pass this sends the real result with 3 kills, and the destruction that
        // follows adds nothing. The online pass sends nothing at all, so the total rises from one
        // to two.
        if (!online) RequestGameFinish(false);
        Object::Destroy(next->gameObject());
        engine.RunFrames(1);
    }
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(sender.sent[1].own_kills, 3);
}

// One online result: the team scores and the local player's counts going in, and the outcome,
// message, winning team, rating and gears expected from them. A draw has -1 as its winning team.
struct OutcomeCase {
    const char* what;
    int localTeam;
    std::vector<std::pair<int, int>> teamScores;  // (team, kills); deaths follow from the other team
    int localKills, localDeaths;
    ScoreId scoreId;
    const char* text;
    int teamWon;
    int raiting;
    int gears;
};

// The expected ratings follow 10 per kill minus 5 per death, plus 100 for a win or minus 30 for a
// defeat: 3 kills and 2 deaths in a win give 30 - 10 + 100 = 120. Gears are 100, 75 or 50 for a
// win, draw or defeat, plus 10 per kill, so the same win earns 130.
TEST_F(ScorePanelsTest, OnlineOutcomesRatingAndGears) {
    const std::vector<OutcomeCase> cases = {
        {"0:0 is a draw", 0, {{0, 0}, {1, 0}}, 0, 0, ScoreId::Draw, "Ничья", -1, 0, 75},
        {"0:0 with a death reported by the host",
         0,
         {{0, 0}, {1, 0}},
         0,
         1,
         ScoreId::Draw,
         "Ничья",
         -1,
         -5,
         75},
        {"an equal score is a draw", 1, {{0, 3}, {1, 3}}, 2, 1, ScoreId::Draw, "Ничья", -1, 15, 95},
        {"one team known is a draw", 0, {{0, 4}}, 4, 0, ScoreId::Draw, "Ничья", -1, 40, 115},
        {"a win", 0, {{0, 5}, {1, 3}}, 3, 2, ScoreId::Win, "Победа", 0, 120, 130},
        {"a win of team 1", 1, {{0, 1}, {1, 2}}, 2, 0, ScoreId::Win, "Победа", 1, 120, 120},
        {"a defeat", 0, {{0, 2}, {1, 4}}, 1, 3, ScoreId::Defeat, "Поражение", 1, -35, 60},
    };
    ClientThing::Online = true;
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClientThing::LocalPlayerTeamId = c.localTeam;
        // Without clearing, the case with one known team would still see the other team's kills
        // from the case before it.
        score->teamKillingScore.clear();
        for (const auto& [team, kills] : c.teamScores) score->teamKillingScore[team] = kills;
        score->allOurPlayersId = {0};
        score->allTheirPlayersId = {1};
        score->UpdatePlayerScore(0, c.localKills, c.localDeaths);
        score->UpdatePlayerScore(1, 0, 0);
        multy->ShowScore();
        EXPECT_TRUE(multy->IsShown());
        EXPECT_EQ(multy->scoreId, c.scoreId);
        EXPECT_EQ(multy->resultMessage->text, c.text);
        EXPECT_EQ(multy->TeamWon(), c.teamWon);
        EXPECT_EQ(multy->RaitingChange(), c.raiting);
        // A change: a gain carries its sign.
        EXPECT_EQ(multy->raiting->text, (c.raiting > 0 ? "+" : "") + std::to_string(c.raiting));
        EXPECT_EQ(multy->EarnedGears(), c.gears);
        multy->panel->SetActive(false);
    }
}

// Being a component as well as a sender lets the panel find it in the scene; the test never hands
// it over. It keeps the winning team of each call.
class RecordingScoreSender : public Component, public IScoreSender {
public:
    std::vector<int> sent;
    void SendScore(int teamWon) override { sent.push_back(teamWon); }
};

TEST_F(ScorePanelsTest, OnlineRowsAreRankedPerTeamOursWhiteTheirsRedAndOnlyTheHostSendsTheScore) {
    auto* relay = GameObject::Create("Relay")->AddComponent<RecordingScoreSender>();
    ClientThing::Online = true;
    // One team's kills are the other's deaths: with 3 kills for team 0 and 5 for team 1, team 0
    // has 5 deaths and team 1 has 3.
    score->UpdateGameScore(0, 3, 1, 5);
    EXPECT_EQ(score->teamDeathsScore[0], 5);
    EXPECT_EQ(score->teamDeathsScore[1], 3);
    score->allOurPlayersId = {0, 2, 4};
    score->allTheirPlayersId = {1, 3};
    for (auto [id, k, d] :
         std::vector<std::tuple<int, int, int>>{{0, 0, 2}, {2, 2, 1}, {4, 1, 2}, {1, 1, 1}, {3, 4, 2}})
        score->UpdatePlayerScore(id, k, d);

    // Shown first as a client, the panel must rank both lists in place without sending anything.
    // Each team is ranked on its own, so both start again at position 1.
    multy->ShowScore();
    EXPECT_TRUE(relay->sent.empty());
    EXPECT_EQ(score->allOurPlayersId, (std::vector<int>{2, 4, 0}));
    EXPECT_EQ(score->allTheirPlayersId, (std::vector<int>{3, 1}));
    const std::vector<ScoreRow> ours = multy->RowsTeam1();
    const std::vector<ScoreRow> theirs = multy->RowsTeam2();
    ASSERT_EQ(ours.size(), 3u);
    ASSERT_EQ(theirs.size(), 2u);
    EXPECT_EQ(Positions(ours), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Positions(theirs), (std::vector<int>{1, 2}));
    for (const ScoreRow& r : ours) EXPECT_FALSE(r.isRedColor);
    for (const ScoreRow& r : theirs) EXPECT_TRUE(r.isRedColor);
    EXPECT_EQ(theirs[0].kills, 4);
    EXPECT_EQ(multy->scoreId, ScoreId::Defeat);

    // The same result shown again as the host goes out once, naming team 1 as the winner by 5 to
    // 3.
    ClientThing::IsServer = true;
    multy->ShowScore();
    EXPECT_EQ(relay->sent, std::vector<int>{1});
}

TEST_F(ScorePanelsTest, ScoreInterfaceShowsTheGroupOfTheBattleKindAndTheClockUntilTheEnd) {
    EXPECT_FALSE(scoreInterface->onlineScore->activeSelf());
    EXPECT_FALSE(scoreInterface->offlineScore->activeSelf());
    EXPECT_FALSE(scoreInterface->timerText->gameObject()->activeSelf());

    EventManager::TriggerEvent(EventManagerDataBase::b_CreateGame, false);
    EXPECT_TRUE(scoreInterface->offlineScore->activeSelf());
    EXPECT_FALSE(scoreInterface->onlineScore->activeSelf());
    EXPECT_FALSE(scoreInterface->isOnline);

    // A time of zero does not bring the clock up; the first positive time does.
    scoreInterface->UpdateTimer(0);
    EXPECT_FALSE(scoreInterface->timerText->gameObject()->activeSelf());
    scoreInterface->UpdateTimer(149.7f);
    EXPECT_TRUE(scoreInterface->timerText->gameObject()->activeSelf());
    EXPECT_EQ(scoreInterface->timerText->text, "02:29");

    // The offline counter animates on each update, even when the figure stays at 2. The online
    // counters tested below differ in this.
    scoreInterface->UpdateScore(2);
    scoreInterface->UpdateScore(2);
    EXPECT_EQ(scoreInterface->offlineOurScoreText->text, "2");
    EXPECT_EQ(scoreInterface->offlineOurScoreAnimator->TriggerCount(MatchScoreInterface::kUpdateScoreTrigger),
              2);

    // The event alone does not stop the clock: its flag must be true. With false, the timer stays
    // on screen.
    EventManager::TriggerEvent(EventManagerDataBase::EndGame, false);
    EXPECT_TRUE(scoreInterface->timerText->gameObject()->activeSelf());
    EventManager::TriggerEvent(EventManagerDataBase::EndGame, true);
    EXPECT_FALSE(scoreInterface->timerText->gameObject()->activeSelf());
    scoreInterface->UpdateTimer(0);
    EXPECT_FALSE(scoreInterface->timerText->gameObject()->activeSelf());
}

TEST_F(ScorePanelsTest, OnlineCountersAnimateOnlyWhenTheirFigureChanges) {
    EventManager::TriggerEvent(EventManagerDataBase::b_CreateGame, true);
    EXPECT_TRUE(scoreInterface->onlineScore->activeSelf());
    EXPECT_FALSE(scoreInterface->offlineScore->activeSelf());
    // The counts are read afresh at each call, so the checks below see the triggers fired up to
    // that point.
    auto ours = [&] { return scoreInterface->onlineOurScoreAnimator->TriggerCount("UpdateScore"); };
    auto theirs = [&] { return scoreInterface->onlineTheirScoreAnimator->TriggerCount("UpdateScore"); };
    scoreInterface->UpdateScore(1, 0);
    EXPECT_EQ(ours(), 1);
    EXPECT_EQ(theirs(), 0);
    // Our figure is still 1, so its animation count stays where it was, and only the other side
    // moves.
    scoreInterface->UpdateScore(1, 2);
    EXPECT_EQ(ours(), 1);
    EXPECT_EQ(theirs(), 1);
    EXPECT_EQ(scoreInterface->onlineOurScoreText->text, "1");
    EXPECT_EQ(scoreInterface->onlineTheirScoreText->text, "2");

    // The HUD share puts the killer's figure on its own side.
    auto* hud = FindObjectOfType<ScoreHUD>();
    ClientThing::LocalPlayerTeamId = 1;
    // Team 0 has 5 and the other side 3. The local player is on team 1, so the figures change
    // places and 3 is shown as ours.
    hud->UpdateMultyplayerScore(5, 0, 3);
    EXPECT_EQ(scoreInterface->onlineOurScoreText->text, "3");
    EXPECT_EQ(scoreInterface->onlineTheirScoreText->text, "5");
}

// ---- counting in a battle -----------------------------------------------------------------------------

class ScoreBattleTest : public BattleFixture {
protected:
    // The session is reset before the base fixture sets up, so the battle is built from offline
    // values whatever ran before it.
    void SetUp() override {
        ResetSession();
        PlayerInfoManager::inst()->plasmaCurrency = 0;
        BattleFixture::SetUp();
    }
    void TearDown() override { ResetSession(); }

    // The local player's robot: the one the battle made for the player, or a new one on team 0.
    RobotBehaviour* LocalRobot() {
        if (RobotBehaviour* robot = match->GetPlayerRobot()) return robot;
        return Create(ClientThing::LocalPlayerId, "UNIT_0", 0);
    }
};

TEST_F(ScoreBattleTest, KillsAndDeathsAreCountedPerPlayerAndTeamAndTheLocalCounterFollows) {
    StartBattle();
    Score* score = Score::Instance();
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(match->score, score);
    RobotBehaviour* player = LocalRobot();
    RobotBehaviour* bot1 = Create(1, "BOT_1", 1);
    RobotBehaviour* bot2 = Create(2, "BOT_2", 2);
    EXPECT_EQ(score->allPlayersId, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(score->allOurPlayersId, (std::vector<int>{0}));
    EXPECT_EQ(score->allTheirPlayersId, (std::vector<int>{1, 2}));
    // The player and the two bots are on teams of their own, 0, 1 and 2. Teams 1 and 2 both count
    // as the other side.
    EXPECT_EQ(score->teamKillingScore.size(), 3u);
    // The hits below are meant to kill at once, so the time in which new robots are protected has
    // to pass first.
    RunPastProtection();

    auto* scoreInterface = FindObjectOfType<MatchScoreInterface>();
    EXPECT_TRUE(scoreInterface->offlineScore->activeSelf());
    EXPECT_TRUE(scoreInterface->timerText->gameObject()->activeSelf());
    // Written this frame, before or after the clock ran down by a frame.
    const std::string clock = scoreInterface->timerText->text;
    EXPECT_TRUE(clock == TimeConversion::Conversion(match->GameTimer) ||
                clock == TimeConversion::Conversion(match->GameTimer + Time::deltaTime()))
        << clock;

    bot1->GetDamage(10000, player, false);
    EXPECT_EQ(scoreInterface->offlineOurScoreText->text, "1");
    bot2->GetDamage(10000, bot1, false);  // a dead robot's shot still counts for it
    EXPECT_EQ(scoreInterface->offlineOurScoreText->text, "1");
    // The bot's kill did not touch the local counter, so it has animated once, for the player's
    // own kill.
    EXPECT_EQ(scoreInterface->offlineOurScoreAnimator->TriggerCount("UpdateScore"), 1);

    EXPECT_EQ(score->GetKills(0), 1);
    EXPECT_EQ(score->GetDeaths(1), 1);
    EXPECT_EQ(score->GetKills(1), 1);
    EXPECT_EQ(score->GetDeaths(2), 1);
    EXPECT_EQ(score->teamKillingScore[0], 1);
    EXPECT_EQ(score->teamDeathsScore[1], 1);
    EXPECT_EQ(score->teamDeathsScore[2], 1);

    // A death with no attacker is the robot's death, and nobody's kill.
    player->GetDamage(10000, nullptr, false);
    ASSERT_FALSE(player->IsAlive());
    // The death counts for player 0 and team 0, while the kill figures and the counter on screen
    // keep their earlier values.
    EXPECT_EQ(score->GetDeaths(0), 1);
    EXPECT_EQ(score->GetKills(0), 1);
    EXPECT_EQ(score->teamKillingScore[0], 1);
    EXPECT_EQ(score->teamDeathsScore[0], 1);
    EXPECT_EQ(scoreInterface->offlineOurScoreText->text, "1");
}

TEST_F(ScoreBattleTest, ARegistrationTwiceAndAKillOfAnUnknownTeamAreRefusedWithTheirErrors) {
    StartBattle();
    Score* score = Score::Instance();
    LocalRobot();
    Create(1, "BOT_1", 1);
    // Capturing starts after the regular registrations, so the errors counted belong to the events
    // that follow.
    LogCapture log;
    EventManager::TriggerEvent(EventManagerDataBase::i_b_UpdatePlayerArray, 1, true);
    EXPECT_EQ(log.Count(LogLevel::Error, "Player id already contains"), 1);
    EventManager::TriggerEvent(EventManagerDataBase::i_b_UpdatePlayerArray, 1, false);
    // Neither of the two repeated registrations, with the flag true or false, has added an entry.
    EXPECT_EQ(score->allPlayersId, (std::vector<int>{0, 1}));

    EventManager::TriggerEvent(EventManagerDataBase::i_i_AddScore, 0, 9);
    EXPECT_EQ(log.Count(LogLevel::Error, "Does not contain team"), 1);
    // The refusal leaves no half-counted kill: neither the killer nor the killer's team gains
    // anything.
    EXPECT_EQ(score->GetKills(0), 0);
    EXPECT_EQ(score->teamKillingScore[0], 0);
}

TEST_F(ScoreBattleTest, AnOnlineClientCountsNothingItselfAndShowsTheHostsTeamScores) {
    StartBattle();
    Score* score = Score::Instance();
    LocalRobot();
    Create(1, "BOT_1", 1);
    // The switch to an online client comes after the robots are made, so they are registered as in
    // an offline battle and only the counting is put to the test.
    ClientThing::Online = true;
    ClientThing::isConnected = true;
    EventManager::TriggerEvent(EventManagerDataBase::i_i_AddScore, 0, 1);
    EXPECT_EQ(score->GetKills(0), 0);

    EventManager::TriggerEvent(EventManagerDataBase::b_CreateGame, true);
    // The host's figures are the ones displayed: 2 for team 0, the local side, and 4 for team 1. A
    // frame is run before the texts are read.
    score->UpdateGameScore(0, 2, 1, 4);
    engine.RunFrames(1);
    auto* scoreInterface = FindObjectOfType<MatchScoreInterface>();
    EXPECT_EQ(scoreInterface->onlineOurScoreText->text, "2");
    EXPECT_EQ(scoreInterface->onlineTheirScoreText->text, "4");
}

TEST_F(ScoreBattleTest, TheMatchEndsWithTheRankedPanelAndAKillAfterTheEndChangesNothing) {
    RecordingSender sender;
    StartBattle();
    GameFinishReport::Instance()->sender = &sender;
    RobotBehaviour* player = LocalRobot();
    RobotBehaviour* bot1 = Create(1, "BOT_1", 1);
    RobotBehaviour* bot2 = Create(2, "BOT_2", 2);
    RunPastProtection();
    // Player 0 kills bot 1 and is then killed by bot 2. Players 0 and 2 end with one kill each,
    // and deaths have to decide the order.
    bot1->GetDamage(10000, player, false);
    player->GetDamage(10000, bot2, false);

    // Shortening the clock lets the match run out by itself, so the real end of the match opens
    // the panel and sends the report.
    match->GameTimer = 0.5f;
    auto* single = FindObjectOfType<SingleScorePanel>();
    EXPECT_FALSE(single->IsShown());
    RunUntil([] { return GamePlayManager::GameStatus == GameStatusEnum::EndGame; }, 2);
    ASSERT_EQ(GamePlayManager::GameStatus, GameStatusEnum::EndGame);
    ASSERT_TRUE(single->IsShown());
    EXPECT_FALSE(FindObjectOfType<MatchScoreInterface>()->timerText->gameObject()->activeSelf());

    const std::vector<ScoreRow> rows = single->Rows();
    ASSERT_EQ(rows.size(), 3u);
    // 0 and 2 both have one kill; 2 has no death.
    EXPECT_EQ(rows[0].name, "Player 2");
    EXPECT_EQ(rows[1].name, match->GetRobotName(0));
    EXPECT_FALSE(rows[1].isRedColor);
    EXPECT_EQ(rows[2].name, "Player 1");
    EXPECT_EQ(single->LocalPosition(), 2);
    // Second place with one kill earns 30 + 5 = 35, and since the local player does not lead, the
    // report carries no win.
    EXPECT_EQ(single->EarnedGears(), 35);
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].own_kills, 1);
    EXPECT_EQ(sender.sent[0].own_deaths, 1);
    EXPECT_EQ(sender.sent[0].team_won, 0);

    Score* score = Score::Instance();
    // These are copies, so the comparison after the late kill is against the figures as they stood
    // at the end of the match.
    const auto kills = score->playerKillingScore;
    const auto deaths = score->teamDeathsScore;
    EventManager::TriggerEvent(EventManagerDataBase::i_i_AddScore, 2, 1);
    EXPECT_EQ(score->playerKillingScore, kills);
    EXPECT_EQ(score->teamDeathsScore, deaths);
}

}  // namespace
}  // namespace BattleTest
