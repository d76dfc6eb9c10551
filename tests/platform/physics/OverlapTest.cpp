/*
 * Builds small scenes, asks Physics::OverlapSphere what a sphere touches and compares the names of
 * the objects found with an expected list. Names turns the returned colliders into strings, so a
 * failure prints object names. The first test sorts before comparing, while the second compares in
 * the order the query returns and so pins that order too. No frame is run: a collider must be
 * found as soon as it is created.
 */
#include "PhysicsFixture.h"

#include <algorithm>

namespace {

using namespace physics_test;

class PhysicsOverlapTest : public PhysicsFixture {
protected:
    static std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
        std::vector<std::string> names;
        for (Collider* c : colliders) names.push_back(c->gameObject()->name());
        return names;
    }
};

TEST_F(PhysicsOverlapTest, FindsExactlyTheCollidersTheSphereTouches) {
    // A sphere of radius 5 at the origin. Each shape below either reaches into it or stays just out,
    // though every one of them has a bounding box that overlaps the sphere's.
    Box("BoxIn", {5.4f, 0, 0}, {1, 1, 1});                  // near face at 4.9
    Box("BoxOut", {5.6f, 0, 0}, {1, 1, 1});                 // near face at 5.1
    // Half of 1.6 taken from 4.4 leaves the edge at x = y = 3.6, and 3.6 times the root of 2 is
    // 5.09. A test on bounding boxes alone would report it.
    Box("CornerOut", {4.4f, 4.4f, 0}, {1.6f, 1.6f, 1.6f});  // nearest edge 5.09 away
    Sphere("SphereIn", {0, 0, -7.9f}, 3);                   // gap -0.1
    Sphere("SphereOut", {0, 0, -8.1f}, 3);                  // gap 0.1
    Sphere("DiagonalOut", {-5.5f, -5.5f, 0}, 2.5f);         // centre 7.78 away: gap 0.28
    GameObject* mesh = GameObject::Create("MeshIn");
    mesh->transform().SetPosition({0, -4.9f, 0});
    // The triangle's long edge runs through its local origin, so its nearest point is straight
    // below the sphere's centre, 4.9 away.
    mesh->AddComponent<MeshCollider>()->SetMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}}, {0, 1, 2});
    GameObject* meshOut = GameObject::Create("MeshOut");
    meshOut->transform().SetPosition({0, 5.1f, 0});
    meshOut->AddComponent<MeshCollider>()->SetMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}}, {0, 1, 2});
    GameObject* capsule = GameObject::Create("CapsuleIn");
    capsule->transform().SetPosition({0, 0, 5.9f});
    capsule->AddComponent<CapsuleCollider>()->SetDirection(2);  // length 2 along Z: reaches z = 4.9

    auto found = Names(Physics::OverlapSphere(Vector3::zero(), 5));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"BoxIn", "CapsuleIn", "MeshIn", "SphereIn"}));
}

TEST_F(PhysicsOverlapTest, LayersTriggersAndInactiveObjects) {
    GameObject* unit = Box("Unit", {1, 0, 0}, Vector3::one(), "Unit");
    Box("Wall", {-1, 0, 0}, Vector3::one(), "Wall");
    GameObject* zone = Box("Zone", {0, 1, 0});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    GameObject* hidden = Box("Hidden", {0, -1, 0});
    hidden->SetActive(false);

    EXPECT_EQ(Names(Physics::OverlapSphere(Vector3::zero(), 3, LayerMask::GetMask({"Unit"}))),
              (std::vector<std::string>{"Unit"}));
    // Both missing boxes are in reach: Zone is left out as a trigger, Hidden because its object is
    // inactive.
    EXPECT_EQ(Names(Physics::OverlapSphere(Vector3::zero(), 3)), (std::vector<std::string>{"Unit", "Wall"}));
    EXPECT_EQ(Names(Physics::OverlapSphere(Vector3::zero(), 3, LayerMask::kEverything,
                                           QueryTriggerInteraction::Collide)),
              (std::vector<std::string>{"Unit", "Wall", "Zone"}));
    unit->SetActive(false);
    hidden->SetActive(true);
    EXPECT_EQ(Names(Physics::OverlapSphere(Vector3::zero(), 3)),
              (std::vector<std::string>{"Wall", "Hidden"}));
}

TEST_F(PhysicsOverlapTest, SeesEachColliderOfABodyOnItsOwn) {
    GameObject* robot = GameObject::Create("Robot");
    Body(robot);
    robot->AddComponent<BoxCollider>();
    GameObject* turret = GameObject::Create("Turret", &robot->transform());
    turret->transform().SetLocalPosition({0, 0, 10});
    turret->AddComponent<SphereCollider>();
    turret->SetLayer(LayerMask::NameToLayer("Unit"));
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 10}, 1)), (std::vector<std::string>{"Turret"}));
    // The mask is matched against the collider's own object: Turret is in reach too, but sits on
    // Unit.
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 5}, 10, LayerMask::GetMask({"Default"}))),
              (std::vector<std::string>{"Robot"}));
    // This sphere spans z = 4 to 6, between the two colliders; one box around the whole body would
    // match it.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 5}, 1).empty());
}

}  // namespace
