/*
 * Checks which targets a vision cone reports and when its list is refreshed. Tests put box
 * colliders on named layers around an eye at the origin and give it a team, a full cone angle and
 * a range through Initial. They then search at once with FindVisibleTargets or let engine time run
 * until the periodic refresh, and look the targets up in the resulting list.
 */
#include "battle/robot/FieldOfView.h"
#include "battle/robot/RobotInterfaces.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Collider.h"

#include <gtest/gtest.h>

namespace GamePlay {
namespace {

// A damageable whose team and life are set directly by the test; damage does nothing to it.
class Target : public Component, public IDamagable {
public:
    int team = 1;
    bool alive = true;
    bool IsAlive() override { return alive; }
    bool IsOpponent(int teamId) override { return teamId != team; }
    void GetDamage(float, RobotBehaviour*, bool) override {}
    float GetPercentCurrentHp() override { return 1; }
    float GetCurrentHp() override { return 100; }
    Vector3 GetPosition() override { return transform()->position(); }
    int GetPlayerId() override { return team; }
};

class FieldOfViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* owner = GameObject::Create("robot");
        eye = GameObject::Create("VisionCone", &owner->transform())->AddComponent<FieldOfView>();
        eye->targetMask = LayerMask::GetMask({"Unit"});
        eye->obstacleMask = LayerMask::GetMask({"Wall", "Obstacle"});
    }

    Target* AddTarget(Vector3 at, int team = 1) {
        GameObject* go = GameObject::Create("target");
        go->SetLayer(LayerMask::NameToLayer("Unit"));
        go->transform().SetPosition(at);
        go->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
        auto* t = go->AddComponent<Target>();
        t->team = team;
        return t;
    }

    // The block is 6 wide and high but only 1 deep along z, so it covers a target standing behind
    // it as seen from the origin.
    void AddBlock(Vector3 at, const char* layer) {
        GameObject* go = GameObject::Create(layer);
        go->SetLayer(LayerMask::NameToLayer(layer));
        go->transform().SetPosition(at);
        go->AddComponent<BoxCollider>()->SetSize({6, 6, 1});
    }

    bool Sees(const Target* t) const {
        for (auto& v : eye->visibleTargets)
            if (v.get() == t->gameObject()) return true;
        return false;
    }

    Engine engine;
    FieldOfView* eye = nullptr;
};

TEST_F(FieldOfViewTest, SeesOnlyLiveEnemiesInsideTheConeAndRangeWithAClearLine) {
    Target* ahead = AddTarget({0, 0, 20});
    // Only about 8.5 degrees off the axis and well in range, so nothing but its team can rule it
    // out. The dead target mirrors it on the other side.
    Target* friendOfOwner = AddTarget({3, 0, 20}, /*team*/ 0);
    Target* dead = AddTarget({-3, 0, 20});
    dead->alive = false;
    Target* behind = AddTarget({0, 0, -20});
    Target* far = AddTarget({0, 0, 70});
    // The line to this target crosses z 25 at x of about 8.3, and the block there spans x 7 to 13.
    Target* hidden = AddTarget({10, 0, 30});
    AddBlock({10, 0, 25}, "Obstacle");
    Target* behindScenery = AddTarget({-10, 0, 30});
    AddBlock({-10, 0, 25}, "Default");  // not on an obstacle layer: sight goes through

    // A full angle of 75 allows 37.5 degrees to each side.
    eye->Initial(0, 75, 60);
    eye->FindVisibleTargets();
    EXPECT_TRUE(Sees(ahead));
    EXPECT_TRUE(Sees(behindScenery));
    for (const Target* t : {friendOfOwner, dead, behind, far, hidden}) EXPECT_FALSE(Sees(t));
    EXPECT_EQ(eye->visibleTargets.size(), 2u);
}

TEST_F(FieldOfViewTest, ATargetExactlyOnTheEdgeIsNotVisible) {
    Target* t = AddTarget({20, 0, 20});
    const Vector3 toTarget = t->transform()->position() - eye->transform()->position();
    // Computed from the placed objects rather than written as 45, so the edge carries the rounding
    // of a real angle.
    const float edge = Vector3::Angle(eye->transform()->forward(), toTarget.normalized());
    eye->Initial(0, 2 * edge, 60);
    eye->FindVisibleTargets();
    EXPECT_FALSE(Sees(t));
    // Widening the full angle by 0.01 moves the edge by 0.005 degrees, which is enough to let the
    // target in.
    eye->Initial(0, 2 * edge + 0.01f, 60);
    eye->FindVisibleTargets();
    EXPECT_TRUE(Sees(t));
}

TEST_F(FieldOfViewTest, RefreshesOneFullPeriodAfterEachInitial) {
    Target* t = AddTarget({0, 0, 20});
    engine.RunFor(3.0);
    EXPECT_TRUE(eye->visibleTargets.empty());  // never initialised: never refreshed

    eye->Initial(0, 75, 60);
    // Nothing at 1.9 s and a result at 2.1 s puts the refresh period at about 2 s.
    engine.RunFor(1.9);
    EXPECT_TRUE(eye->visibleTargets.empty());
    engine.RunFor(0.2);
    EXPECT_TRUE(Sees(t));

    // A respawn: the list keeps its last refresh until a full period after the new Initial.
    t->alive = false;
    engine.RunFor(1.0);
    // Counted from the first Initial, this is 3.1 s. The old rhythm would refresh at 4 s, yet at
    // 4.6 s the dead target is still listed; the new period ends at 5.1 s, and at 5.2 s it is
    // gone.
    eye->Initial(0, 75, 60);
    engine.RunFor(1.5);
    EXPECT_TRUE(Sees(t));
    engine.RunFor(0.6);
    EXPECT_FALSE(Sees(t));
}

}  // namespace
}  // namespace GamePlay
