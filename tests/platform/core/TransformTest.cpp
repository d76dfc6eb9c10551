/*
 * Verifies Transform: conversion between local and world space, reparenting, cached world values,
 * version stamps, activation and lookup by path. The expected numbers follow from applying the
 * child's local position, then the parent's scale, rotation and position, in that order. Most
 * checks go through ExpectNear because rotations leave small rounding errors. World values are
 * read between writes on purpose, since a stale cached value shows up only when a read came before
 * the write.
 */
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

namespace {

// Compares each component separately but prints both full vectors on a failure.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}

class TransformTest : public ::testing::Test {
protected:
    Engine engine;
};

TEST_F(TransformTest, LocalAndWorldConversionsThroughARotatedScaledParent) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // its forward is world +X
    parent->transform().SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("child", &parent->transform());
    child->transform().SetLocalPosition({0, 0, 1});

    // (0,0,1) is scaled to (0,0,2), turned by 90° to (2,0,0) and moved by the parent's (10,0,0),
    // giving (12,0,0).
    ExpectNear(child->transform().position(), {12, 0, 0});
    ExpectNear(child->transform().forward(), {1, 0, 0});
    ExpectNear(parent->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    // A direction is only rotated and keeps its length; a vector is also scaled, hence 2 in the
    // next line.
    ExpectNear(parent->transform().TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(parent->transform().TransformVector({0, 0, 1}), {2, 0, 0});
    ExpectNear(child->transform().lossyScale(), {2, 2, 2});

    child->transform().SetPosition({10, 4, 0});
    // The offset from the parent is (0,4,0). A turn around y leaves it alone, and dividing by the
    // scale 2 gives (0,2,0).
    ExpectNear(child->transform().localPosition(), {0, 2, 0});
    child->transform().SetRotation(Quaternion::identity());
    // To cancel the parent's 90° the local turn is -90°, which is reported as 270.
    EXPECT_NEAR(child->transform().localEulerAngles().y, 270.0f, 1e-3f);

    // The fourth component 1 marks a point, so the matrix applies its translation too.
    glm::vec4 p = child->transform().localToWorldMatrix() * glm::vec4(0, 0, 1, 1);
    ExpectNear(Vector3(p.x, p.y, p.z), child->transform().TransformPoint({0, 0, 1}));
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetPosition({0, 0, 5});
    parent->transform().SetRotation(Quaternion::Euler(0, 180, 0));
    GameObject* a = GameObject::Create("a");
    a->transform().SetPosition({1, 2, 3});
    // By default the world position is kept and the local one is recalculated.
    a->transform().SetParent(&parent->transform());
    ExpectNear(a->transform().position(), {1, 2, 3});
    EXPECT_EQ(parent->transform().childCount(), 1);
    EXPECT_EQ(parent->transform().GetChild(0), &a->transform());

    GameObject* b = GameObject::Create("b");
    b->transform().SetPosition({1, 0, 0});
    b->transform().SetParent(&parent->transform(), false);
    // With false the local (1,0,0) is kept: turned by 180° it is (-1,0,0), and the parent's
    // position adds (0,0,5).
    ExpectNear(b->transform().position(), {-1, 0, 5});

    a->transform().SetParent(nullptr);
    ExpectNear(a->transform().position(), {1, 2, 3});
    EXPECT_EQ(a->scene(), parent->scene());
    EXPECT_EQ(parent->transform().Find("b"), &b->transform());
}

// World values read once are kept; every kind of write up the chain must still show in the next read.
TEST_F(TransformTest, WorldValuesFollowEveryWriteUpTheChain) {
    GameObject* top = GameObject::Create("top");
    GameObject* middle = GameObject::Create("middle", &top->transform());
    GameObject* leaf = GameObject::Create("leaf", &middle->transform());
    leaf->transform().SetLocalPosition({0, 0, 1});
    Transform& t = leaf->transform();
    // This first read fills the cached value that the writes below must invalidate.
    ExpectNear(t.position(), {0, 0, 1});

    top->transform().SetPosition({5, 0, 0});
    ExpectNear(t.position(), {5, 0, 1});
    middle->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
    // Turning the middle swings the leaf's (0,0,1) to (1,0,0), which is added to the top's x of 5.
    ExpectNear(t.position(), {6, 0, 0});
    ExpectNear(t.forward(), {1, 0, 0});
    top->transform().SetLocalScale({3, 3, 3});
    // The scale 3 stretches the offset to (3,0,0), so x is 5 + 3 = 8.
    ExpectNear(t.position(), {8, 0, 0});
    top->transform().Rotate({0, 90, 0});
    ExpectNear(t.forward(), {0, 0, -1});
    // Two turns of 90° add up to 180°, so the offset of 3 now points along -z.
    ExpectNear(t.position(), {5, 0, -3});
    t.SetLocalPosition({0, 0, 2});
    ExpectNear(t.position(), {5, 0, -6});

    GameObject* other = GameObject::Create("other");
    other->transform().SetPosition({0, 10, 0});
    middle->transform().SetParent(&other->transform(), false);
    // The middle keeps its local turn of 90° but loses the old top's scale and turn: the leaf's
    // (0,0,2) becomes (2,0,0), plus the new parent's (0,10,0).
    ExpectNear(t.position(), {2, 10, 0});
    ExpectNear(t.forward(), {1, 0, 0});
    middle->transform().SetParent(nullptr, false);
    ExpectNear(t.position(), {2, 0, 0});
}

// "Has it moved?" is answered by versions: a write anywhere up the chain (below `top`) counts, even of
// the same value; reads and writes elsewhere do not.
TEST_F(TransformTest, UnwrittenSinceSeesEveryWriteUpTheChainAndNothingElse) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture; whatever they
        // touch arrives as an argument.
        void (*write)(Transform& top, Transform& middle, Transform& leaf, Transform& other);
        bool unwritten;          // whole chain
        bool unwrittenBelowTop;  // up to, not including, `top`
    };
    const Case cases[] = {
        {"nothing but reads",
         [](Transform&, Transform& m, Transform& l, Transform&) { (void)(m.position() + l.forward()); }, true,
         true},
        {"the leaf's local position",
         [](Transform&, Transform&, Transform& l, Transform&) {
             l.SetLocalPosition({1, 0, 0});
         },
         false, false},
        {"the same rotation again",
         [](Transform&, Transform& m, Transform&, Transform&) { m.SetLocalRotation(m.localRotation()); },
         false, false},
        {"the top's scale",
         [](Transform& t, Transform&, Transform&, Transform&) {
             // Writes to `top` itself, which the second query leaves out, so only the whole-chain
             // answer changes.
             t.SetLocalScale({2, 2, 2});
         },
         false, true},
        {"a new parent for the middle",
         [](Transform&, Transform& m, Transform&, Transform& o) { m.SetParent(&o, false); }, false, false},
        {"an object outside the chain",
         [](Transform&, Transform&, Transform&, Transform& o) {
             o.SetPosition({0, 9, 0});
         },
         true, true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one case's writes cannot affect the next.
        GameObject* top = GameObject::Create("top");
        GameObject* middle = GameObject::Create("middle", &top->transform());
        GameObject* leaf = GameObject::Create("leaf", &middle->transform());
        GameObject* other = GameObject::Create("other");
        // Taken after the hierarchy is built; otherwise creating and parenting the objects would
        // themselves count as writes.
        const uint64_t stamp = Transform::LatestVersion();
        c.write(top->transform(), middle->transform(), leaf->transform(), other->transform());
        EXPECT_EQ(leaf->transform().UnwrittenSince(stamp), c.unwritten) << c.name;
        EXPECT_EQ(leaf->transform().UnwrittenSince(stamp, &top->transform()), c.unwrittenBelowTop) << c.name;
    }
}

TEST_F(TransformTest, ActivationFollowsReparenting) {
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    GameObject* go = GameObject::Create("go");
    go->transform().SetParent(&off->transform());
    // The object's own switch is still on; the inactive parent alone turns it off, which is why
    // detaching it brings it back.
    EXPECT_FALSE(go->activeInHierarchy());
    go->transform().SetParent(nullptr);
    EXPECT_TRUE(go->activeInHierarchy());
}

TEST_F(TransformTest, FindFollowsAPathAndAParentCannotBecomeItsOwnChild) {
    GameObject* root = GameObject::Create("root");
    GameObject* turret = GameObject::Create("Turret", &root->transform());
    GameObject* muzzle = GameObject::Create("Muzzle", &turret->transform());
    EXPECT_EQ(root->transform().Find("Turret/Muzzle"), &muzzle->transform());
    // Each path part matches a direct child only, so a grandchild is not found by its bare name.
    EXPECT_EQ(root->transform().Find("Muzzle"), nullptr);
    // This would close a loop, so the call is refused and the hierarchy stays as it was.
    root->transform().SetParent(&muzzle->transform());
    EXPECT_EQ(root->transform().parent(), nullptr);
    EXPECT_EQ(muzzle->transform().root(), &root->transform());
}

}  // namespace
