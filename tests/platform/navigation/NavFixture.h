#pragma once
// A battlefield-sized level for the navigation tests: a 200 x 200 floor (layer "Floor", top at y = 0)
// and a wall across it at z = 0 from x = -100 to x = 60, so that the way from z < 0 to z > 0 goes
// round the wall's end through the gap at 60 < x < 100.
#include "platform/core/Runtime.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

namespace nav_test {

inline GameObject* Block(const char* name, Transform* parent, Vector3 center, Vector3 size, const char* layer,
                         const char* tag = "Untagged") {
    GameObject* go = GameObject::Create(name, parent);
    go->SetLayer(LayerMask::NameToLayer(layer));
    go->SetTag(tag);
    go->transform().SetPosition(center);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
}

inline GameObject* Level() {
    GameObject* root = GameObject::Create("Battlefield");
    Block("Floor", &root->transform(), {0, -0.5f, 0}, {200, 1, 200}, "Floor");
    Block("Wall", &root->transform(), {-20, 2.5f, 0}, {160, 5, 2}, "Wall", "Wall");
    return root;
}

}  // namespace nav_test
