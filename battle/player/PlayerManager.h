#pragma once
// Creates the local player's robot when the battle starts ("CreateGame") and, once the match controller
// made it, hands it to the input controller. Offline it is created at once as team 0 with the player's
// name and skin; online it waits for a host: the host creates it, a client asks the host to.
#include "battle/match/GamePlayManager.h"

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Routine.h"

#include <string>

namespace GamePlay {

class PlayerController;

class PlayerManager : public Component, public IPlayerManager {
public:
    // Carries the local player id once the local robot is on its way (the battle HUD subscribes).
    static inline Event<int> LocalPlayerIdEvent;

    PlayerController* playerController = nullptr;  // the child "PlayerController"
    GamePlayManager* gamePlayManager = nullptr;    // looked up when the manager starts

    // Builds the player manager with its input controller into the battle screen being built. The game's
    // composition does; a test of the battle's parts that makes its own robots leaves it out.
    static void Build();

    void CreatePlayer(bool online);
    void SetPlayer(RobotBehaviour* player) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnCreateGame(bool online);
    // Finds the match controller and becomes its player manager.
    void BindMatch();
    Routine JoinGame(std::string robotId);
};

}  // namespace GamePlay
