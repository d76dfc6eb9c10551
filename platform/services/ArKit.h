#pragma once
// The AR tracking kit as the game sees it. A desktop has no camera and no motion sensors, so the kit is
// simulated; for now it offers the parts that the battle's camera set-up switches: the camera behaviour
// of the AR camera (enabled = the kit tracks the device camera) and the image-target marker.
#include "platform/core/Component.h"

// Which tracking the kit uses on this device: camera-only tracking cannot hold a battlefield on a floor.
enum class ArTrackingMode { CameraOnly, Positional };

struct ArKit {
    // Setting "ar.tracking": "positional" makes the kit track as a phone with motion sensors does; a
    // desktop's kit is camera-only otherwise.
    static ArTrackingMode TrackingMode();
};

// The kit's behaviour on the AR camera: while enabled and active, the camera follows the tracked device.
class ArCameraBehaviour : public Component {
public:
    bool isTracking() const { return isActiveAndEnabled(); }
};

// Marks an image target in a scene.
class ImageTargetBehaviour : public Component {};
