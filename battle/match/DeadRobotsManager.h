#pragma once
// Keeps one wreck per robot, made when the robot is created, and shows it where the robot died; the
// same wreck is shown again at the player's next death.
#include "platform/core/Component.h"
#include "platform/core/Object.h"

#include <map>
#include <optional>
#include <string>

class GameObject;
class Transform;

namespace GamePlay {

class GamePlayManager;

class DeadRobotsManager : public Component {
public:
    std::map<int, Ref<GameObject>> deadRobots;  // player id -> the wreck of that player's robot
    Transform* parentAnchor = nullptr;          // the battlefield's anchor, found on "CreateGame"
    GamePlayManager* gamePlayManager = nullptr;

    // Makes the inactive wreck "DeadRobot_<playerId>" from the template "Dead_<deadRobotId>" with the
    // skin picture; refused with an error when the player already has one.
    void AddDeadRobot(int playerId, int deadRobotId, const std::optional<std::string>& skinTexture);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCreateGame(bool isOnline);
    void OnAddScore(int attackerId, int diedId);
    Transform* Anchor();
};

}  // namespace GamePlay
