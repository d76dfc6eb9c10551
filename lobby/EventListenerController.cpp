/*
 * Receives the backend's pushed events, writes their data to the profile store and then tells the
 * screens through its own events. Start subscribes one handler per backend event and OnDestroy
 * ends all the subscriptions. Handlers that store data do so before raising their event, so
 * listeners can read the store straight away. Two of them also move the player to another screen:
 * an accepted invitation and a started game.
 */
#include "EventListenerController.h"

#include "ModalWindowController.h"
#include "SceneController.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "profile/GP.h"
#include "profile/PlayerInfoManager.h"

#include <algorithm>

namespace {

// Creates an empty profile when there is none, so a friend event that comes before the profile
// still has a list to go into.
ClientInfoData& Profile() {
    PlayerInfoManager* store = PlayerInfoManager::inst();
    if (!store->clientInfoData) store->clientInfoData.emplace();
    return *store->clientInfoData;
}

// The battle's arena becomes the active scene, so a battle is looked for by its own scene.
bool InBattle() {
    // Either battle scene counts, but only once it is loaded; a scene that is missing or still
    // loading is passed over.
    for (std::string_view name : {GP::nameGame, GP::nameTutorGame})
        if (const Scene* scene = SceneManager::GetSceneByName(name); scene && scene->isLoaded()) return true;
    return false;
}

}  // namespace

void EventListenerController::Start() {
    ServerWebSocket* backend = ServerWebSocket::inst();
    // Param is taken from the event's type, so a handler whose argument doesn't match its event
    // fails to compile.
    auto listen = [&](const auto& event, auto handler) {
        using Param = typename std::decay_t<decltype(event)>::Param;
        // The inner lambda outlives Start, so it copies the handler and holds a raw pointer to
        // this component. The subscription is kept so that OnDestroy can end it.
        onDestroy.push_back(
            backend->AddEventListener(event, [this, handler](const Param& data) { (this->*handler)(data); }));
    };
    listen(ApiEvents::userUpdated, &EventListenerController::UserUpdated);
    listen(ApiEvents::matchStatus, &EventListenerController::MatchStatus);
    listen(ApiEvents::friendNewrequest, &EventListenerController::FriendshipRequest);
    listen(ApiEvents::friendAccepted, &EventListenerController::AddedNewFriend);
    listen(ApiEvents::friendRevoked, &EventListenerController::RemoveFromFriends);
    listen(ApiEvents::friendGameInvitation, &EventListenerController::InvitationToGame);
    listen(ApiEvents::friendGameIvitationAccepted, &EventListenerController::FriendGameInvitationAccepted);
    listen(ApiEvents::friendGameCanceled, &EventListenerController::FriendGameCanceled);
    listen(ApiEvents::friendOnline, &EventListenerController::FriendOnline);
    listen(ApiEvents::friendDisconnected, &EventListenerController::FriendDisconnected);
    listen(ApiEvents::gameStarted, &EventListenerController::GameStarted);
    listen(ApiEvents::matchFailed, &EventListenerController::MatchFailed);
}

void EventListenerController::OnDestroy() {
    // Without this the backend could call a handler on a destroyed component, since the callbacks
    // don't keep it alive.
    for (RpcSubscription& subscription : onDestroy) subscription.Dispose();
    onDestroy.clear();
}

void EventListenerController::UserUpdated(const UserUpdatedEventData& data) {
    PlayerInfoManager::inst()->SetPlayerInfoData(data.player_info);
    userUpdated.Invoke();
}

void EventListenerController::MatchStatus(const MatchStatusEventData& data) {
    // Only the latest status is kept; each event overwrites the one before.
    PlayerInfoManager::inst()->matchStatusEventData = data;
    matchStatus.Invoke();
}

void EventListenerController::FriendshipRequest(const FriendFullEventData& data) {
    // A second request from the same player is kept as a second entry, as the backend sent it.
    Profile().incoming_friend_requests.push_back({data.public_id, data.username});
    friendshipRequest.Invoke();
}

void EventListenerController::AddedNewFriend(const FriendFullEventData& data) {
    // The new friend starts with both flags false. There is no check for an id already in the
    // list.
    Profile().friend_list.push_back({data.public_id, data.username, false, false});
    addedNewFriend.Invoke();
}

void EventListenerController::RemoveFromFriends(const FriendFullEventData& data) {
    std::vector<FriendListData>& friends = Profile().friend_list;
    auto found = std::find_if(friends.begin(), friends.end(),
                              [&](const FriendListData& f) { return f.public_id == data.public_id; });
    // An unknown id leaves the list as it is, and listeners are told either way. Only the first
    // entry with the id is erased.
    if (found != friends.end()) friends.erase(found);
    removeFromFriends.Invoke();
}

void EventListenerController::InvitationToGame(const FriendGameInvitationEventData& data) {
    // The invitation isn't stored: its details go only to the window, and the event carries none.
    // With no modal layer, the event is all that happens.
    invitationToGame.Invoke();
    if (ModalWindowController* layer = ModalWindowController::Layer())
        layer->OpenInviteGameModalWindow(data.public_id, data.username, data.enable_ar);
}

void EventListenerController::FriendGameInvitationAccepted(const FriendWithIdEventData&) {
    // Set before the battle screen is asked for, so that the screen can already find the flag in
    // the store.
    PlayerInfoManager::inst()->findingGameWithFriend = true;
    SceneController::inst()->InitiateToBattleScreen();
    friendGameIvitationAccepted.Invoke();
}

void EventListenerController::FriendGameCanceled(const FriendWithIdEventData&) {
    // Clears what the acceptance set, so that the store no longer reports a search with a friend.
    PlayerInfoManager::inst()->findingGameWithFriend = false;
    friendGameCanceled.Invoke();
}

void EventListenerController::FriendOnline(const FriendGameInvitationEventData& data) {
    PlayerInfoManager::inst()->FriendOnline(data);
    friendOnline.Invoke();
}

void EventListenerController::FriendDisconnected(const FriendWithIdEventData& data) {
    // Only the id is needed here; the store finds the friend and updates its state.
    PlayerInfoManager::inst()->FriendDisconnected(data.public_id);
    friendDisconnected.Invoke();
}

void EventListenerController::GameStarted(const GameStartedEventData& data) {
    // A battle under way is not replaced by a late or repeated start.
    if (InBattle()) {
        Debug::LogWarning(
            "Method: 'GameStarted', Message: 'a battle is already running; the event is dropped'");
        return;
    }
    PlayerInfoManager* store = PlayerInfoManager::inst();
    // The search with a friend is over once a game starts, however it was found.
    store->findingGameWithFriend = false;
    store->gameStartedEventData = data;
    // The mode is optional. Without it, the single-player flag and the arena keep the values they
    // had before this event.
    if (data.game_mode) {
        store->singlePlayer = data.game_mode->singleplayer;
        store->SetArenaById(data.game_mode->arena);
    }
    // The store is filled first because the scene opened here belongs to the battle just
    // described; listeners are told after the opening is requested.
    SceneController::inst()->OpenGameScene();
    onGameStarted.Invoke();
}

void EventListenerController::MatchFailed(const MatchFailedEventData&) {
    // The failure's details are not used; the flag is cleared before listeners hear that the game
    // is off.
    PlayerInfoManager::inst()->findingGameWithFriend = false;
    onGameCancel.Invoke();
}
