#pragma once
// Every event the backend pushes, heard once for the whole run: each handler updates the profile store
// first, then raises its notification for the screens that listen. The subscriptions are kept in
// `onDestroy` and end with the controller.
#include "backend/ServerWebSocket.h"
#include "platform/core/Delegate.h"
#include "platform/core/Singleton.h"

#include <vector>

class EventListenerController : public Singleton<EventListenerController> {
public:
    std::vector<RpcSubscription> onDestroy;

    Event<> userUpdated;
    Event<> matchStatus;
    Event<> friendshipRequest;
    Event<> addedNewFriend;
    Event<> removeFromFriends;
    Event<> invitationToGame;
    Event<> friendGameIvitationAccepted;
    Event<> friendGameCanceled;
    Event<> friendOnline;
    Event<> friendDisconnected;
    Event<> onGameStarted;
    Event<> onGameCancel;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void UserUpdated(const UserUpdatedEventData& data);
    void MatchStatus(const MatchStatusEventData& data);
    void FriendshipRequest(const FriendFullEventData& data);
    void AddedNewFriend(const FriendFullEventData& data);
    void RemoveFromFriends(const FriendFullEventData& data);
    void InvitationToGame(const FriendGameInvitationEventData& data);
    void FriendGameInvitationAccepted(const FriendWithIdEventData& data);
    void FriendGameCanceled(const FriendWithIdEventData& data);
    void FriendOnline(const FriendGameInvitationEventData& data);
    void FriendDisconnected(const FriendWithIdEventData& data);
    void GameStarted(const GameStartedEventData& data);
    void MatchFailed(const MatchFailedEventData& data);
};
