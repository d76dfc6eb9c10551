#pragma once
// Tiny scenes for the physics tests: one engine per test, objects made with the real runtime.
#include "platform/core/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_test {

inline GameObject* Box(const std::string& name, Vector3 position, Vector3 size = Vector3::one(),
                       const char* layer = "Default") {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(LayerMask::NameToLayer(layer));
    go->transform().SetPosition(position);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
}
inline GameObject* Sphere(const std::string& name, Vector3 position, float radius) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(position);
    go->AddComponent<SphereCollider>()->SetRadius(radius);
    return go;
}
inline Rigidbody* Body(GameObject* go) { return go->AddComponent<Rigidbody>(); }

}  // namespace physics_test

class PhysicsFixture : public ::testing::Test {
protected:
    Engine engine;
};

// Records every trigger contact its object is told about.
class TriggerLog : public Component {
public:
    std::vector<std::string> entered;
    void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject()->name()); }
};
