#pragma once
// The smooth follow camera of the 3D battle: every fixed step it moves one `smoothSpeed`-th of the way
// from where it is to the target's position plus `offset`, then looks at the target. Without a target
// (or once the target is destroyed) it stays where it is.
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

class GameObject;

class CompleteCameraController : public Component {
public:
    Ref<GameObject> target;
    Vector3 offset;              // world units, from the target to the wanted camera position
    float smoothSpeed = 0.125f;  // fraction of the way covered per fixed step

protected:
    void FixedUpdate() override;
};
