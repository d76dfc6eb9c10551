// The HUD's messages to the player on the real battle screen: the kill feed, the respawn countdown, the
// back-to-menu action and the battle's modal window.
#include "HudFixture.h"

#include "battle/hud/ButtonUsageManager.h"
#include "battle/hud/MatchLogController.h"
#include "battle/hud/MatchLogEvent.h"
#include "battle/hud/MatchStartTimerManager.h"
#include "battle/hud/ModalWindowManager.h"
#include "battle/match/GamePlayConstants.h"
#include "battle/score/RequestGameFinish.h"

#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualInput.h"
#include "profile/SoundController.h"

#include <string>
#include <vector>

namespace BattleTest {
namespace {

using GameHUD::IModalWindow;
using GameHUD::ModalWindowManager;

// Base of the leave tests as well, so they share its helpers and its cleanup.
class HudFeedTest : public HudFixture {
protected:
    // OpenMainMenu is static and outlives a test, while the tests store lambdas that refer to
    // their own locals. Left set, it could be called after those locals are gone, and the test
    // that expects no way to the menu would find one.
    void TearDown() override { ButtonUsageManager::OpenMainMenu = nullptr; }

    MatchLogController* Feed() { return FindObjectOfType<MatchLogController>(); }

    static void Kill(const std::string& killer, int killerTeam, const std::string& killed, int killedTeam) {
        // Raises the killing event without any robot dying, so a test picks names, teams and
        // moments freely. The killer's name and team go first, then those of the killed.
        EventManager::TriggerEvent(EventManagerDataBase::si_si_Killing, killer, killerTeam, killed,
                                   killedTeam);
    }

    // The feed's shown entries as "left>right".
    std::vector<std::string> Shown() {
        // Follows the order of eventsList, oldest entry first, so the comparisons check the order
        // as well as the content.
        std::vector<std::string> out;
        for (const Ref<GameObject>& entry : Feed()->eventsList) {
            auto* event = entry->GetComponent<MatchLogEvent>();
            out.push_back(event->leftName->text + ">" + event->rightName->text);
        }
        return out;
    }
};

TEST_F(HudFeedTest, AFourthEntryPushesOutTheOldestAtOnceAndNamesAreRedForOpponents) {
    StartBattle();
    MatchLogController* feed = Feed();
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->transform()->parent(), HUD::Instance()->infoCanvas->transform());
    Kill("A", 0, "B", 1);
    // Lets the removal clock run for a second, so that finding it at 0 after the push-out shows a
    // real reset.
    engine.RunFor(1);
    Kill("C", 1, "D", 0);
    Kill("E", 1, "F", 1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A>B", "C>D", "E>F"}));
    // Held separately because the entry is about to leave the list and its state is still checked
    // afterwards.
    Ref<GameObject> oldest = feed->eventsList.front();

    Kill("G", 0, "H", 0);
    // No frame has run since the fourth kill, so the oldest entry must be dropped inside the
    // event's handling and not in a later update.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"C>D", "E>F", "G>H"}));
    EXPECT_FALSE(oldest->activeSelf());
    // Removing restarts the clock.
    EXPECT_FLOAT_EQ(feed->currentRemoveEventTimer, 0);

    // Stacked from the top, oldest first, under the feed.
    for (size_t i = 0; i < feed->eventsList.size(); ++i) {
        GameObject* entry = feed->eventsList[i].get();
        EXPECT_EQ(entry->transform().parent(), feed->content);
        // The first row sits at 0 and each next one a step lower: the third is at -2 * kRowStep.
        EXPECT_FLOAT_EQ(entry->GetComponent<RectTransform>()->anchoredPosition.y,
                        -MatchLogController::kRowStep * static_cast<float>(i));
    }
    // The list is now C>D, E>F, G>H. Colour follows each name's team, not its side: C of team 1 is
    // an opponent though it stands on the left, and D of team 0 is the player's own.
    auto* cd = feed->eventsList[0]->GetComponent<MatchLogEvent>();
    EXPECT_EQ(cd->leftName->color, MatchLogEvent::kOpponentColor);
    EXPECT_EQ(cd->rightName->color, MatchLogEvent::kOwnColor);
    // Killer and killed are both of team 0, so neither name may be red.
    auto* gh = feed->eventsList[2]->GetComponent<MatchLogEvent>();
    EXPECT_EQ(gh->leftName->color, MatchLogEvent::kOwnColor);
    EXPECT_EQ(gh->rightName->color, MatchLogEvent::kOwnColor);
}

TEST_F(HudFeedTest, ASingleEntryGoesAfterThreeSecondsAndTheRestGoOneByOne) {
    StartBattle();
    MatchLogController* feed = Feed();
    Kill("A", 0, "B", 1);
    // 2.9 and then 0.2 more seconds check both sides of the three-second limit.
    engine.RunFor(2.9);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A>B"}));
    engine.RunFor(0.2);
    EXPECT_TRUE(Shown().empty());

    Kill("C", 0, "D", 1);
    engine.RunFor(1);
    Kill("E", 0, "F", 1);
    // C came at 0 and E at 1. At 3.1 the clock has run out once and taken only C.
    engine.RunFor(2.1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"E>F"}));
    // The clock restarted when C went at about 3, so E stays until about 6 and not until 4, three
    // seconds after its own arrival. It is still there at 5.9 and gone at 6.2.
    engine.RunFor(2.8);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"E>F"}));
    engine.RunFor(0.3);
    EXPECT_TRUE(Shown().empty());
    EXPECT_FLOAT_EQ(feed->currentRemoveEventTimer, 0);
}

TEST_F(HudFeedTest, TheRespawnCountdownShowsThreeTwoOneOnTheInfoLayerAndHidesWithTheRespawn) {
    StartDuel();
    RunPastProtection();
    MatchStartTimerManager* countdown = MatchStartTimerManager::Instance();
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->matchStartTimerManager->GetComponent<RectTransform>()->canvas(), hud->infoCanvas);

    player->GetDamage(1000, bot, false);
    ASSERT_FALSE(player->IsAlive());
    // Checked before another frame runs: the death itself must bring the countdown up.
    EXPECT_TRUE(countdown->matchStartTimerManager->activeInHierarchy());
    EXPECT_TRUE(hud->infoCanvas->enabled());
    EXPECT_EQ(countdown->infoText->text, "ВОЗРОЖДЕНИЕ ЧЕРЕЗ");
    // Starts with the text already on screen, so the loop always has a last entry to compare with.
    std::vector<std::string> shown{countdown->timerText->text};
    RunUntil(
        [&] {
            // The condition doubles as a recorder: it stores the text only when it changes, so a
            // number that stays for many frames counts once. The text is ignored once the
            // countdown is hidden.
            if (countdown->matchStartTimerManager->activeSelf() && shown.back() != countdown->timerText->text)
                shown.push_back(countdown->timerText->text);
            return !countdown->matchStartTimerManager->activeSelf();
        },
        GamePlayConstants::GetRespawnTime() + 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
    // The countdown may hide slightly before the robot is back, so the respawn gets a short wait
    // of its own.
    RunUntil([&] { return player->IsAlive(); }, 1);
    EXPECT_TRUE(player->IsAlive());
    EXPECT_FALSE(countdown->matchStartTimerManager->activeSelf());
}

struct LeaveCase {
    const char* name;
    bool backend;
};

// Keeps each request and returns true, but never calls the reply callback. Leaving must therefore
// not wait for an answer.
class RecordingSender : public Component, public IGameFinishSender {
public:
    std::vector<GameFinishRequest> sent;
    bool SendGameFinish(const GameFinishRequest& request, std::function<void(const std::string&)>) override {
        sent.push_back(request);
        return true;
    }
};

// Runs each test once per LeaveCase and inherits the cleanup of OpenMainMenu, which these tests
// set.
class HudLeaveTest : public HudFeedTest, public ::testing::WithParamInterface<LeaveCase> {};

// The back button in single player reports the leave with nothing won, and leaves whether the report went
// out or not.
TEST_P(HudLeaveTest, BackToMenuReportsZeroKillsAndDeathsAndLeavesWithOrWithoutABackend) {
    StartDuel();
    RunPastProtection();
    RecordingSender* sender = nullptr;
    if (GetParam().backend) {
        sender = GameObject::Create("Backend")->AddComponent<RecordingSender>();
        // Set before the button is pressed; in the other case the report is left without this
        // sender.
        GameFinishReport::Instance()->sender = sender;
    }
    bot->GetDamage(1000, player, false);  // a kill that the leave does not report
    // With the kill above, the score has a kill and a death, so zeros in the report cannot simply
    // come from an empty score.
    player->GetDamage(1000, bot, false);
    int opened = 0, left = 0;
    ButtonUsageManager::OpenMainMenu = [&] { ++opened; };
    EventManager::StartListening(EventManagerDataBase::LeaveGameScene,
                                 EventManager::NullListener(this, [&] { ++left; }));

    LogCapture log;
    hud->backButton->GetComponent<Button>()->Click();
    const GameFinishReport* report = GameFinishReport::Instance();
    ASSERT_TRUE(report->sentRequest.has_value());
    EXPECT_EQ(report->sentRequest->own_kills, 0);
    EXPECT_EQ(report->sentRequest->own_deaths, 0);
    EXPECT_EQ(report->sentRequest->team_won, 0);
    // Without a backend the failed report logs one such line; the checks after it are the same for
    // both cases.
    EXPECT_EQ(log.Count("No connection"), GetParam().backend ? 0 : 1);
    if (sender) {
        EXPECT_EQ(sender->sent.size(), 1u);
    }
    EXPECT_EQ(left, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(SoundController::inst()->clickSource->playCount(), 1);
    EXPECT_FALSE(hud->mainCanvas->enabled());
    EXPECT_TRUE(hud->bars.empty());

    // A second press leaves again without a second report.
    hud->backButton->GetComponent<Button>()->Click();
    EXPECT_EQ(opened, 2);
    // The report logs this line with or without a backend, so counting it shows for both cases
    // that the second press reported nothing.
    EXPECT_EQ(log.Count("Kills - 0, deaths - 0, team won - 0"), 1);
}

// The case's name becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, HudLeaveTest,
                         ::testing::Values(LeaveCase{"none", false}, LeaveCase{"connected", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HudFeedTest, TheBackKeyPressesTheBackButtonOnlyWhileOneIsShown) {
    StartDuel();
    int opened = 0;
    ButtonUsageManager::OpenMainMenu = [&] { ++opened; };
    // Holds the key for two frames, which must still count as one press, then releases it so the
    // next call is a new press.
    auto pressBack = [&] {
        VirtualInput::SetButtonDown(ButtonUsageManager::kBackKey);
        engine.RunFrames(2);
        VirtualInput::SetButtonUp(ButtonUsageManager::kBackKey);
        engine.RunFrames(1);
    };
    // The same key presses are made twice and only the button's visibility differs, so that alone
    // must decide the outcome.
    hud->backButton->SetActive(false);
    pressBack();
    EXPECT_EQ(opened, 0);
    hud->backButton->SetActive(true);
    pressBack();
    EXPECT_EQ(opened, 1);
}

TEST_F(HudFeedTest, WithoutAWayToTheMenuTheBattleStaysAndSaysSo) {
    StartBattle();
    LogCapture log;
    // OpenMainMenu is empty here, so BackToMenu must check it before calling and log the message
    // instead.
    ButtonUsageManager::Instance()->BackToMenu();
    EXPECT_EQ(log.CountContaining("no way to the main menu"), 1);
}

// Counts the two answers separately, so a test sees that the right one came and that it came once.
class Opener : public Component, public IModalWindow {
public:
    int ok = 0, closed = 0;
    void OkButton() override { ++ok; }
    void CloseModal() override { ++closed; }
};

TEST_F(HudFeedTest, TheModalWindowShowsItsVariantsAndAnswersItsOpener) {
    StartBattle();
    ModalWindowManager* modal = ModalWindowManager::Instance();
    ASSERT_NE(modal, nullptr);
    EXPECT_FALSE(modal->IsShows());
    EXPECT_FALSE(modal->canvas->enabled());
    auto* opener = GameObject::Create("Opener")->AddComponent<Opener>();
    SoundController* sounds = SoundController::inst();
    engine.RunFrames(1);

    // With a sprite as fifth argument, the fourth goes to the text on the right beside the
    // picture, and the info text is hidden.
    modal->Initial(opener, "ПРОДОЛЖИТЬ СРАЗУ?", "ПРИНЯТЬ", "1", "nanobot");
    EXPECT_TRUE(modal->IsShows());
    EXPECT_TRUE(modal->canvas->enabled());
    EXPECT_EQ(modal->nameText->text, "ПРОДОЛЖИТЬ СРАЗУ?");
    EXPECT_EQ(modal->buttonText->text, "ПРИНЯТЬ");
    EXPECT_FALSE(modal->infoText->gameObject()->activeSelf());
    EXPECT_TRUE(modal->imageLeft->gameObject()->activeSelf());
    EXPECT_EQ(modal->imageLeft->sprite, "nanobot");
    EXPECT_TRUE(modal->textRight->gameObject()->activeSelf());
    EXPECT_EQ(modal->textRight->text, "1");

    // The window's OK button, pressed: the opener's OkButton, the accept sound, closed.
    modal->modal->transform().Find("Window/OkButton")->gameObject()->GetComponent<Button>()->Click();
    EXPECT_EQ(opener->ok, 1);
    EXPECT_EQ(opener->closed, 0);
    EXPECT_EQ(sounds->acceptSource->playCount(), 1);
    EXPECT_FALSE(modal->IsShows());

    // Without a sprite the fourth argument becomes the info text. The picture and right text left
    // by the previous call must be hidden again, because the same window is reused.
    modal->Initial(opener, "ЗАГОЛОВОК", "OK", "ПОЖАЛУЙСТА, ПОДОЖДИТЕ");
    EXPECT_TRUE(modal->infoText->gameObject()->activeSelf());
    EXPECT_EQ(modal->infoText->text, "ПОЖАЛУЙСТА, ПОДОЖДИТЕ");
    EXPECT_FALSE(modal->imageLeft->gameObject()->activeSelf());
    EXPECT_FALSE(modal->textRight->gameObject()->activeSelf());
    // The close button takes the other path: CloseModal instead of OkButton, and the decline
    // sound.
    modal->modal->transform().Find("Window/CloseButton")->gameObject()->GetComponent<Button>()->Click();
    EXPECT_EQ(opener->closed, 1);
    EXPECT_EQ(sounds->declineSource->playCount(), 1);
    EXPECT_FALSE(modal->IsShows());

    // An opener gone before the answer hears nothing; the window still closes.
    modal->Initial(opener, "ЗАГОЛОВОК", "OK");
    // With neither text nor sprite, the info text shown by the previous call must disappear too.
    EXPECT_FALSE(modal->infoText->gameObject()->activeSelf());
    Object::Destroy(opener->gameObject());
    // Lets the destruction take effect, after which the window must report no opener instead of
    // keeping a dangling pointer.
    engine.RunFrames(1);
    EXPECT_EQ(modal->currentModalWindow(), nullptr);
    modal->OkButton();
    EXPECT_FALSE(modal->IsShows());
}

TEST_F(HudFeedTest, TheFirstModalWindowStays) {
    StartBattle();
    ModalWindowManager* first = ModalWindowManager::Instance();
    // The Ref turns false once its object is destroyed, which a raw pointer could not show.
    Ref<GameObject> other = GameObject::Create("Other");
    other->AddComponent<ModalWindowManager>();
    // Gives the second manager a frame to remove itself. Its whole object has to go, not just the
    // component, and Instance() must still return the first.
    engine.RunFrames(1);
    EXPECT_EQ(ModalWindowManager::Instance(), first);
    EXPECT_FALSE(other);
}

}  // namespace
}  // namespace BattleTest
