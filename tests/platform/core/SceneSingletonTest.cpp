/*
 * Checks how SceneSingleton hands out one slot per type: the first component to wake claims it, a
 * later one is removed, and the slot frees up when its holder is destroyed. Controller writes its
 * callbacks into the shared `calls` list, so comparing the whole list also proves that a duplicate
 * ran none of them. Both duplicate policies go through ExpectSecondGivesUp and differ only in
 * whether the second object outlives the frame.
 */
#include "platform/core/SceneSingleton.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

// Each policy value yields a separate class with a separate base, so WholeObject and OwnComponent
// do not compete for one slot.
template <SceneDuplicate duplicate>
class Controller : public SceneSingleton<Controller<duplicate>, duplicate> {
protected:
    // `this->` is required: the base depends on the template parameter, so a bare name() would not
    // be looked up there.
    void Awake() override { calls.push_back("awake " + this->name()); }
    void OnDestroyInstance() override {
        // The slot still answers while the instance winds down.
        calls.push_back("destroy " + this->name() + (this->Instance() == this ? " (held)" : ""));
    }
};
using WholeObject = Controller<SceneDuplicate::DestroysObject>;
using OwnComponent = Controller<SceneDuplicate::DestroysComponent>;

class SceneSingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        SceneManager::RegisterScene("SceneSingletonA", [] {
            // Creation order decides the holder: "first" wakes before "second" exists.
            GameObject::Create("first")->AddComponent<WholeObject>();
            GameObject::Create("second")->AddComponent<WholeObject>();
        });
        SceneManager::RegisterScene("SceneSingletonB", [] {});
    }
    Engine engine;
};

TEST_F(SceneSingletonTest, TheFirstToWakeHoldsTheSlotUntilItsSceneGoes) {
    engine.LoadSceneNow("SceneSingletonA");
    ASSERT_NE(WholeObject::Instance(), nullptr);
    EXPECT_EQ(WholeObject::Instance()->name(), "first");
    // The duplicate's object goes only when the frame ends, so a frame must run before Find can
    // miss it.
    engine.RunFrame();
    EXPECT_EQ(GameObject::Find("second"), nullptr);
    SceneManager::LoadScene("SceneSingletonB");
    engine.RunFrame();
    EXPECT_EQ(WholeObject::Instance(), nullptr);
    // The second neither woke nor wound down as the instance.
    EXPECT_EQ(calls, (std::vector<std::string>{"awake first", "destroy first (held)"}));
}

template <class T>
void ExpectSecondGivesUp(Engine& engine, bool carrierStays) {
    calls.clear();
    GameObject* first = GameObject::Create("first");
    first->AddComponent<T>();
    GameObject* second = GameObject::Create("second");
    // Taken before the component is added; a Ref turns false once its object is destroyed, where
    // the raw pointer would dangle.
    Ref<GameObject> carrier = second;
    Ref<T> duplicate = second->AddComponent<T>();
    EXPECT_TRUE(carrier);  // still there until the frame ends
    engine.RunFrame();
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(static_cast<bool>(carrier), carrierStays);
    EXPECT_EQ(T::Instance(), first->GetComponent<T>());
    EXPECT_EQ(calls, std::vector<std::string>{"awake first"});
}

TEST_F(SceneSingletonTest, ASecondInstanceGivesUpItsCarrierAtTheEndOfTheFrame) {
    ExpectSecondGivesUp<WholeObject>(engine, false);
}

TEST_F(SceneSingletonTest, ASecondInstanceThatKeepsItsCarrierGivesUpOnlyItself) {
    ExpectSecondGivesUp<OwnComponent>(engine, true);
}

TEST_F(SceneSingletonTest, OnceTheInstanceIsGoneTheNextToWakeClaims) {
    GameObject* first = GameObject::Create("first");
    first->AddComponent<OwnComponent>();
    // Immediate destruction frees the slot without a frame in between, so "next" can claim it on
    // the following line.
    Object::DestroyImmediate(first);
    GameObject::Create("next")->AddComponent<OwnComponent>();
    ASSERT_NE(OwnComponent::Instance(), nullptr);
    EXPECT_EQ(OwnComponent::Instance()->name(), "next");
}

}  // namespace
