#pragma once
// The battle's view and touch controls, built into the battle screen by the game's composition:
// - "Cameras" with ChangingCameras, switched by the map loader;
// - "Main Camera" (tag "MainCamera"): Camera, AudioListener, the follow camera bound to the local robot
//   and the death shake; active in 3D;
// - "AR Camera" with the tracking kit's camera behaviour, and "Plane Finder"; both inactive until the
//   cameras are switched in an AR battle;
// - "Directional Light", the sun;
// - on the HUD's objects: the movement stick (Joystick writing "HorizontalPosition"/"VerticalPosition")
//   with its touch area (MoveJoystickPosition), and the turret dial (InputRobotRotation).
#include "platform/math/Vector.h"

struct BattleView {
    // From the robot to the follow camera, world units: high and behind (about 48 degrees down, 67 units
    // away), so that the robot (about 7 units long) reads clearly in the middle of the picture with its
    // firing range (60 units) ahead of it in view on every arena.
    static constexpr Vector3 kCameraOffset{0, 50, -45};
    static constexpr Vector3 kSunAngles{50, 30, 0};  // the light's pitch and yaw, degrees

    // Builds the objects into the battle screen being built (the HUD must already be there).
    static void Build();
};
