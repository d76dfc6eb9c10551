#pragma once
// The battle screen with its HUD, a local player (team 0) and a bot (team 1), and a main camera that a
// test places where it needs it.
#include "BattleFixture.h"

#include "battle/abilities/RobotsAbilitiesManager.h"
#include "battle/hud/HUD.h"
#include "battle/player/PlayerAim.h"

#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace BattleTest {

class HudFixture : public BattleFixture {
protected:
    // The battle up to "CreateGame" with both robots made and spawned; `withAim` gives the local robot the
    // sight the player manager gives it in the game, so that the crosshair is made.
    void StartDuel(bool withAim = false) {
        StartBattle();
        hud = HUD::Instance();
        ASSERT_NE(hud, nullptr);
        abilities = RobotsAbilitiesManager::Instance();
        player = Create(0, "UNIT_0", 0);
        bot = Create(1, "BOT_1", 1);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(bot, nullptr);
        if (withAim) player->gameObject()->AddComponent<PlayerAim>();
        engine.RunFrames(2);  // the first spawn
        ASSERT_TRUE(player->IsAlive());
    }

    // A camera tagged "MainCamera" at `position` looking at `target`.
    Camera* PlaceCamera(Vector3 position, Vector3 target) {
        if (!camera) {
            GameObject* object = GameObject::Create("Main Camera");
            object->SetTag("MainCamera");
            camera = object->AddComponent<Camera>();
        }
        camera->transform()->SetPosition(position);
        camera->transform()->LookAt(target);
        return camera;
    }

    // The player faces away from everything, so that shots hit nothing.
    void AimAtNothing() {
        player->transform()->SetPositionAndRotation({0, 0, -40}, Quaternion::Euler(0, 180, 0));
        bot->transform()->SetPosition({-60, 0, 40});
        Physics::SyncTransforms();
    }

    HUD* hud = nullptr;
    RobotsAbilitiesManager* abilities = nullptr;
    RobotBehaviour* player = nullptr;
    RobotBehaviour* bot = nullptr;
    Camera* camera = nullptr;
};

}  // namespace BattleTest
