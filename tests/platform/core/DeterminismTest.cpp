/*
 * Plays one scene several times in new engines and compares state hashes, so that anything
 * unrepeatable in random numbers, timing, spawning or destruction shows up.
 */
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

namespace {

// Moves by random steps in the fixed step and spawns short-lived sparks from a routine.
class Wanderer : public Component {
public:
    void Start() override { StartCoroutine(Spawner()); }
    // Steps and routines draw from the same random sequence, so a change in the order they run in
    // also changes the hash.
    void FixedUpdate() override {
        Vector3 step(Random::Range(-1.0f, 1.0f), 0, Random::Range(-1.0f, 1.0f));
        transform()->SetPosition(transform()->position() + step * Time::deltaTime() * 10.0f);
        transform()->Rotate({0, Random::Range(-5.0f, 5.0f), 0});
    }
    Routine Spawner() {
        while (true) {
            co_await WaitForSeconds{Random::Range(0.05f, 0.3f)};
            GameObject* spark = GameObject::Create("spark" + std::to_string(Random::Range(0, 3)));
            spark->transform().SetPosition(transform()->position());
            Object::Destroy(spark, Random::Range(0.0f, 0.5f));
            // On average one spawn in ten ends the wanderer for good, bringing deactivation into
            // the hashed run.
            if (Random::Range(0, 10) == 0) gameObject()->SetActive(false);
        }
    }
};

uint64_t RunSmallScene(uint64_t seed) {
    Engine engine;
    Random::InitState(seed);
    for (int i = 0; i < 8; ++i) {
        GameObject* go = GameObject::Create("wanderer" + std::to_string(i));
        go->AddComponent<Wanderer>();
    }
    engine.RunFor(5.0);
    return engine.StateHash();
}

TEST(DeterminismTest, ASeededRunGivesTheSameHashEveryTime) {
    const uint64_t first = RunSmallScene(1234);
    EXPECT_EQ(RunSmallScene(1234), first);
    EXPECT_EQ(RunSmallScene(1234), first);
    // Guards against a hash that ignores the scene and would pass the checks above.
    EXPECT_NE(RunSmallScene(4321), first);
}

}  // namespace
