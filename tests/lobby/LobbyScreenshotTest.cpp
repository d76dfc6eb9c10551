// The main menu with its top panel and the robot on the turntable, then a server error window over it,
// drawn in a real window (a virtual display in CI) at two window sizes and looked at. With
// BRASMORIA_SCREENSHOT_DIR set the pictures are kept there.
#include "LobbyTestWorld.h"
#include "tests/e2e/Picture.h"

#include "backend/RecordJson.h"
#include "battle/content/Content.h"
#include "battle/hud/HudSprites.h"
#include "lobby/MachinesSpawnerController.h"
#include "lobby/MainMenuController.h"
#include "lobby/ModalWindowController.h"
#include "lobby/SceneController.h"
#include "lobby/SpawnerController.h"
#include "lobby/TopPanelController.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/gl/RenderSystem.h"
#include "platform/render/gl/Window.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace LobbyTest;
using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData;

// Channels run from 0 to 255. (230, 110, 20) counts as orange, while (230, 110, 80) fails on blue;
// the margins leave room for shading and smoothed edges.
bool Orange(int r, int g, int b) { return r > 180 && g > 80 && g < 140 && b < 60; }
// Only nearly full white counts, so the blended edges of letters are left out and the shares
// expected of text below are small.
bool White(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }
bool Green(int r, int g, int b) { return g > 200 && r < 60 && b < 60; }

// The parameter is the window's width and height in pixels.
class LobbyScreenshotTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(LobbyScreenshotTest, TheMainMenuAndAServerErrorOverIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const auto [width, height] = GetParam();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const char* keep = std::getenv("BRASMORIA_SCREENSHOT_DIR");
    // Without the variable the pictures go to the system's temporary folder and are deleted once
    // they have been loaded.
    const std::filesystem::path dir =
        keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path();
    const std::string menuPng = (dir / ("lobby-menu-" + size + ".png")).string();
    const std::string errorPng = (dir / ("lobby-server-error-" + size + ".png")).string();

    // Declared before the engine, so the store is in place for the profile written below and is
    // removed only after the engine has gone.
    StoreFolder folder;
    ASSERT_TRUE(GamePlay::LoadContent(GamePlay::DefaultContentDirectory()));
    GamePlay::HudSprites::Register();
    Engine engine;
    std::unique_ptr<Window> window = Window::Open({.width = width, .height = height, .vsync = false});
    ASSERT_NE(window, nullptr);
    RenderSystem render(*window, GamePlay::DefaultContentDirectory());
    // The engine is given a pointer to a local object, which is why the system is removed again
    // before the test ends.
    engine.AddSystem(&render);

    // The name and profile are stored before the scene loads, so the top panel has values to show
    // when it opens.
    KeyValueStore::Local().SetString(GP::nickName, "Стальной Ёж");
    KeyValueStore::Local().SetString(GP::playerInfo,
                                     RecordJson::ToStorageText(PlayerInfoData{.public_id = "A-204817",
                                                                              .currency_parts = 12500,
                                                                              .currency_nano = 340,
                                                                              .currency_plasma = 7,
                                                                              .xp = 1860}));
    MainController* main = StatusOnly(true, false);
    main->machinesSpawnerControllerStatus = true;
    SpawnerController* spawner = SpawnerController::inst();
    spawner->screens.mainMenu =
        Template("MainMenu", [](GameObject& root) { MainMenuController::Build(root); });
    spawner->screens.topPanel =
        Template("TopPanel", [](GameObject& root) { TopPanelController::Build(root); });
    spawner->screens.modalWindowController =
        Template("ModalWindowController", [](GameObject& root) { ModalWindowController::Build(root); });
    // Registers its own version of the main-menu scene, because a picture also needs a camera and
    // a light, which RegisterMainMenuScene does not create.
    SceneManager::RegisterScene(std::string(GP::nameMainMenuScene), [] {
        GameObject* camera = GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        auto* view = camera->AddComponent<Camera>();
        view->clearFlags = CameraClearFlags::SolidColor;
        // In 8-bit channels this is about 18, 20 and 31, a sum near 69. That stays under the 120
        // which the robot check at the end asks for, so bare background does not pass as the
        // robot.
        view->backgroundColor = Color{0.07f, 0.08f, 0.12f, 1};
        GameObject* light = GameObject::Create("Light");
        light->AddComponent<Light>();
        light->transform().SetRotation(Quaternion::Euler(50, -30, 0));
        Canvas* canvas = UiBuild::MakeCanvas("MainCanvas", nullptr, 0);
        canvas->gameObject()->SetTag("MainCanvas");
        RotationManager::Build(nullptr, {0, -1.2f, 7.5f});
    });
    ASSERT_TRUE(engine.LoadSceneNow(GP::nameMainMenuScene));
    MachinesSpawnerController::inst();
    SceneController::inst();
    engine.RunFor(2);  // the menu's opening and the counters' run
    ASSERT_TRUE(render.SaveScreenshot(menuPng));

    const RpcErrorData error{.code = "NO_FUNDS", .details = ""};
    ModalWindowController::Layer()->OpenServerErrorModalWindow(&error);
    // A few frames let the new window be laid out and drawn before the picture is taken.
    engine.RunFrames(3);
    ASSERT_TRUE(render.SaveScreenshot(errorPng));
    // The longest of the menu's notices, in the message window.
    ModalWindowController::CloseLayer();
    // Lets the closed layer go first, so that the message is pictured without the error window.
    engine.RunFrame();
    ModalWindowController::Layer()->OpenMessageModalWindow(std::string(MainMenuController::kFriendsNotReady));
    engine.RunFrames(3);
    const std::string messagePng = (dir / ("lobby-message-" + size + ".png")).string();
    ASSERT_TRUE(render.SaveScreenshot(messagePng));
    // The renderer is declared after the engine and so is destroyed before it; the engine must not
    // keep a pointer to it.
    engine.RemoveSystem(&render);

    Picture menu, withError, message;
    ASSERT_TRUE(menu.Load(menuPng));
    ASSERT_TRUE(withError.Load(errorPng));
    ASSERT_TRUE(message.Load(messagePng));
    // The pictures are in memory by now, so the files can go before the checks, and a failed
    // expectation below leaves none behind.
    if (!keep)
        for (const std::string& png : {menuPng, errorPng, messagePng}) std::filesystem::remove(png);
    // The picture must have the size asked for. The areas given to Share below are fractions of it
    // (left, top, right, bottom), so the same numbers serve both sizes: 0.72 to 0.96 across is
    // about 922 to 1229 at a width of 1280.
    EXPECT_EQ(menu.width, width);
    EXPECT_EQ(menu.height, height);
    // The battle button bottom right, bright, then dimmed by the backdrop.
    EXPECT_GT(menu.Share(0.72, 0.83, 0.96, 0.93, Orange), 0.5);
    // The same area as in the menu picture. The backdrop has to darken the button far enough that
    // almost none of it still passes as orange.
    EXPECT_LT(withError.Share(0.72, 0.83, 0.96, 0.93, Orange), 0.02);
    // The connection indicator, green, at the left of the strip.
    EXPECT_GT(menu.Share(0.005, 0.03, 0.04, 0.1, Green), 0.05);
    // Words on the strip and in the menu's buttons; the error window's text in the middle.
    EXPECT_GT(menu.Share(0.03, 0.02, 0.3, 0.11, White), 0.01);
    // The button column at the left; its threshold is lower than the strip's because the letters
    // fill less of this larger area.
    EXPECT_GT(menu.Share(0.04, 0.3, 0.25, 0.65, White), 0.005);
    EXPECT_GT(withError.Share(0.3, 0.3, 0.7, 0.55, White), 0.01);
    EXPECT_GT(message.Share(0.3, 0.3, 0.7, 0.55, White), 0.01);
    // The robot stands in the middle: something other than the background there.
    EXPECT_GT(menu.Share(0.4, 0.35, 0.6, 0.75, [](int r, int g, int b) { return r + g + b > 120; }), 0.05);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LobbyScreenshotTest,
                         ::testing::Values(std::pair{1280, 720}, std::pair{1920, 1080}),
                         [](const auto& info) {
                             // Gives names such as 1280x720; a test name may hold only letters,
                             // digits and underscores.
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
