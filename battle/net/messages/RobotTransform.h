#pragma once
// The movement state of one robot, as the robot sync fills it and the Control message carries it.
#include "platform/math/Vector.h"

// 36 bytes on the wire, in this order.
struct RobotTransform {
    Vector3 position;                // world position
    Vector3 velocity;                // world units per second
    float bodyRotationY = 0;         // body yaw, degrees
    float bodyRotationVelocity = 0;  // body turn rate, degrees per second
    float headRotateY = 0;           // turret/aim yaw, degrees
};
