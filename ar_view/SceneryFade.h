#pragma once
// Keeps the local robot in sight of the follow camera: scenery that stands between the camera and the
// robot (a tree crown, a building of the city) is drawn see-through until it no longer does. Only the
// look changes: colliders and everything the battle reads stay as they are, and where nothing is drawn
// (headless) nothing is done.
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <vector>

class MeshRenderer;

namespace GamePlay {

class SceneryFade : public Component {
public:
    static constexpr float kFadedAlpha = 0.3f;
    // Points of the robot the camera should see: its middle and its top, world units above its feet, at
    // its centre, its nose and tail and its two sides.
    static constexpr float kLowPoint = 1, kHighPoint = 3;
    static constexpr float kHalfLength = 3, kHalfWidth = 2;
    // How far the points above reach from the robot's feet, at most.
    static constexpr float kReach = kHalfLength + kHighPoint;
    // Scenery within this many world units of the robot is left alone: it stands beside it, not between.
    static constexpr float kNearRobot = 3;

    // The layers whose meshes may be faded.
    uint32_t sceneryLayers = 0;

    // True while `mesh` is drawn faded.
    bool IsFaded(const MeshRenderer& mesh) const;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Faded {
        Ref<MeshRenderer> mesh;
        float alpha = 1;  // its own, given back when it no longer hides the robot
        bool stillHiding = false;
    };
    void Fade(MeshRenderer& mesh);
    void RestoreAll();

    std::vector<Faded> faded_;
};

}  // namespace GamePlay
