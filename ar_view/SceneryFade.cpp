#include "SceneryFade.h"

#include "battle/match/GamePlayManager.h"
#include "battle/robot/RobotBehaviour.h"

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderRegistry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace GamePlay {

namespace {

// Whether the segment from `a` to `b`, in a mesh's own frame, crosses the mesh's box (which holds its
// cylinder or sphere as well).
bool SegmentCrossesBox(Vector3 a, Vector3 b, Vector3 half) {
    float enter = 0, leave = 1;
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z}, extent[3] = {half.x, half.y, half.z};
    for (int axis = 0; axis < 3; ++axis) {
        const float d = to[axis] - from[axis];
        if (std::abs(d) < 1e-6f) {
            if (std::abs(from[axis]) > extent[axis]) return false;
            continue;
        }
        float t0 = (-extent[axis] - from[axis]) / d, t1 = (extent[axis] - from[axis]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b) {
    const Vector3 ab = b - a;
    const float lengthSq = ab.sqrMagnitude();
    const float t = lengthSq > 0 ? std::clamp(Vector3::Dot(p - a, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).magnitude();
}

}  // namespace

void SceneryFade::Awake() {
    if (sceneryLayers == 0) sceneryLayers = LayerMask::GetMask({"Obstacle", "Background", "Wall"});
}

bool SceneryFade::IsFaded(const MeshRenderer& mesh) const {
    return std::any_of(faded_.begin(), faded_.end(), [&](const Faded& f) { return f.mesh.get() == &mesh; });
}

void SceneryFade::LateUpdate() {
    if (!RenderRegistry::current().drawn) return;  // nothing to look at
    GamePlayManager* match = GamePlayManager::Instance();
    RobotBehaviour* robot = match ? match->GetPlayerRobot() : nullptr;
    if (!robot || !robot->gameObject()->activeInHierarchy()) {
        RestoreAll();
        return;
    }
    const Vector3 eye = transform()->position();
    const Vector3 feet = robot->GetPosition();
    const Transform& body = *robot->transform();
    const Vector3 along = body.forward() * kHalfLength, across = body.right() * kHalfWidth;
    // Five spots at two heights, made every drawn frame: kept on the stack.
    std::array<Vector3, 10> points;
    size_t count = 0;
    for (Vector3 spot : {feet, feet + along, feet - along, feet + across, feet - across})
        for (float height : {kLowPoint, kHighPoint}) {
            Vector3 point = spot + Vector3::up() * height;
            // The last few units before the robot are its own surroundings.
            const Vector3 toEye = eye - point;
            const float length = toEye.magnitude();
            if (length > kNearRobot) points[count++] = point + toEye * (kNearRobot / length);
        }
    for (Faded& f : faded_) f.stillHiding = false;
    for (MeshRenderer* mesh : RenderRegistry::current().meshes) {
        const GameObject& go = *mesh->gameObject();
        if (!(sceneryLayers & (1u << static_cast<unsigned>(go.layer())))) continue;
        const Transform& frame = go.transform();
        // Most meshes are nowhere near the line of sight: a sphere round the mesh against the segment
        // from the eye to the robot, widened by the robot's own size, rules them out cheaply.
        const Vector3 scale = frame.lossyScale();
        const float radius =
            0.5f *
            (mesh->size * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)})).magnitude();
        if (DistanceToSegment(frame.position(), eye, feet) > radius + kReach) continue;
        const Vector3 eyeHere = frame.InverseTransformPoint(eye), half = mesh->size * 0.5f;
        const bool hides = std::any_of(points.begin(), points.begin() + count, [&](const Vector3& point) {
            return SegmentCrossesBox(eyeHere, frame.InverseTransformPoint(point), half);
        });
        if (hides) Fade(*mesh);
    }
    // What no longer stands in the way looks as it did.
    for (Faded& f : faded_)
        if (!f.stillHiding && f.mesh) f.mesh->material.color.a = f.alpha;
    std::erase_if(faded_, [](const Faded& f) { return !f.stillHiding || !f.mesh; });
}

void SceneryFade::Fade(MeshRenderer& mesh) {
    auto it =
        std::find_if(faded_.begin(), faded_.end(), [&](const Faded& f) { return f.mesh.get() == &mesh; });
    if (it == faded_.end()) {
        faded_.push_back({&mesh, mesh.material.color.a, true});
        mesh.material.color.a = std::min(mesh.material.color.a, kFadedAlpha);
        return;
    }
    it->stillHiding = true;
}

void SceneryFade::OnDisable() { RestoreAll(); }

void SceneryFade::RestoreAll() {
    for (Faded& f : faded_)
        if (f.mesh) f.mesh->material.color.a = f.alpha;
    faded_.clear();
}

}  // namespace GamePlay
