// The HUD's effects on the battlefield: the protection blink of a robot, the camera's death shake, the
// hit sparks' sounds, and the motor's pitch following the speed.
#include "HudFixture.h"

#include "battle/hud/DeathCameraEffect.h"
#include "battle/match/GamePlayConstants.h"
#include "battle/match/PoolManager.h"
#include "battle/player/PlayerController.h"
#include "battle/robot/ImmortalEffect.h"
#include "battle/robot/RobotController.h"
#include "battle/robot/SoundEffectController.h"

#include "platform/audio/AudioSource.h"
#include "platform/render/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/VirtualInput.h"

#include <vector>

namespace BattleTest {
namespace {

// Adds nothing to HudFixture, which supplies the engine, the robots and the Run helpers; its own
// class gives these tests their own suite name.
class HudEffectsTest : public HudFixture {};

// Whether every mesh and every effect object the blink handles is shown.
bool AllShown(const ImmortalEffect& effect) {
    // Meshes are hidden through enabled() and effect objects through activeSelf(), so both lists
    // are walked. One hidden target is enough for false, and two empty lists give true, which is
    // why the test first checks that neither is empty.
    for (MeshRenderer* mesh : effect.meshRenderers)
        if (!mesh->enabled()) return false;
    for (GameObject* object : effect.particleObjects)
        if (!object->activeSelf()) return false;
    return true;
}

TEST_F(HudEffectsTest, AProtectedRobotBlinksEveryFifthOfASecondAndShowsAgainWhenProtectionEndsOrItDies) {
    StartDuel();
    auto* effect = player->GetComponent<ImmortalEffect>();
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->meshRenderers.empty());
    // The count comes from a fresh search of the robot's hierarchy, so a mesh the blink misses
    // fails here.
    EXPECT_EQ(effect->meshRenderers.size(),
              player->gameObject()->GetComponentsInChildren<MeshRenderer>(true).size());
    // Effect objects active when the robot was made blink; the inactive muzzle flash and shield do not.
    ASSERT_FALSE(effect->particleObjects.empty());
    for (GameObject* object : effect->particleObjects) EXPECT_NE(object, player->shootEffect);

    // Protected from the spawn until the driving time after the start has passed.
    EXPECT_TRUE(player->IsImmortal);
    RunToMatchStart();
    std::vector<bool> shown;
    for (int i = 0; i < 4; ++i) {
        // Stepping by exactly one period puts each sample in the next phase of the blink. Only
        // neighbours are compared below, so the phase in which sampling starts does not matter.
        engine.RunFor(ImmortalEffect::kBlinkPeriod);
        shown.push_back(effect->shown());
        // Ties the effect's own flag to the objects: a false flag needs at least one hidden
        // target, a true one needs none.
        EXPECT_EQ(AllShown(*effect), effect->shown());
    }
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_NE(shown[2], shown[3]);
    RunUntil([&] { return !player->IsImmortal; }, GamePlayConstants::GetDrivingTime() + 1);
    EXPECT_TRUE(effect->shown());
    EXPECT_TRUE(AllShown(*effect));
    engine.RunFor(0.5);
    EXPECT_TRUE(AllShown(*effect));

    // A robot that dies while blinking comes back whole.
    player->GetDamage(1000, bot, false);
    // All three must hold in the same frame. The hidden phase matters most: switching the robot
    // off while it is shown would prove nothing about restoring it.
    RunUntil([&] { return player->IsAlive() && player->IsImmortal && !effect->shown(); }, 6);
    ASSERT_FALSE(effect->shown());
    // Switches the object off directly instead of dealing damage, since the robot is protected at
    // this point.
    player->gameObject()->SetActive(false);
    EXPECT_TRUE(AllShown(*effect));
}

// Reads the camera where the frame is drawn, between the frame's updates and its end.
class DrawnPosition : public EngineSystem {
public:
    // Keeps a borrowed pointer, so the camera's transform must outlive this system.
    explicit DrawnPosition(Transform* camera) : camera_(camera) {}
    void Render() override { seen.push_back(camera_->position()); }
    std::vector<Vector3> seen;

private:
    Transform* camera_;
};

TEST_F(HudEffectsTest, AKillShakesTheCameraHarderWhenNearOnlyInTheDrawnPicture) {
    StartDuel();
    RunPastProtection();
    AimAtNothing();
    // The distance of 100 feeds every expected value below.
    Camera* view = PlaceCamera(bot->GetPosition() + Vector3(0, 0, -100), bot->GetPosition());
    auto* shake = view->gameObject()->AddComponent<DeathCameraEffect>();
    ASSERT_NE(shake->animator, nullptr);
    engine.RunFrames(1);
    const Vector3 rest = view->transform()->position();

    DrawnPosition drawn(view->transform());
    // The engine is given the address of a local, so it has to be removed again before the test
    // returns.
    engine.AddSystem(&drawn);
    bot->GetDamage(1000, player, false);
    // 1 - 100 / 500 = 0.8: the nearer the kill, the closer to 1 and the harder the shake.
    EXPECT_NEAR(shake->animator->GetFloat(DeathCameraEffect::kDistanceParameter), 1 - 100.0f / 500, 1e-4);
    EXPECT_EQ(shake->animator->TriggerCount(DeathCameraEffect::kDeathTrigger), 1);
    float largest = 0;
    for (int i = 0; i < 10; ++i) {
        engine.RunFrame();
        // After the whole frame the camera is back at rest, while the position recorded in Render
        // may be off it. The offset must therefore be applied before drawing and taken back before
        // the frame ends.
        EXPECT_EQ(view->transform()->position(), rest);
        largest = std::max(largest, Vector3::Distance(drawn.seen.back(), rest));
    }
    // A single frame may happen to fall close to rest, so the largest offset of the ten is judged.
    // The 0.8 in the upper bound is the distance parameter from above.
    EXPECT_GT(largest, 0.1f);
    EXPECT_LE(largest, DeathCameraEffect::kShakeAmplitude * 0.8f * 1.8f);
    // Ten frames of the shake have already run, so a full duration more goes past its end; the old
    // samples are then dropped.
    engine.RunFor(DeathCameraEffect::kShakeDuration);
    drawn.seen.clear();
    engine.RunFrames(3);
    for (const Vector3& p : drawn.seen) EXPECT_EQ(p, rest);
    engine.RemoveSystem(&drawn);

    // Farther than maxDistance: the parameter goes below 0 and nothing shakes.
    shake->maxDistance = 50;
    // Calls the score handler directly, so no second kill is needed. With maxDistance at 50 the
    // parameter is 1 - 100 / 50 = -1.
    shake->OnAddScore(player->playerId, bot->playerId);
    EXPECT_NEAR(shake->animator->GetFloat(DeathCameraEffect::kDistanceParameter), 1 - 100.0f / 50, 1e-4);
    engine.RunFrames(1);
    EXPECT_EQ(shake->shakeOffset(), Vector3::zero());
}

TEST_F(HudEffectsTest, HitSparksPlayTheRobotSoundOrTheGroundSoundById) {
    StartBattle();
    engine.RunFrames(1);
    GameObject* spark = PoolManager::Pull("Sparks");
    ASSERT_NE(spark, nullptr);
    auto* sounds = spark->GetComponent<SoundEffectController>();
    ASSERT_NE(sounds, nullptr);
    // Code that knows only the interface must reach this same component. The cast makes both sides
    // the same pointer type before they are compared.
    EXPECT_EQ(static_cast<IPlayClip*>(sounds), spark->GetComponent<IPlayClip>());
    ASSERT_EQ(sounds->audioClips.size(), 2u);
    // PlayClip's id is the index into this list, so the order of the clips matters: 0 is the
    // robot, 1 the ground.
    EXPECT_EQ(sounds->audioClips[0]->clip, "hit_robot");
    EXPECT_EQ(sounds->audioClips[1]->clip, "hit_ground");
    sounds->PlayClip(0);
    EXPECT_EQ(sounds->audioClips[0]->playCount(), 1);
    EXPECT_EQ(sounds->audioClips[1]->playCount(), 0);
    sounds->PlayClip(1);
    EXPECT_EQ(sounds->audioClips[1]->playCount(), 1);
    LogCapture log;
    // With two clips, 2 is the first id past the end; it must be logged rather than used as an
    // index.
    sounds->PlayClip(2);
    EXPECT_EQ(log.CountContaining("no clip 2"), 1);
}

TEST_F(HudEffectsTest, TheMotorsPitchFollowsTheSpeed) {
    StartDuel();
    auto* robot = dynamic_cast<RobotController*>(player);
    ASSERT_NE(robot, nullptr);
    // The axis set below reaches the robot through this controller, so it has to be attached
    // before the drive.
    auto* controller = GameObject::Create("PlayerController")->AddComponent<PlayerController>();
    controller->Initial(robot, 0);
    RunPastProtection();
    AudioSource* motor = nullptr;
    // The motor is recognised by looping and by its clip's prefix; if several sources match, the
    // last one is taken.
    for (AudioSource* source : player->gameObject()->GetComponentsInChildren<AudioSource>(true))
        if (source->loop && source->clip.starts_with("motor_")) motor = source;
    ASSERT_NE(motor, nullptr);
    EXPECT_FLOAT_EQ(motor->pitch, RobotBehaviour::kMotorBasePitch);

    VirtualInput::SetAxis("VerticalPosition", 1);
    engine.RunFor(1);
    ASSERT_GT(robot->currentMoveSpeed, 10);
    // A speed of 20 would raise the pitch by 0.2. The tolerance of 0.05 equals 5 units of speed.
    EXPECT_NEAR(motor->pitch, RobotBehaviour::kMotorBasePitch + robot->currentMoveSpeed / 100, 0.05f);
    VirtualInput::SetAxis("VerticalPosition", 0);
    RunUntil([&] { return robot->currentMoveSpeed == 0; }, 5);
    // Gives the pitch two frames to take over the zero speed before the exact comparison.
    engine.RunFrames(2);
    EXPECT_FLOAT_EQ(motor->pitch, RobotBehaviour::kMotorBasePitch);
}

}  // namespace
}  // namespace BattleTest
