#pragma once
// An agent that moves its object along the nav mesh, on DetourCrowd. Agents step in the fixed step,
// before the physics world pushes transforms (so a body with every axis frozen follows its agent).
// While enabled and active the agent places its object on the mesh each step, turning it toward its
// velocity at `angularSpeed`; moving the object from code moves the agent with it. An agent whose
// engine has no mesh in use waits and joins the mesh when one comes; joining (on enable, or when a
// mesh comes) places the object on the mesh point nearest to it.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"

class NavigationWorld;

class NavMeshAgent : public Component {
public:
    ~NavMeshAgent() override;

    float speed() const { return speed_; }  // world units/s
    void SetSpeed(float value);
    float angularSpeed() const { return angularSpeed_; }  // degrees/s
    void SetAngularSpeed(float value) { angularSpeed_ = value; }
    float acceleration() const { return acceleration_; }  // world units/s²
    void SetAcceleration(float value);
    // The agent stops once the remaining distance is at most this (world units).
    float stoppingDistance() const { return stoppingDistance_; }
    void SetStoppingDistance(float value) { stoppingDistance_ = value; }
    // World units; 0 takes the mesh's agent radius/height.
    float radius() const { return radius_; }
    void SetRadius(float value);
    float height() const { return height_; }
    void SetHeight(float value);
    // Height of the object's origin above the mesh surface.
    float baseOffset() const { return baseOffset_; }
    void SetBaseOffset(float value) { baseOffset_ = value; }

    // Heads for the mesh point nearest `target` (searched generously up and down, so a point above
    // or beside the mesh still gives a goal). False when no mesh point is near or the agent is not
    // on a mesh yet; the destination is then kept and asked again when the agent joins a mesh.
    bool SetDestination(Vector3 target);
    Vector3 destination() const { return destination_; }
    void ResetPath();
    // A stopped agent brakes and keeps its path; clearing the flag resumes it. A disabled agent keeps
    // its destination too and heads on for it when enabled again.
    bool isStopped() const { return isStopped_; }
    void SetIsStopped(bool value);

    Vector3 velocity() const;         // world units/s, as the crowd moved it in the last step
    Vector3 desiredVelocity() const;  // world units/s
    // The next corner of the path (the destination when it is in sight); the agent's position when
    // it has no path.
    Vector3 steeringTarget() const;
    // Distance along the known corners to the destination (straight on from the last known corner);
    // 0 without a path.
    float remainingDistance() const;
    bool hasPath() const;
    bool pathPending() const;
    bool isOnNavMesh() const;
    // Moves the agent (and the object) to the mesh point nearest `position`; the path is dropped.
    bool Warp(Vector3 position);

    // When false the agent still moves on the mesh but leaves the object's position/rotation alone.
    bool updatePosition() const { return updatePosition_; }
    void SetUpdatePosition(bool value) { updatePosition_ = value; }
    bool updateRotation() const { return updateRotation_; }
    void SetUpdateRotation(bool value) { updateRotation_ = value; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationWorld;

    float speed_ = 3.5f;
    float angularSpeed_ = 120.0f;
    float acceleration_ = 8.0f;
    float stoppingDistance_ = 0.0f;
    float radius_ = 0.0f;
    float height_ = 0.0f;
    float baseOffset_ = 0.0f;
    bool isStopped_ = false;
    bool updatePosition_ = true;
    bool updateRotation_ = true;
    bool hasDestination_ = false;
    Vector3 destination_;

    NavigationWorld* world_ = nullptr;
    int slot_ = -1;  // index in the world's agent table, -1 while not registered
};
