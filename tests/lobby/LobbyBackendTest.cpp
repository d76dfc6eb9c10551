// The battle setup's calls and the event routing against the real backend, run in this program on a
// free loopback port: an arena chosen, a refused purchase and a refused multiplayer search shown as
// errors, and a single-player start that opens the battle scene.
#include "LobbyTestWorld.h"
#include "tests/backend/ClientFrames.h"
#include "tests/servers/backend/BackendFixture.h"

#include "backend/ServerWebSocket.h"
#include "lobby/CombatRequestManager.h"
#include "lobby/EventListenerController.h"
#include "lobby/ModalWindowController.h"
#include "lobby/SceneController.h"
#include "lobby/ServerErrorModalWindow.h"
#include "lobby/SpawnerController.h"
#include "platform/ui/Text.h"
#include "profile/PlayerInfoManager.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace LobbyTest;
using namespace Zentrak::Assets::Projects::UI::Scripts::Rpc;

// Drives the lobby's own client code over a real socket. SetUp connects, signs in and stores the
// profile, so each test starts with an authenticated player and a CombatRequestManager whose
// results collect in `started`.
class LobbyBackendTest : public BackendTest::BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the server is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Set before the first ServerWebSocket::inst() below, because the port is known only once
        // the fixture's server is up.
        Settings::Set("backend.uri_main", "ws://127.0.0.1:" + std::to_string(server->port()));
        // Held in optionals so that the folder exists before the engine, and so that TearDown can
        // end both before the base fixture goes.
        folder_.emplace();
        engine_.emplace();
        main = StatusOnly(true, false);
        SpawnerController::inst()->screens.modalWindowController =
            Template("ModalWindowController", [](GameObject& root) { ModalWindowController::Build(root); });
        // One object is enough for the battle scene, since the test checks only the name of the
        // active scene.
        SceneManager::RegisterScene(std::string(GP::nameGame), [] { GameObject::Create("Battlefield"); });
        RegisterMainMenuScene();
        ASSERT_TRUE(engine_->LoadSceneNow(GP::nameMainMenuScene));
        SceneController::inst();
        backend = ServerWebSocket::inst();
        bool connected = false;
        backend->webSocketConnected += Delegate<void()>(&connected, [&] { connected = true; });
        ASSERT_TRUE(Frames([&] { return connected; }));
        EventListenerController::inst();
        // Empty means no answer yet. An answer that carries an error also ends the wait, and the
        // assertion after it then prints the error's code.
        std::optional<RpcResponse<ClientInfoData>> signedIn;
        backend->Send(Api::auth,
                      AuthLocalRequest{.device_id = "lobby-device",
                                       .pass = BackendTest::kPass,
                                       .client_info = AuthCommonResponse{.protocol_version = 1,
                                                                         .locale = "Russian",
                                                                         .ar_compatible = false,
                                                                         .device_os = "Android"}},
                      [&](const RpcResponse<ClientInfoData>& r) { signedIn = r; });
        ASSERT_TRUE(Frames([&] { return signedIn.has_value(); }));
        ASSERT_FALSE(signedIn->HasError()) << signedIn->error->code;
        // Arenas() and the test body read the profile from here, so it must be filled before they
        // run.
        PlayerInfoManager::inst()->SetClientInfoData(signedIn->result);
        requests = GameObject::Create("BattleMenu")->AddComponent<CombatRequestManager>();
        requests->startGame += Delegate<void(bool)>(this, [this](bool result) { started.push_back(result); });
    }
    // The reverse of SetUp: the engine ends while its store folder and the server still exist.
    // Settings are cleared last, which drops the server address and the storage folder set for
    // this test.
    void TearDown() override {
        engine_.reset();
        folder_.reset();
        BackendFixture::TearDown();
        Settings::Clear();
    }
    // Runs frames until `done` holds or 5 s have passed.
    template <class P>
    bool Frames(P done) {
        return RunFramesUntil(*engine_, done);
    }
    // Gives an empty string when no error window is open, so the tests can wait for the text to
    // become non-empty.
    static std::string ShownError() {
        auto* window = GameObject::FindObjectOfType<ServerErrorModalWindow>();
        return window ? window->descriptionText->text : std::string();
    }
    // Returns a reference into the stored profile, valid only while that data is not replaced.
    // Without an arena class it returns an empty one, so the size assertion fails cleanly instead
    // of the test indexing nothing.
    static const ItemClassesData& Arenas() {
        for (const ItemClassesData& c : PlayerInfoManager::inst()->clientInfoData->item_classes)
            if (c.name == "arena") return c;
        static const ItemClassesData none;
        return none;
    }

    std::optional<StoreFolder> folder_;
    std::optional<Engine> engine_;
    MainController* main = nullptr;
    ServerWebSocket* backend = nullptr;
    CombatRequestManager* requests = nullptr;
    // A list rather than a flag, so that comparing it with {false} or {true} also proves startGame
    // fired exactly once.
    std::vector<bool> started;
};

// The three parts share one connection and their order matters: the last part names no arena and
// expects the one sent in the second.
TEST_P(LobbyBackendTest, ARefusedPurchaseAndARefusedSearchAreShownAndASinglePlayerStartOpensTheBattle) {
    ASSERT_GE(Arenas().types.size(), 2u);
    PlayerInfoManager* store = PlayerInfoManager::inst();

    // An arena bought at a price the backend does not ask: refused, shown, nothing owned.
    const size_t items = store->clientInfoData->player_items.size();
    // The returned true is not the outcome; the refusal arrives in a later frame, hence the wait
    // for the error text.
    ASSERT_TRUE(requests->RequestBuyBattlefield(Arenas().types[1].id, 1));
    ASSERT_TRUE(Frames([] { return !ShownError().empty(); }));
    EXPECT_TRUE(ShownError().starts_with("ОШИБКА ЗАПРОСА К СЕРВЕРУ:")) << ShownError();
    EXPECT_EQ(store->clientInfoData->player_items.size(), items);
    // Closes the window and runs a frame, so that ShownError in the next part cannot find this
    // part's text.
    ModalWindowController::CloseLayer();
    engine_->RunFrame();

    // A multiplayer search with no relay behind the backend: refused, and the screen told so.
    store->singlePlayer = false;
    // Remembered to show that a refused search leaves the plasma balance as it was.
    const int32_t plasma = store->clientInfoData->player_info->currency_plasma;
    ASSERT_TRUE(requests->RequestSetBattlefield(Arenas().types[0].id));
    ASSERT_TRUE(Frames([&] { return !started.empty(); }));
    EXPECT_EQ(started, std::vector<bool>{false});
    EXPECT_EQ(store->activeArena, 0);
    EXPECT_EQ(store->clientInfoData->player_info->currency_plasma, plasma);
    EXPECT_NE(ShownError(), "");
    ModalWindowController::CloseLayer();
    engine_->RunFrame();

    // Single player: the backend's "game.started" opens the battle scene on the chosen arena.
    started.clear();
    store->singlePlayer = true;
    ASSERT_TRUE(requests->RequestMatchRequest());
    // Waits for both the callback and the stored event, since the arrival of one does not prove
    // that of the other.
    ASSERT_TRUE(Frames([&] { return !started.empty() && store->gameStartedEventData; }));
    EXPECT_EQ(started, std::vector<bool>{true});
    ASSERT_TRUE(store->gameStartedEventData->game_mode);
    EXPECT_TRUE(store->gameStartedEventData->game_mode->singleplayer);
    EXPECT_EQ(store->gameStartedEventData->game_mode->arena, Arenas().types[0].id);
    // The scene change may need further frames, and the active scene is checked for null in the
    // meantime.
    ASSERT_TRUE(Frames([] {
        const Scene* scene = SceneManager::GetActiveScene();
        return scene && scene->name() == GP::nameGame;
    }));
}

INSTANTIATE_TEST_SUITE_P(Stores, LobbyBackendTest, ::testing::Values(BackendTest::StoreKind::Sqlite),
                         BackendTest::StoreName);

}  // namespace
