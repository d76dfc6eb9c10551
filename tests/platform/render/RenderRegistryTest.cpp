/*
 * Checks that the registry's lists follow the state of the components: they join when enabled on
 * an active object and leave when disabled, switched off along with a parent, or destroyed. Each
 * test makes its own Engine before it fetches RenderRegistry::current(), and the exact sizes it
 * asserts count on no other objects being listed.
 */
#include "platform/core/Runtime.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Compares addresses, so another component of the same type does not count as a match.
template <class T>
bool Listed(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(RenderRegistryTest, ListsExactlyTheEnabledComponentsOfActiveObjects) {
    Engine engine;
    RenderRegistry& registry = RenderRegistry::current();
    GameObject* robot = GameObject::Create("Robot");
    auto* hull = robot->AddComponent<MeshRenderer>();
    auto* tracer = GameObject::Create("Tracer", &robot->transform())->AddComponent<LineRenderer>();
    auto* flash = GameObject::Create("Flash", &robot->transform())->AddComponent<ParticleSystem>();
    EXPECT_TRUE(Listed(registry.meshes, hull));
    EXPECT_TRUE(Listed(registry.lines, tracer));
    EXPECT_TRUE(Listed(registry.particles, flash));

    hull->SetEnabled(false);
    EXPECT_FALSE(Listed(registry.meshes, hull));
    hull->SetEnabled(true);
    robot->SetActive(false);  // the whole tree leaves
    EXPECT_TRUE(registry.meshes.empty());
    EXPECT_TRUE(registry.lines.empty());
    EXPECT_TRUE(registry.particles.empty());
    robot->SetActive(true);
    EXPECT_TRUE(Listed(registry.meshes, hull));

    Object::Destroy(tracer->gameObject());
    // The list is read only after a frame has run, which gives Destroy the chance to take effect.
    engine.RunFrames(1);
    EXPECT_TRUE(registry.lines.empty());
    EXPECT_EQ(registry.meshes.size(), 1u);
}

TEST(RenderRegistryTest, KeepsLightsInTheOrderTheyWereEnabledSoTheFirstStaysFirst) {
    Engine engine;
    auto& lights = RenderRegistry::current().lights;
    auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
    auto* lamp = GameObject::Create("Lamp")->AddComponent<Light>();
    auto* torch = GameObject::Create("Torch")->AddComponent<Light>();
    lamp->SetEnabled(false);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights.front(), sun);
    // Enabling again appends: the list goes from sun, torch to sun, torch, lamp. When the sun
    // leaves, the torch is in front although the lamp was created before it.
    lamp->SetEnabled(true);
    sun->SetEnabled(false);
    EXPECT_EQ(lights.front(), torch);
}

}  // namespace
