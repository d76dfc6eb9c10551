// Pushed events reach the profile store before the screens hear of them, and the battle setup's calls
// handle their results; the events come in as the connection receives them.
#include "LobbyTestWorld.h"

#include "backend/ServerWebSocket.h"
#include "lobby/CombatRequestManager.h"
#include "lobby/EventListenerController.h"
#include "lobby/ModalWindowController.h"
#include "lobby/SceneController.h"
#include "lobby/ServerErrorModalWindow.h"
#include "lobby/SpawnerController.h"
#include "lobby/TopPanelController.h"
#include "platform/ui/Text.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace LobbyTest;
using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData;
template <class T>
using RpcResponse = Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse<T>;

// A small world without a network: a main menu scene, a disabled connection, a profile filled in
// by hand and the controller that listens for events. The tests push texts into the connection and
// then look at the store, the notifications and the windows.
class EventRoutingTest : public ::testing::Test {
public:  // the cases' checks look at the fixture
    void SetUp() override {
        main = StatusOnly(true, false);
        SpawnerController* spawner = SpawnerController::inst();
        // Only this window gets a template here. Its name is set explicitly because a test later
        // finds it by that name.
        spawner->screens.modalWindowController = Template("ModalWindowController", [](GameObject& root) {
            ModalWindowController::Build(root)->disconnectedModalWindow = Template(
                "DisconnectedModalWindow", [](GameObject& w) { w.SetName("DisconnectedModalWindow"); });
        });
        // The battle is a single empty object; the tests look only at which scene is active.
        SceneManager::RegisterScene(std::string(GP::nameGame), [] { GameObject::Create("Battlefield"); });
        RegisterMainMenuScene();
        ASSERT_TRUE(engine.LoadSceneNow(GP::nameMainMenuScene));
        // Not connected: the component's own start would try to.
        backend = GameObject::Create("ServerWebSocket")->AddComponent<ServerWebSocket>();
        backend->SetEnabled(false);
        SceneController::inst();
        store = PlayerInfoManager::inst();
        ClientInfoData profile;
        profile.player_info.emplace();
        profile.friend_list = {{"A-000001", "Один", true, true}, {"A-000002", "Два", true, false}};
        // The order matters: activeArena is a position in this list, so FOREST is 0, PLAZA 1, DAM
        // 2 and CITY 3.
        ItemClassesData arenas{.name = "arena"};
        for (const char* id : {"ARENA_FOREST", "ARENA_PLAZA", "ARENA_DAM", "ARENA_CITY"})
            arenas.types.push_back({.id = id});
        profile.item_classes = {arenas};
        store->clientInfoData = profile;
        events = EventListenerController::inst();
        engine.RunFrame();
    }
    // Queues and dispatches in one go, so the effects on the store can be checked as soon as this
    // returns, without running a frame.
    void Push(const std::string& text) {
        backend->EnqueueMessage(text);
        backend->Dispatch();
    }
    // Dereferences the store's profile, which SetUp has to have filled in.
    ClientInfoData& Profile() { return *store->clientInfoData; }

    // Declared before the engine and therefore destroyed after it.
    StoreFolder folder;
    Engine engine;
    MainController* main = nullptr;
    ServerWebSocket* backend = nullptr;
    PlayerInfoManager* store = nullptr;
    EventListenerController* events = nullptr;
};

// Each event's state change, looked at from inside its notification: screens hear of a change only
// after the store has it.
TEST_F(EventRoutingTest, EachNotificationComesAfterItsStateChange) {
    using Check = std::function<bool(EventRoutingTest&)>;
    // The cases share one store and build on each other, so their order counts: friend.online
    // brings back the friend that the case before it disconnected, and friend.game.canceled clears
    // the flag that the accepted invitation set.
    struct Case {
        const char* message;
        // A pointer to member, so that one loop can subscribe to a different notification of the
        // same controller for each case.
        Event<> EventListenerController::*notification;
        Check changed;
    } cases[] = {
        {R"({"method":"user.updated","params":{"player_info":{"currency_parts":77,"xp":5}}})",
         &EventListenerController::userUpdated,
         [](EventRoutingTest& t) { return t.Profile().player_info->currency_parts == 77; }},
        {R"({"method":"match.status","params":{"people_online":12,"players_matched":3}})",
         &EventListenerController::matchStatus,
         [](EventRoutingTest& t) {
             // The data is absent until the first such event, hence the test before the
             // dereference.
             return t.store->matchStatusEventData && t.store->matchStatusEventData->players_matched == 3;
         }},
        {R"({"method":"friend.newrequest","params":{"public_id":"A-000009","username":"Девять"}})",
         &EventListenerController::friendshipRequest,
         [](EventRoutingTest& t) { return t.Profile().incoming_friend_requests.size() == 1; }},
        {R"({"method":"friend.accepted","params":{"public_id":"A-000003","username":"Три"}})",
         &EventListenerController::addedNewFriend,
         [](EventRoutingTest& t) {
             // A new friend goes to the end of the list and counts as offline until an event says
             // otherwise.
             const FriendListData& added = t.Profile().friend_list.back();
             return added.public_id == "A-000003" && added.username == "Три" && !added.online;
         }},
        {R"({"method":"friend.disconnected","params":{"public_id":"A-000002"}})",
         &EventListenerController::friendDisconnected,
         [](EventRoutingTest& t) { return !t.Profile().friend_list[1].online; }},
        {R"({"method":"friend.online","params":{"public_id":"A-000002","username":"Два","enable_ar":true}})",
         &EventListenerController::friendOnline,
         [](EventRoutingTest& t) {
             return t.Profile().friend_list[1].online && t.Profile().friend_list[1].ar_compatible;
         }},
        {R"({"method":"friend.game.invitation.accepted","params":{"public_id":"A-000002"}})",
         &EventListenerController::friendGameIvitationAccepted,
         [](EventRoutingTest& t) { return t.store->findingGameWithFriend; }},
        {R"({"method":"friend.game.canceled","params":{"public_id":"A-000002"}})",
         &EventListenerController::friendGameCanceled,
         [](EventRoutingTest& t) { return !t.store->findingGameWithFriend; }},
        {R"({"method":"match.failed","params":{"reason":"timeout"}})", &EventListenerController::onGameCancel,
         [](EventRoutingTest& t) { return !t.store->findingGameWithFriend; }},
        {R"({"method":"friend.game.invitation","params":{"public_id":"A-000001","username":"Один","enable_ar":false}})",
         &EventListenerController::invitationToGame, [](EventRoutingTest&) { return true; }},
        {R"({"method":"game.started","params":{"players":[],"game_mode":{"edable_ar":false,"mode":"x","arena":"ARENA_DAM","singleplayer":true},"relay":null,"token":9}})",
         &EventListenerController::onGameStarted,
         [](EventRoutingTest& t) {
             // ARENA_DAM is the third arena, hence position 2. The start also has to leave the
             // search with a friend switched off.
             return t.store->gameStartedEventData && t.store->gameStartedEventData->token == 9 &&
                    t.store->singlePlayer && t.store->activeArena == 2 && !t.store->findingGameWithFriend;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        int raised = 0;
        bool changedFirst = false;
        Event<>& notification = events->*c.notification;
        notification += Delegate<void()>(&raised, [&] {
            ++raised;
            // Evaluated while the notification is being raised; a store updated only afterwards
            // would leave this false even though the final state is right.
            changedFirst = c.changed(*this);
        });
        Push(c.message);
        EXPECT_EQ(raised, 1);
        EXPECT_TRUE(changedFirst);
        // The address of `raised` identifies the subscription, so an empty function is enough to
        // remove it. It must go before the iteration ends, because the handler refers to that
        // iteration's locals.
        notification -= Delegate<void()>(&raised, [] {});
    }
    // The scene change is not expected within Push; the engine runs for a while before the active
    // scene is checked.
    engine.RunFor(1.5);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), GP::nameGame) << "game.started opens the battle";
    Push(
        R"({"method":"game.started","params":{"game_mode":{"arena":"ARENA_CITY","singleplayer":false},"token":10}})");
    EXPECT_EQ(store->gameStartedEventData->token, 9) << "a start during the battle is dropped";
}

TEST_F(EventRoutingTest, ARevokedFriendGoesAndAnUnknownOneChangesNothing) {
    // The list carries over between cases. The last one revokes the same id again, which is
    // unknown by then and must change nothing.
    struct Case {
        const char* publicId;
        std::vector<std::string> left;
    } cases[] = {
        {"A-000404", {"A-000001", "A-000002"}},
        {"A-000001", {"A-000002"}},
        {"A-000001", {"A-000002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.publicId);
        // The username sent matches no stored friend, so the public id alone has to decide who is
        // removed.
        Push(std::string(R"({"method":"friend.revoked","params":{"public_id":")") + c.publicId +
             R"(","username":"x"}})");
        std::vector<std::string> left;
        for (const FriendListData& f : Profile().friend_list) left.push_back(f.public_id);
        EXPECT_EQ(left, c.left);
    }
}

TEST_F(EventRoutingTest, RepeatedFriendRequestsAreKeptAsSent) {
    for (int i = 0; i < 2; ++i)
        Push(R"({"method":"friend.newrequest","params":{"public_id":"A-000009","username":"Девять"}})");
    // Two entries with one public id: requests are appended without looking for duplicates. The
    // assertion stops the test before index 1 is read from a shorter list.
    ASSERT_EQ(Profile().incoming_friend_requests.size(), 2u);
    EXPECT_EQ(Profile().incoming_friend_requests[1].public_id, "A-000009");
}

TEST_F(EventRoutingTest, GameStartedOpensTheBattleOverAnyScreen) {
    GameObject* friends = GameObject::Create("Friends");
    // Stands for an open screen, which must not keep the battle from starting.
    SceneController::inst()->layouts.push_back(friends);
    Push(
        R"({"method":"game.started","params":{"game_mode":{"arena":"ARENA_PLAZA","singleplayer":false},"token":1}})");
    engine.RunFor(1.5);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), GP::nameGame);
    EXPECT_FALSE(store->singlePlayer);
    EXPECT_EQ(store->activeArena, 1);
}

TEST_F(EventRoutingTest, EverySubscriptionIsKeptAndEndsWithTheController) {
    // Twelve are the eleven events of the table above plus friend.revoked; listening to another
    // event means raising both counts.
    EXPECT_EQ(events->onDestroy.size(), 12u);
    EXPECT_EQ(backend->eventLiseners.size(), 12u);
    for (const RpcSubscription& s : events->onDestroy) EXPECT_TRUE(s.active());
    // Takes effect at once, so the push that follows already finds no listener. `events` must not
    // be used from here on.
    Object::DestroyImmediate(events->gameObject());
    Push(R"({"method":"friend.newrequest","params":{"public_id":"A-000009","username":"Девять"}})");
    EXPECT_TRUE(Profile().incoming_friend_requests.empty());
    // The channels themselves stay in the connection's map; only their listeners are gone.
    for (const auto& [name, channel] : backend->eventLiseners) EXPECT_TRUE(channel->Empty()) << name;
}

class CombatRequestTest : public EventRoutingTest {
protected:
    void SetUp() override {
        EventRoutingTest::SetUp();
        requests = GameObject::Create("BattleMenu")->AddComponent<CombatRequestManager>();
        requests->startGame += Delegate<void(bool)>(this, [this](bool result) {
            started.push_back(result);
            // Sampled during startGame, which lets a test tell a window shown after the start from
            // one shown before it.
            errorShownBeforeStart = GameObject::FindObjectOfType<ServerErrorModalWindow>() != nullptr;
        });
        requests->stopWaitingMatch += Delegate<void()>(this, [this] { ++stopped; });
    }
    static bool ErrorShown() { return GameObject::FindObjectOfType<ServerErrorModalWindow>() != nullptr; }

    CombatRequestManager* requests = nullptr;
    std::vector<bool> started;
    bool errorShownBeforeStart = false;
    int stopped = 0;
};

// Entering a search takes one plasma off, and only a multiplayer one; a refused request still starts a
// single-player battle offline, and the error is shown after that.
TEST_F(CombatRequestTest, AMatchRequestsResultDecidesThePlasmaAndTheStart) {
    // Read a row as mode, plasma before, result, error, plasma after, start argument. A granted
    // multiplayer search turns 3 into 2, but 0 stays 0 and does not go negative; single player
    // keeps its 3. startGame is raised in every row, carrying the result. The last row is refused
    // without an error record and must still show the window.
    struct Case {
        bool singlePlayer;
        int plasma;
        bool result;
        const char* error;  // null: none
        int plasmaAfter;
        bool startedWith;
    } cases[] = {
        {false, 0, true, nullptr, 0, true},          {false, 3, true, nullptr, 2, true},
        {false, 1, true, nullptr, 0, true},          {true, 3, true, nullptr, 3, true},
        {true, 3, false, "NO_PERMISSION", 3, false}, {false, 3, false, "MATCH_ALREADY", 3, false},
        {false, 3, false, nullptr, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "single " << c.singlePlayer << " plasma " << c.plasma << " result " << c.result);
        store->singlePlayer = c.singlePlayer;
        Profile().player_info->currency_plasma = c.plasma;
        started.clear();
        RpcResponse<bool> response{.result = c.result};
        if (c.error) response.error = RpcErrorData{.code = c.error};
        requests->CallbackMatchRequest(response);
        EXPECT_EQ(Profile().player_info->currency_plasma, c.plasmaAfter);
        // Comparing with a one-element list checks both the argument and that the start was raised
        // exactly once.
        EXPECT_EQ(started, std::vector<bool>{c.startedWith});
        EXPECT_FALSE(errorShownBeforeStart);
        EXPECT_EQ(ErrorShown(), !c.result);
        // Closes the window and runs a frame, so that the next case's check does not find this
        // one's error.
        ModalWindowController::CloseLayer();
        engine.RunFrame();
    }
}

TEST_F(CombatRequestTest, TheChosenArenaIsTakenByItsPositionOrReportedMissing) {
    requests->CallbackSetBattlefield("ARENA_CITY", RpcResponse<bool>{.result = true});
    EXPECT_EQ(store->activeArena, 3);
    EXPECT_EQ(Profile().player_info->active_arena, 3);
    EXPECT_FALSE(ErrorShown());

    // The answer is positive but the id is not in the profile's list, so the position stays at 3
    // and an error is shown.
    requests->CallbackSetBattlefield("ARENA_MOON", RpcResponse<bool>{.result = true});
    EXPECT_EQ(store->activeArena, 3);
    ASSERT_TRUE(ErrorShown()) << "the error window without a record";
    EXPECT_EQ(GameObject::FindObjectOfType<ServerErrorModalWindow>()->descriptionText->text,
              "ОШИБКА ЗАПРОСА К СЕРВЕРУ: \n ");
    ModalWindowController::CloseLayer();
    engine.RunFrame();

    // A refusal leaves the arena at 3, although ARENA_DAM is known at position 2, and stops the
    // waiting once.
    requests->CallbackSetBattlefield("ARENA_DAM",
                                     RpcResponse<bool>{.error = RpcErrorData{.code = "NO_FUNDS"}});
    EXPECT_EQ(store->activeArena, 3);
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(ErrorShown());
}

TEST_F(CombatRequestTest, APurchaseClosesTheDialogAndAppliesWhatItBought) {
    int rebuilt = 0;
    requests->battlefieldsChanged += Delegate<void()>(&rebuilt, [&] { ++rebuilt; });
    // Gives the callback an open dialog to close; the layer is gone after the next frame.
    ModalWindowController::Layer()->OpenMessageModalWindow("ПОДТВЕРДИТЕ ПОКУПКУ");
    ItemPurchaseResponse bought{.new_item = PlayerItemData{._id = 41, .item_type_s = "ARENA_DAM"},
                                .player_info = PlayerInfoData{.currency_parts = 10},
                                .shop = Shop{}};
    requests->CallbackPurchase(RpcResponse<ItemPurchaseResponse>{.result = bought});
    engine.RunFrame();
    EXPECT_EQ(ModalWindowController::registered(), nullptr);
    ASSERT_EQ(Profile().player_items.size(), 1u);
    EXPECT_EQ(Profile().player_items[0]._id, 41);
    EXPECT_EQ(Profile().player_info->currency_parts, 10);
    EXPECT_EQ(rebuilt, 1);

    // A refused purchase shows the error and leaves the items alone, and battlefieldsChanged is
    // not raised a second time.
    requests->CallbackPurchase(RpcResponse<ItemPurchaseResponse>{.error = RpcErrorData{.code = "NO_FUNDS"}});
    EXPECT_TRUE(ErrorShown());
    EXPECT_EQ(Profile().player_items.size(), 1u);
    EXPECT_EQ(rebuilt, 1);
}

TEST_F(CombatRequestTest, ACancelOfflineStopsTheWaitingAndSaysSo) {
    main->online = false;
    main->offline = true;
    // False means that no request went out, yet the waiting still has to stop, or the player would
    // be stuck in the search.
    EXPECT_FALSE(requests->RequestMatchCancel());
    EXPECT_EQ(stopped, 1);
    EXPECT_NE(GameObject::Find("DisconnectedModalWindow"), nullptr);

    // Each answer to a cancel stops the waiting, a refusal included; the refusal also shows its
    // error.
    requests->CallbackMatchCancel(RpcResponse<bool>{.result = true});
    EXPECT_EQ(stopped, 2);
    requests->CallbackMatchCancel(RpcResponse<bool>{.error = RpcErrorData{.code = "NO_PERMISSION"}});
    EXPECT_EQ(stopped, 3);
    EXPECT_TRUE(ErrorShown());
}

}  // namespace
