#pragma once
// In AR mode an on-screen arrow turns toward the local robot while the robot is off screen. In 3D mode
// the finder switches itself off the first time the local robot is enabled.
#include "platform/core/Component.h"

class GameObject;

namespace GamePlay {

struct IDamagable;

class PlayerFinder : public Component {
public:
    static constexpr float kRayLength = 2000;

    // Builds the finder with its arrow into the battle screen being built.
    static void Build();

    GameObject* searcher = nullptr;  // the arrow
    IDamagable* player = nullptr;    // the local robot, once known
    bool isVisible = false;          // the local robot is on screen

    void OnLocalPlayerRobotEnabled(bool value);
    void OnRenderPlayer(bool visible);

protected:
    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    bool listeningEnabled_ = false;
    bool listeningRender_ = false;
};

}  // namespace GamePlay
