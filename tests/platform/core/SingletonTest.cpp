/*
 * Tests Singleton, whose inst() returns the existing instance or creates one on a new object named
 * after the type. Unlike a scene singleton, the instance moves to the persistent scene and
 * survives scene changes, and a duplicate takes its whole object down immediately. Static counters
 * in SoundController and Companion record wakes and destructions, so the tests can tell a reused
 * instance from a new one.
 */
#include "platform/core/Singleton.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

namespace {

class SoundController : public Singleton<SoundController> {
public:
    static inline int awakes = 0;
    // Counts only components that really woke as the instance; a rejected duplicate must leave the
    // number unchanged.
    void Awake() override { ++awakes; }
};

// Sits beside a duplicate on the same object, to show that the object goes with everything on it
// and not just the duplicate.
class Companion : public Component {
public:
    static inline int destroyed = 0;
    void OnDestroy() override { ++destroyed; }
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        SoundController::awakes = 0;
        Companion::destroyed = 0;
        SceneManager::RegisterScene("SingletonA", [] {});
        SceneManager::RegisterScene("SingletonB", [] {});
    }
    Engine engine;
};

TEST_F(SingletonTest, InstCreatesOneObjectNamedAfterTheType) {
    SoundController* s = SoundController::inst();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameObject()->name(), "SoundController");
    EXPECT_EQ(SoundController::inst(), s);
    EXPECT_EQ(GameObject::FindObjectsOfType<SoundController>().size(), 1u);
    EXPECT_EQ(SoundController::awakes, 1);
}

TEST_F(SingletonTest, InstFindsAndRegistersAnExistingInstance) {
    GameObject* placed = GameObject::Create("placed in the scene");
    auto* s = placed->AddComponent<SoundController>();
    EXPECT_EQ(SoundController::inst(), s);
    // Had inst() missed the placed component, it would have created an object with this name.
    EXPECT_EQ(GameObject::Find("SoundController"), nullptr);
}

TEST_F(SingletonTest, ASecondInstanceDestroysItsWholeCarrierAtOnce) {
    SoundController* first = SoundController::inst();
    GameObject* carrier = GameObject::Create("second");
    carrier->AddComponent<Companion>();
    Ref<GameObject> ref = carrier;
    // Destroys the carrier during the call, so `carrier` must not be used afterwards; the checks
    // go through `ref` instead.
    carrier->AddComponent<SoundController>();
    EXPECT_FALSE(ref);  // at once, not at the end of the frame
    EXPECT_EQ(Companion::destroyed, 1);
    EXPECT_EQ(SoundController::awakes, 1);
    EXPECT_EQ(SoundController::inst(), first);
    engine.RunFrame();
    EXPECT_EQ(GameObject::FindObjectsOfType<SoundController>().size(), 1u);
}

TEST_F(SingletonTest, TheInstanceSurvivesSceneChanges) {
    engine.LoadSceneNow("SingletonA");
    SoundController* s = SoundController::inst();
    Ref<SoundController> ref = s;
    SceneManager::LoadScene("SingletonB");
    // The load happens at the start of the first frame; the second shows that the instance is
    // still there afterwards.
    engine.RunFrames(2);
    EXPECT_TRUE(ref);
    EXPECT_EQ(SoundController::inst(), s);
    EXPECT_EQ(s->gameObject()->scene()->name(), "DontDestroyOnLoad");
}

TEST_F(SingletonTest, AfterTheInstanceIsDestroyedInstMakesANewOne) {
    SoundController* s = SoundController::inst();
    // Destroy is deferred, so a frame must pass before inst() is asked for a replacement.
    Object::Destroy(s->gameObject());
    engine.RunFrame();
    SoundController* again = SoundController::inst();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->destroyed());
    // The wake count proves a new instance; comparing addresses would not, since freed memory can
    // be reused.
    EXPECT_EQ(SoundController::awakes, 2);
}

}  // namespace
