// The start-up's rules in one engine each: the waiting rule and the connection status, the name rules
// and the registration screen's answer to a refused name, the developer switch's presses, the loading
// routine's least wait, the scenes that build nothing, and the splash bar's 50 steps.
#include "lobby/MainController.h"
#include "lobby/OptionsController.h"
#include "lobby/OptionsFpsOverlay.h"
#include "lobby/RegistrationController.h"
#include "lobby/SceneController.h"
#include "lobby/SpawnerController.h"
#include "lobby/SplashScreenController.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Settings.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "profile/GP.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Every test's device store in a folder of its own run, and no backend to reach.
class StartupFlowTest : public ::testing::Test {
protected:
    // Runs once, before the first test's engine is built, so the settings are in place by then.
    // mkdtemp replaces the X's inside the string itself, which is why pattern must be writable and
    // holds the folder's real name afterwards.
    static void SetUpTestSuite() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brasmoria-flow-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        Settings::Set("storage.dir", pattern);
        Settings::Set("backend.uri_main", "ws://127.0.0.1:1");
    }
    // The folder and the static GP::testAuth outlive a single test, so both are reset here.
    // Without this a name or volume stored by one test would be the next one's starting state.
    void SetUp() override {
        KeyValueStore::Local().DeleteAll();
        KeyValueStore::Local().Save();
        GP::testAuth = false;
    }
    // A started MainController over an empty template set (nothing spawns but the backend connection).
    MainController* StartedMain() {
        // The frame lets the controller start before a test raises an outcome on it.
        SpawnerController::inst();
        MainController* main = MainController::inst();
        engine.RunFrame();
        return main;
    }
    // GoogleTest builds a new fixture for each test, so each one starts with its own engine,
    // already constructed when SetUp runs.
    Engine engine;
};

// WaitForStatus takes an owner, a handler for the online outcome and one for the offline outcome.
// Both handlers raise waited, but only the first raises online, so the two counters together tell
// which one ran and how often.
TEST_F(StartupFlowTest, AWaitingHandlerRunsOnceAStayingOneTwicePerSignIn) {
    MainController* main = StartedMain();
    int waited = 0, online = 0, stayed = 0;
    MainController::WaitForStatus(
        &waited, [&] { ++waited, ++online; }, [&] { ++waited; });
    main->connectionSuccesfull += Delegate<void()>(&stayed, [&] { ++stayed; });
    EXPECT_EQ(waited, 0);
    main->SuccessfulAuth();
    EXPECT_TRUE(main->online);
    EXPECT_FALSE(main->offline);
    EXPECT_TRUE(main->successfulAuthStatus);
    EXPECT_EQ(waited, 1);
    EXPECT_EQ(online, 1);
    // One sign-in raises the signal twice. A plain subscriber therefore runs twice, while the
    // waiting handler has unsubscribed after its first run and stays at one.
    EXPECT_EQ(stayed, 2);
    // A settled status answers at once, without subscribing.
    MainController::WaitForStatus(&waited, [&] { ++online; }, {});
    // The count goes from 1 to 2 inside the call itself, with no frame or signal in between.
    EXPECT_EQ(online, 2);
    EXPECT_EQ(main->connectionSuccesfull.Count(), 2);  // the controller's own and the staying one
}

TEST_F(StartupFlowTest, TheDeveloperSettingKeepsASuccessfulSignInOfflineAndAFailedOneIsOffline) {
    MainController* main = StartedMain();
    // The setting is read when the sign-in succeeds: the same call that would go online now ends
    // offline.
    main->developerOffline = true;
    main->SuccessfulAuth();
    EXPECT_FALSE(main->online);
    EXPECT_TRUE(main->offline);
    main->developerOffline = false;
    // The failure comes on the same controller after a success, so it also has to leave
    // successfulAuthStatus false.
    main->AuthFailed();
    EXPECT_FALSE(main->online);
    EXPECT_TRUE(main->offline);
    EXPECT_TRUE(main->authFailedStatus);
    EXPECT_FALSE(main->successfulAuthStatus);
    // A lost connection in a scene other than the main menu opens no window.
    main->WebSocketDisconnected();
    EXPECT_TRUE(main->webSocketDisconnectedStatus);
}

// Latin and Russian letters and digits pass, in either case. The letter ё is refused because
// Unicode places it outside the unbroken run from а to я, so a plain range check misses it. Only
// the exact spelling "Noname" is reserved; "noname" passes. The last two rows are broken byte
// sequences, which must be refused and not misread: "\xd0" opens a two-byte character whose second
// byte never comes.
TEST_F(StartupFlowTest, TheNameRules) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"Pilot7", true},    {"Пилот", true},
        {"ПИЛОТ2000", true}, {"абвгдежзийклмнопрстуфхцчшщъыьэюя", true},
        {"", false},         {"Noname", false},
        {"noname", true},    {"ёжик", false},
        {"ЁЖ", false},       {"two words", false},
        {"dot.", false},     {"x-y", false},
        {"tab\t", false},    {"Ωmega", false},
        {"\xff\xfe", false}, {"\xd0", false},  // not UTF-8, cut short
    };
    for (const Case& c : cases) EXPECT_EQ(RegistrationController::IsValidName(c.name), c.valid) << c.name;
}

TEST_F(StartupFlowTest, ARefusedNamePulsesTheHintFreesTheButtonAndSetsNothingOffline) {
    MainController* main = StartedMain();
    // Settles the status as offline, so the screen handles the name without a backend.
    main->AuthFailed();  // offline
    GameObject* root = GameObject::Create("Registration");
    RegistrationController* screen = RegistrationController::Build(*root);
    engine.RunFrame();
    ASSERT_TRUE(screen->selectNameWindow->activeSelf());  // offline, no name yet: the entry shows
    int pulses = 0;
    for (const char* bad : {"Noname", "", "ёлка", "a b"}) {
        screen->nickName->SetText(bad);
        screen->setNameBtn->Click();
        // The expected count grows inside the check, so each refused click must add exactly one
        // pulse, four after the loop.
        EXPECT_EQ(screen->pulseCount(), ++pulses) << bad;
        // The button must stay usable after a refusal, or the player could not try another name.
        EXPECT_TRUE(screen->setNameBtn->interactable) << bad;
        EXPECT_EQ(KeyValueStore::Local().GetInt(GP::localSetNick), 0) << bad;
    }
    // A refused name that is not empty is still kept as typed.
    EXPECT_EQ(KeyValueStore::Local().GetString(GP::nickName), "a b");
    // Twelve frames are enough for a pulse to finish, and the scale must come back to exactly 1
    // even after four pulses in a row.
    engine.RunFrames(12);
    EXPECT_FLOAT_EQ(screen->descriptionWindow->transform()->localScale().x, 1);  // the pulse is over
    screen->nickName->SetText("Пилот");
    screen->setNameBtn->Click();
    // An accepted name adds no pulse, so the count stays at four while the flag and the name are
    // stored.
    EXPECT_EQ(screen->pulseCount(), pulses);
    EXPECT_EQ(KeyValueStore::Local().GetInt(GP::localSetNick), 1);
    EXPECT_EQ(KeyValueStore::Local().GetString(GP::nickName), "Пилот");
}

TEST_F(StartupFlowTest, TheDeveloperSwitchTurnsOnAtTheFifthPressAndFlipsAtEachOneAfter) {
    // The switch shows the overlay from this template, so it has to be set before the first press.
    SpawnerController* spawner = SpawnerController::inst();
    spawner->screens.fpsOverlay =
        Template("FpsOverlay", [](GameObject& root) { OptionsFpsOverlay::Build(root); });
    GameObject* root = GameObject::Create("Options");
    OptionsController* options = OptionsController::Build(*root);
    engine.RunFrame();
    EXPECT_FALSE(options->developerBtn->interactable);  // a normal build: developer mode off
    // Index 0 is the first press. The first four do nothing, the fifth turns the mode on, and from
    // then on each press flips it: on at 5, 7 and 9, off at 6, 8 and 10.
    const bool expected[] = {false, false, false, false, true, false, true, false, true, false};
    for (int press = 0; press < 10; ++press) {
        options->OpenDeveloperOptions();
        // The overlay is checked after a frame, so that it has had time to appear or go.
        engine.RunFrame();
        EXPECT_EQ(GP::testAuth, expected[press]) << "press " << press + 1;
        EXPECT_EQ(OptionsFpsOverlay::registered() != nullptr, expected[press]) << "press " << press + 1;
    }
    // The flag is static, so a failed run could otherwise leave it on for tests outside this
    // fixture.
    GP::testAuth = false;
}

TEST_F(StartupFlowTest, TheVolumeSliderStoresItsValue) {
    GameObject* root = GameObject::Create("Options");
    OptionsController* options = OptionsController::Build(*root);
    engine.RunFrame();
    EXPECT_FLOAT_EQ(options->volumeSlider->value(), 1);  // nothing stored: full volume
    options->volumeSlider->SetValue(0);
    // The fallback passed here is 1, so reading 0 proves that the zero was stored and is not taken
    // for a missing value.
    EXPECT_FLOAT_EQ(KeyValueStore::Local().GetFloat(GP::volume, 1), 0);
}

TEST_F(StartupFlowTest, ASceneChangeWaitsASecondAndAForeignSceneBuildsNoScreen) {
    int registrations = 0;
    SceneManager::RegisterScene("FlowFrom", [] {});
    SceneManager::RegisterScene("FlowTo", [] {});
    SpawnerController* spawner = SpawnerController::inst();
    // The template only counts how often it is built, which shows whether CheckScene made a
    // registration screen.
    spawner->screens.registration = Template("Registration", [&](GameObject&) { ++registrations; });
    ASSERT_TRUE(engine.LoadSceneNow("FlowFrom"));
    SceneController* scenes = SceneController::inst();
    engine.RunFrame();
    scenes->ChangeScene("FlowTo");
    // Minus one means not arrived yet. The loop gives up after 200 frames, and a scene that never
    // opens then leaves -1, which fails the check below.
    double arrived = -1;
    for (int frame = 0; frame < 200 && arrived < 0; ++frame) {
        engine.RunFrame();
        if (SceneManager::GetActiveScene()->name() == "FlowTo") arrived = Time::timeAsDouble();
    }
    EXPECT_GE(arrived, SceneController::kLeastLoadingSeconds);
    // FlowTo is not one of the game's own scenes, so the check must build no screen and leave
    // layouts empty.
    scenes->CheckScene();
    EXPECT_EQ(registrations, 0);
    EXPECT_TRUE(scenes->layouts.empty());
}

TEST_F(StartupFlowTest, OneScreenAtATimeUnderTheMainCanvasAndOneBattleSetupAtMost) {
    int battleMenus = 0;
    SpawnerController* spawner = SpawnerController::inst();
    spawner->screens.battleMenu = Template("BattleMenu", [&](GameObject& root) {
        root.SetTag(std::string(TagNameKeeper::battleMenu));
        ++battleMenus;
    });
    spawner->screens.shop = Template("Shop", [](GameObject&) {});
    GameObject* canvas = GameObject::Create("MainCanvas");
    // The screens find their parent by this tag, so the canvas has to exist before the first one
    // is opened.
    canvas->SetTag(std::string(TagNameKeeper::mainCanvas));
    SceneController* scenes = SceneController::inst();
    scenes->InitiateToBattleScreen();
    ASSERT_EQ(scenes->layouts.size(), 1u);
    EXPECT_EQ(scenes->layouts.front()->transform().parent(), &canvas->transform());
    scenes->InitiateToBattleScreen();  // one is open: nothing new
    EXPECT_EQ(battleMenus, 1);
    // Another screen replaces every open one; the options screen opens on top without closing any.
    Ref<GameObject> battleMenu = scenes->layouts.front();
    scenes->InitiateShopScreen();
    // The replaced screen is gone by the end of this frame, and the Ref to it then reads false.
    engine.RunFrame();
    EXPECT_FALSE(battleMenu);
    ASSERT_EQ(scenes->layouts.size(), 1u);
    EXPECT_EQ(scenes->layouts.front()->name(), "Shop");
}

TEST_F(StartupFlowTest, ABattleSceneIsNotOpenedASecondTimeWhileItLoadsOrRuns) {
    int battles = 0;
    // The scene's builder counts its own runs, so battles tells how often the scene was really
    // opened, not how often it was asked for.
    SceneManager::RegisterScene(std::string(GP::nameGame), [&] { ++battles; });
    SceneManager::RegisterScene("FlowMenu", [] {});
    ASSERT_TRUE(engine.LoadSceneNow("FlowMenu"));
    SceneController* scenes = SceneController::inst();
    scenes->OpenGameScene();
    // No frame has run since the first call, so the scene is still loading and this request must
    // be dropped. The 120 frames that follow leave room for the least loading time.
    scenes->OpenGameScene();  // while it loads
    engine.RunFrames(120);
    EXPECT_EQ(battles, 1);
    // The battle is now the active scene, which is the other state in which a request must be
    // dropped.
    scenes->OpenGameScene();  // while it runs
    engine.RunFrames(120);
    EXPECT_EQ(battles, 1);
}

TEST_F(StartupFlowTest, TheSplashBarMovesByOneInFiftyFramesThenStops) {
    GameObject* root = GameObject::Create("SplashScreen");
    SplashScreenController* splash = SplashScreenController::Build(*root);
    // Progress is measured from the value the bar has after Build, so the test does not depend on
    // where it starts.
    const float start = splash->progressBar->value();
    engine.RunFrames(25);
    // Each frame adds 1/50, so 25 frames give 25 * 0.02 = 0.5. The tolerance allows the count to
    // be one step off.
    EXPECT_NEAR(splash->progressBar->value() - start, 0.5f, 0.021f);
    // This makes 65 frames, 15 more than the bar needs; it must stop at 1 and not run past it.
    engine.RunFrames(40);
    EXPECT_NEAR(splash->progressBar->value() - start, 1.0f, 1e-4f);
    EXPECT_TRUE(splash->filled());
    // While one is shown, another gives way.
    GameObject* second = GameObject::Create("SplashScreen");
    SplashScreenController::Build(*second);
    engine.RunFrame();
    // The first splash screen stays the registered one, and the newcomer does not take its place.
    EXPECT_EQ(SplashScreenController::registered(), splash);
}

}  // namespace
