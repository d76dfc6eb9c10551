// The main menu, the top panel and the modal layer in the main-menu scene, with the real screen flow.
#include "LobbyTestWorld.h"

#include "backend/RecordJson.h"
#include "lobby/MainMenuController.h"
#include "lobby/MessageModalWindow.h"
#include "lobby/ModalWindowController.h"
#include "lobby/SceneController.h"
#include "lobby/ServerErrorModalWindow.h"
#include "lobby/SpawnerController.h"
#include "lobby/TopPanelController.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/GlobalStrings.h"
#include "profile/PlayerInfoManager.h"
#include "profile/SoundController.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace LobbyTest;
using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData;

// A screen that only carries its marker, for the screens of other folders.
Template Marker(const std::string& name, std::string_view tag = "Untagged") {
    // The builder runs later, when the template is instantiated, so it keeps its own copies of the
    // name and the tag; a captured string_view could outlive its text.
    return Template(name, [name, tag = std::string(tag)](GameObject& root) {
        root.SetName(name);
        root.SetTag(tag);
    });
}

// Brings up the menu and the top panel through SceneController, as the program does, with markers
// for the screens whose content does not matter here. Each test calls Start first, then Ready if
// it needs the menu to take presses.
class MainMenuTest : public ::testing::Test {
protected:
    // The order matters: connection status and templates first, then the scene, then
    // SceneController, then a frame, after which the menu and panel can be found. A test that
    // wants a stored profile must write it before calling this.
    void Start(bool online, bool offline) {
        main = StatusOnly(online, offline);
        // Answers the request for a turntable by marking it as done, since the registered scene
        // builds the turntable itself. The lambda copies the pointer and so does not depend on the
        // fixture.
        main->rotationManagerInstantiate +=
            Delegate<void()>(main, [m = main] { m->rotationManagerStatus = true; });
        SpawnerController* spawner = SpawnerController::inst();
        spawner->screens.mainMenu =
            Template("MainMenu", [](GameObject& root) { MainMenuController::Build(root); });
        spawner->screens.topPanel =
            Template("TopPanel", [](GameObject& root) { TopPanelController::Build(root); });
        spawner->screens.modalWindowController = Template("ModalWindowController", [](GameObject& root) {
            // A marker stands for the disconnected window, so tests recognise it by its object
            // name alone.
            ModalWindowController::Build(root)->disconnectedModalWindow = Marker("DisconnectedModalWindow");
        });
        spawner->screens.options = Marker("Options");
        spawner->screens.splashScreen = Template();
        SceneManager::RegisterScene(std::string(GP::nameGame), [] { GameObject::Create("Battlefield"); });
        RegisterMainMenuScene();
        ASSERT_TRUE(engine.LoadSceneNow(GP::nameMainMenuScene));
        scenes = SceneController::inst();
        engine.RunFrame();
        menu = GameObject::FindObjectOfType<MainMenuController>();
        panel = TopPanelController::Instance();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(panel, nullptr);
    }
    // The extra 0.05 s carries the run past the end of the block, whatever the length of the last
    // frame.
    void Ready() { engine.RunFor(MainMenuController::kBlockSeconds + 0.05); }
    // The transition's wait and a frame more.
    void Settle() { engine.RunFor(GP::animtioinDelayChangeScreen + 0.05); }
    // Gives an empty string when no message window is open, so it can be compared directly with an
    // expected "nothing".
    static std::string ShownMessage() {
        auto* window = GameObject::FindObjectOfType<MessageModalWindow>();
        return window ? window->descriptionText->text : std::string();
    }
    // Writes the profile in the storage text form under the key the program reads. Fields a test
    // does not name keep their defaults.
    static void StorePlayerInfo(const PlayerInfoData& info) {
        KeyValueStore::Local().SetString(GP::playerInfo, RecordJson::ToStorageText(info));
    }

    // Declared before the engine, so the fresh folder exists first and is removed last.
    StoreFolder store;
    Engine engine;
    MainController* main = nullptr;
    SceneController* scenes = nullptr;
    MainMenuController* menu = nullptr;
    TopPanelController* panel = nullptr;
};

TEST_F(MainMenuTest, TapsDuringTheFirstHalfSecondDoNothing) {
    Start(true, false);
    // Switched off by hand so that the true expected later can only come from the menu finishing
    // its opening.
    RotationManager::SetCanRotateManual(false);
    Tap(CentreOf(*menu->garageBtn->gameObject()));
    menu->garageBtn->Click();  // nor a click made by code
    // Stops 0.1 s short of the end of the block, so the second tap still falls inside it.
    engine.RunFor(MainMenuController::kBlockSeconds - 0.1);
    Tap(CentreOf(*menu->battleBtn->gameObject()));
    engine.RunFrame();
    // The garage button would have opened a notice, so the absence of a modal layer shows that
    // neither the tap nor the click got through.
    EXPECT_EQ(ModalWindowController::registered(), nullptr);
    EXPECT_TRUE(menu->blockImage->gameObject()->activeSelf());
    EXPECT_FALSE(RotationManager::Instance()->canRotateManual);
    EXPECT_EQ(menu->screenAnimation->TriggerCount(GP::fadeInUi), 1);

    Ready();
    EXPECT_FALSE(menu->blockImage->gameObject()->activeSelf());
    EXPECT_TRUE(RotationManager::Instance()->canRotateManual) << "switched on when the menu has opened";
    // The menu must be listed exactly once; a second entry would mean it was registered twice.
    EXPECT_EQ(std::count(scenes->layouts.begin(), scenes->layouts.end(), menu->gameObject()), 1);
    Tap(CentreOf(*menu->garageBtn->gameObject()));
    EXPECT_EQ(ShownMessage(), MainMenuController::kGarageNotReady);
}

// What each button does while its screen is missing from this build, online and offline.
TEST_F(MainMenuTest, ButtonsOfScreensStillToComeSaySoAndOfflineOnesAskForTheConnection) {
    // The garage has only an offline row: its notice is the same without a connection, unlike the
    // shop and the friends, which ask for one. Its online case is covered by the test above.
    struct Case {
        const char* button;
        bool online;
        std::string_view message;  // empty: the disconnected window
    } cases[] = {
        {"shop", true, MainMenuController::kShopNotReady},       {"shop", false, {}},
        {"friends", true, MainMenuController::kFriendsNotReady}, {"friends", false, {}},
        {"garage", false, MainMenuController::kGarageNotReady},
    };
    Start(true, false);
    Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << (c.online ? " online" : " offline"));
        // The flags change under a menu that is already open, so the buttons must look at the
        // connection when pressed, not when built.
        main->online = c.online;
        main->offline = !c.online;
        Button* button = std::string(c.button) == "shop"      ? menu->shopBtn
                         : std::string(c.button) == "friends" ? menu->friendsBtn
                                                              : menu->garageBtn;
        Tap(CentreOf(*button->gameObject()));
        EXPECT_EQ(ShownMessage(), c.message);
        // Exactly one of the two windows may appear: the disconnected one if no message is
        // expected, and otherwise the message alone.
        EXPECT_EQ(GameObject::Find("DisconnectedModalWindow") != nullptr, c.message.empty());
        EXPECT_FALSE(RotationManager::Instance()->canRotateManual) << "a window is open";
        // Each round must end with no layer, or the next round would find this one's window.
        ModalWindowController::CloseLayer();
        engine.RunFrame();
        EXPECT_EQ(ModalWindowController::registered(), nullptr);
        EXPECT_TRUE(menu && !menu->gameObject()->destroyed()) << "the menu stays";
    }
}

TEST_F(MainMenuTest, OptionsOpenOverTheMenuAndStopTheDrag) {
    Start(true, false);
    Ready();
    // Taken before the tap so that the check measures only the sound this tap adds.
    const int clicks = SoundController::inst()->clickSource->playCount();
    Tap(CentreOf(*menu->optionsBtn->gameObject()));
    EXPECT_EQ(SoundController::inst()->clickSource->playCount(), clicks + 1);
    Settle();
    EXPECT_NE(GameObject::Find("Options"), nullptr);
    EXPECT_NE(GameObject::FindWithTag(TagNameKeeper::mainMenu), nullptr) << "the menu stays behind";
    EXPECT_TRUE(panel->raitingBtn->interactable) << "and the rating too";
    EXPECT_FALSE(RotationManager::Instance()->canRotateManual);
}

TEST_F(MainMenuTest, TheHangarKeepsTheDragOnAndTheOtherScreensTakeTheMenuAway) {
    Start(true, false);
    // Supplying the template is what turns the garage button from a notice into a change of
    // screen. It is set after Start, so the button has to look for it at the press.
    SpawnerController::inst()->screens.machinesMenu = Marker("MachinesMenu", TagNameKeeper::machinesMenu);
    Ready();
    Tap(CentreOf(*menu->garageBtn->gameObject()));
    Settle();
    EXPECT_NE(GameObject::FindWithTag(TagNameKeeper::machinesMenu), nullptr);
    // Unlike the options, the hangar replaces the menu, and the rating button goes out of use with
    // it.
    EXPECT_EQ(GameObject::FindWithTag(TagNameKeeper::mainMenu), nullptr);
    EXPECT_TRUE(RotationManager::Instance()->canRotateManual);
    EXPECT_FALSE(panel->raitingBtn->interactable);
    EXPECT_EQ(panel->raitingAnimation->TriggerCount("RaitingRemove"), 1);

    // A window over the hangar gives the drag back when it closes.
    ModalWindowController::Layer()->OpenMessageModalWindow("x");
    EXPECT_FALSE(RotationManager::Instance()->canRotateManual);
    engine.RunFrame();  // the window's buttons are wired on its first frame
    GameObject::FindObjectOfType<MessageModalWindow>()->confirmBtn->Click();
    EXPECT_EQ(SoundController::inst()->acceptSource->playCount(), 1);
    // No frame runs between the click and this check, so the drag must come back within the click
    // itself.
    EXPECT_TRUE(RotationManager::Instance()->canRotateManual);
}

TEST_F(MainMenuTest, TheBattleButtonStartsASinglePlayerBattleUntilTheBattleSetupExists) {
    Start(false, true);
    // Starts as false so that the true below proves the button chose single player.
    PlayerInfoManager::inst()->singlePlayer = false;
    Ready();
    Tap(CentreOf(*menu->battleBtn->gameObject()));
    Settle();
    EXPECT_TRUE(PlayerInfoManager::inst()->singlePlayer);
    // Settle covers only the transition's wait; loading the battle scene takes further time.
    engine.RunFor(1.5);
    ASSERT_NE(SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), GP::nameGame);
    EXPECT_EQ(TopPanelController::Instance(), nullptr) << "the battle scene has no top panel";
}

// Sends a drag and then taps on two different buttons while a message is open, then checks that
// nothing behind the backdrop reacted and that the window itself still does.
TEST_F(MainMenuTest, TheBackdropTakesEveryPressMeantForWhatIsBehindIt) {
    Start(true, false);
    Ready();
    ModalWindowController* layer = ModalWindowController::Layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->substrate->gameObject()->activeSelf()) << "hidden until a window opens";
    layer->OpenMessageModalWindow("ПРОВЕРКА");
    EXPECT_TRUE(layer->substrate->gameObject()->activeSelf());
    EXPECT_EQ(layer->transform()->parent(), &GameObject::FindWithTag(TagNameKeeper::mainCanvas)->transform());
    const float yaw = RotationManager::Instance()->transform()->yaw();
    // The turntable also turns by itself, which would change the yaw without any drag, so that is
    // stopped before the comparison.
    RotationManager::Instance()->autoRotationSpeed = 0;
    // A drag of 100 pixels to the right, clear of the window, which would turn the model if it
    // reached it.
    EventSystem::PointerDown(0, {640, 200});
    EventSystem::PointerMove(0, {740, 200});
    EventSystem::PointerUp(0, {740, 200});
    EXPECT_FLOAT_EQ(RotationManager::Instance()->transform()->yaw(), yaw) << "no drag of the model";
    // If these got through, the first would start a battle and the second would open a second
    // message. The scene name, the window count and the text below would each show it.
    Tap(CentreOf(*menu->battleBtn->gameObject()));
    Tap(CentreOf(*panel->valuta1Btn->gameObject()));
    Settle();
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), GP::nameMainMenuScene);
    EXPECT_EQ(GameObject::FindObjectsOfType<MessageModalWindow>().size(), 1u)
        << "the panel's button is behind too";
    EXPECT_EQ(ShownMessage(), "ПРОВЕРКА");

    MessageModalWindow* window = GameObject::FindObjectOfType<MessageModalWindow>();
    Tap(CentreOf(*window->closeBtn->gameObject()));
    EXPECT_EQ(SoundController::inst()->declineSource->playCount(), 1);
    engine.RunFrame();
    EXPECT_EQ(ModalWindowController::registered(), nullptr);
    EXPECT_FALSE(RotationManager::Instance()->canRotateManual) << "closed over the menu, not the hangar";
}

// Start supplies no screens for these four kinds. Opening one must not raise the backdrop, since
// it would cover the menu with no window there to close it.
TEST_F(MainMenuTest, KindsWithoutTheirScreenOpenNothing) {
    Start(true, false);
    ModalWindowController* layer = ModalWindowController::Layer();
    layer->OpenTutorModalWindow();
    layer->OpenProofPurchaseModalWindow();
    layer->OpenNotEnoughMoneyModalWindow();
    layer->OpenInviteGameModalWindow("A-123456", "Друг", true);
    EXPECT_FALSE(layer->substrate->gameObject()->activeSelf());
    EXPECT_EQ(layer->spawnPoitModalWindow->childCount(), 0);
    EXPECT_EQ(layer->currentProofPurchaseModalWindow, nullptr);
}

TEST_F(MainMenuTest, TheServerErrorWindowOpensOnTheLayerAndItsButtonsEndTheDialog) {
    Start(true, false);
    const RpcErrorData error{.code = "NO_FUNDS", .details = ""};
    // One round for each button. The layer is fetched again each time because closing the dialog
    // removes the previous one.
    for (bool confirm : {true, false}) {
        ModalWindowController* layer = ModalWindowController::Layer();
        layer->OpenServerErrorModalWindow(&error);
        auto* window = GameObject::FindObjectOfType<ServerErrorModalWindow>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->descriptionText->text,
                  "ОШИБКА ЗАПРОСА К СЕРВЕРУ: \n НЕДОСТАТОЧНО СРЕДСТВ ДЛЯ ПОКУПКИ");
        EXPECT_TRUE(window->transform()->IsChildOf(layer->spawnPoitModalWindow));
        // The window's buttons are wired on its first frame, so a tap before it would do nothing.
        engine.RunFrame();
        Tap(CentreOf(*(confirm ? window->confirmBtn : window->closeBtn)->gameObject()));
        engine.RunFrame();
        EXPECT_EQ(ModalWindowController::registered(), nullptr);
    }
    // A null error is allowed: the heading is shown with an empty description.
    ModalWindowController::Layer()->OpenServerErrorModalWindow(nullptr);
    EXPECT_EQ(GameObject::FindObjectOfType<ServerErrorModalWindow>()->descriptionText->text,
              "ОШИБКА ЗАПРОСА К СЕРВЕРУ: \n ");
}

// The counters count from what they show; `shown` is the text after each frame, the first entry right
// after the refresh.
TEST_F(MainMenuTest, CountersCountTheLastThirtyStepsFromWhatTheyShow) {
    Start(true, false);
    // Both ends are included and the direction follows from them: range(100, 95) gives 100, 99,
    // 98, 97, 96, 95. The loop breaks before the next step, so a range ending at INT_MAX or
    // INT_MIN does not overflow.
    auto range = [](int from, int to) {
        std::vector<std::string> out;
        for (int v = from;; v += from < to ? 1 : -1) {
            out.push_back(std::to_string(v));
            if (v == to) break;
        }
        return out;
    };
    // A count shows at most the last 30 steps. From 10 to 100 is 90 steps, so it jumps to 70; from
    // 0 to 30 is exactly 30 and starts at 0; from 0 to -31 is one too many and starts at -1. Text
    // that is not a whole number, such as "-" or "12a", gives the target at once. In the last two
    // rows the distance is 4294967295, which does not fit a 32-bit int, so the difference must be
    // taken in a wider type.
    struct Case {
        std::string before;
        int after;
        std::vector<std::string> shown;
    } cases[] = {
        {"-", 50, {"50"}},
        {"10", 100, range(70, 100)},
        {"100", 95, range(100, 95)},
        {"7", 7, {"7"}},
        {"0", 30, range(0, 30)},
        {"0", -31, range(-1, -31)},
        {"12a", 3, {"3"}},
        {"-2147483648", INT_MAX, range(INT_MAX - 30, INT_MAX)},
        {"2147483647", INT_MIN, range(INT_MIN + 30, INT_MIN)},
    };
    Text* text = panel->valuta1Text;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
        text->text = c.before;
        panel->ValutaAnimation(text, c.after);
        // Read before any frame runs, because the refresh itself must already show the first
        // value.
        std::vector<std::string> shown{text->text};
        // 40 frames leave room for the 30 steps and a few more, which would reveal a count that
        // runs past its target. Repeated texts are recorded once.
        for (int frame = 0; frame < 40; ++frame) {
            engine.RunFrame();
            if (text->text != shown.back()) shown.push_back(text->text);
        }
        EXPECT_EQ(shown, c.shown);
    }
    // A refresh during a count replaces it: the newest value stands.
    text->text = "0";
    // After five frames the first count stands near 75, on its way to 100. The second must take
    // over from there; 60 frames are enough for either to finish, so if the first were still
    // running the text would not rest at 50.
    panel->ValutaAnimation(text, 100);
    engine.RunFrames(5);
    panel->ValutaAnimation(text, 50);
    engine.RunFrames(60);
    EXPECT_EQ(text->text, "50");
}

// The store folder is new for each test, so neither a name nor a profile exists, and the panel
// must show placeholders rather than zeros.
TEST_F(MainMenuTest, WithNothingStoredThePanelShowsPlaceholders) {
    Start(false, true);
    engine.RunFor(1);
    EXPECT_EQ(panel->nickNameText->text, "nickName");
    for (Text* text : {panel->raitingText, panel->valuta1Text, panel->valuta2Text, panel->valuta3Text})
        EXPECT_EQ(text->text, "-");
    EXPECT_EQ(panel->panelAnimation->TriggerCount("PanelRise"), 1);
    EXPECT_EQ(panel->connectStatus->color, (Color{1, 0, 0, 1}));
}

TEST_F(MainMenuTest, ThePanelShowsAStoredProfile) {
    KeyValueStore::Local().SetString(GP::nickName, "Броневик");
    // Stored before Start, because the panel reads the profile as it opens.
    StorePlayerInfo({.public_id = "A-777777",
                     .currency_parts = 1234,
                     .currency_nano = 5,
                     .currency_plasma = 2,
                     .xp = 40});
    Start(true, false);
    engine.RunFor(1);
    EXPECT_EQ(panel->nickNameText->text, "Броневик");
    EXPECT_EQ(panel->valuta1Text->text, "1234");
    EXPECT_EQ(panel->valuta2Text->text, "5");
    EXPECT_EQ(panel->valuta3Text->text, "2");
    EXPECT_EQ(panel->raitingText->text, "40");
    EXPECT_EQ(panel->raitongCounter->text, "40");
    // The public id is filled in at the start, even though the counters are what the panel shows
    // until the friends look is opened.
    EXPECT_EQ(panel->tokenCounter->text, "A-777777");
    EXPECT_EQ(panel->connectStatus->color, (Color{0, 1, 0, 1}));

    // A profile change in the main-menu scene reaches the counters.
    PlayerInfoManager::inst()->SetPlayerInfoData(PlayerInfoData{.currency_parts = 1240});
    engine.RunFor(1);
    EXPECT_EQ(panel->valuta1Text->text, "1240");
}

// The start-up action by connection outcome: the indicator, the counters, and whether it waits.
TEST_F(MainMenuTest, TheStartUpActionFollowsTheConnectionOutcome) {
    // The third row, with both flags set, is the odd one: the indicator is red, the counters are
    // not filled and the action does not wait. Only the last row, where neither outcome is known,
    // leaves it waiting.
    struct Case {
        bool online, offline;
        Color indicator;
        bool counters;  // filled from the stored profile
        bool waits;
    } cases[] = {
        {true, false, {0, 1, 0, 1}, true, false},
        {false, true, {1, 0, 0, 1}, true, false},
        {true, true, {1, 0, 0, 1}, false, false},
        {false, false, {1, 0, 0, 1}, true, true},
    };
    StorePlayerInfo({.currency_parts = 9});
    Start(false, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "online " << c.online << " offline " << c.offline);
        // Reset on each round so that a "9" can only come from this call. As "-" is not a number,
        // the value appears at once and no frame is needed before the check.
        panel->valuta1Text->text = "-";
        main->online = c.online;
        main->offline = c.offline;
        panel->StartMainMenuAction();
        EXPECT_EQ(panel->connectStatus->color, c.indicator);
        EXPECT_EQ(panel->valuta1Text->text, c.counters ? "9" : "-");
        // The indicator's own listener stays; the action's is there only while it waits.
        EXPECT_EQ(main->connectionSuccesfull.Count(), c.waits ? 2 : 1);
        EXPECT_EQ(main->connectionFailed.Count(), c.waits ? 2 : 1);
    }
    // The outcome comes: the action runs again and stops waiting.
    main->online = true;
    // Relies on the last case above having left the action waiting. With online now set it takes
    // the connected path, and it must drop its listeners on both signals, not only on the one that
    // fired.
    main->connectionSuccesfull.Invoke();
    EXPECT_EQ(panel->connectStatus->color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(main->connectionSuccesfull.Count(), 1);
    EXPECT_EQ(main->connectionFailed.Count(), 1);

    // Later the backend is lost, then comes back: the indicator follows.
    main->online = false;
    main->offline = true;
    // Only the indicator's own listener is left by now, so this checks that it works without the
    // start-up action.
    main->connectionFailed.Invoke();
    EXPECT_EQ(panel->connectStatus->color, (Color{1, 0, 0, 1}));
    main->online = true;
    main->offline = false;
    main->connectionSuccesfull.Invoke();
    EXPECT_EQ(panel->connectStatus->color, (Color{0, 1, 0, 1}));
}

TEST_F(MainMenuTest, CurrencyButtonsExplainTheirCurrencyAndTheRatingNeedsTheConnection) {
    Start(true, false);
    struct Case {
        // A pointer to member lets the table name a button without the panel object; it is applied
        // to the live panel in the loop.
        Button* TopPanelController::*button;
        std::string_view text;
    } cases[] = {
        {&TopPanelController::valuta1Btn, GlobalStrings::currencyPartsDes},
        {&TopPanelController::valuta2Btn, GlobalStrings::currencyNanoDes},
        {&TopPanelController::valuta3Btn, GlobalStrings::currencyPlasmaDes},
        {&TopPanelController::raitingBtn, TopPanelController::kRaitingNotReady},
    };
    for (const Case& c : cases) {
        Tap(CentreOf(*(panel->*c.button)->gameObject()));
        EXPECT_EQ(ShownMessage(), c.text);
        // Closed after each button, since an open window's backdrop would take the next tap.
        ModalWindowController::CloseLayer();
        engine.RunFrame();
    }
    main->online = false;
    main->offline = true;
    // Clicked by code rather than tapped; the connection is checked in the button's handler, so
    // both ways lead to the same window.
    panel->raitingBtn->Click();
    EXPECT_NE(GameObject::Find("DisconnectedModalWindow"), nullptr);
    // The disconnected window must come in place of the rating's notice, not together with it.
    EXPECT_EQ(ShownMessage(), "");
}

TEST_F(MainMenuTest, TheFriendsLookShowsThePublicIdInPlaceOfTheCounters) {
    StorePlayerInfo({.public_id = "A-123456"});
    Start(true, false);
    // Swaps the two containers: the counters are hidden, the public id takes their place and the
    // rating button goes out of use.
    panel->OpenFriends();
    EXPECT_FALSE(panel->countersConteiner->activeSelf());
    EXPECT_TRUE(panel->tokenConteiner->activeSelf());
    EXPECT_EQ(panel->tokenCounter->text, "A-123456");
    EXPECT_FALSE(panel->raitingBtn->interactable);
    // Bringing the rating back makes its button usable again at once, with no frame in between.
    panel->RaitingRise();
    EXPECT_TRUE(panel->raitingBtn->interactable);
}

}  // namespace
