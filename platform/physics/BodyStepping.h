#pragma once
// Bodies across a Bullet step: their scene poses, velocities and constraints go to Bullet before it,
// and dynamic bodies' results come back to their transforms and components after it. Internal to
// platform/physics.
#include "BodyCompounds.h"
#include "BulletWorld.h"
#include "PhysicsTables.h"

class BodyStepping {
public:
    BodyStepping(BulletWorld& bullet, BodyCompounds& compounds) : bullet_(bullet), compounds_(compounds) {}

    // `forStep`: a step follows at once, and Bullet finds the bounds of every body (bodies never sleep) as
    // the step begins, so they are left to it.
    void Push(BodyEntry& b, Vector3 gravity, bool forStep);
    void ReadBack(BodyEntry& b);

private:
    BulletWorld& bullet_;
    BodyCompounds& compounds_;
};
