/*
 * Exercises scene loading, unloading and lookup through SceneManager and Engine, plus the lifetime
 * of engine services. Scenes are registered as builder functions that create their objects when
 * the scene loads. LoadScene and the async calls only queue work, which the next RunFrame carries
 * out, while LoadSceneNow takes effect before it returns. Marker counts destroyed components,
 * which shows both what a scene change removed and whether a service outlived the scenes.
 */
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

namespace {

// The counter is static so that it can still be read after the components, or the whole engine,
// are gone. It therefore carries over between tests and must be reset at the start of each one
// that uses it.
class Marker : public Component {
public:
    static inline int destroyed = 0;
    void OnDestroy() override { ++destroyed; }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Marker::destroyed = 0;
        SceneManager::RegisterScene("TestMenu",
                                    [] { GameObject::Create("MenuRoot")->AddComponent<Marker>(); });
        SceneManager::RegisterScene("TestArena", [] {
            GameObject* anchor = GameObject::Create("Anchor");
            anchor->SetTag("Anchor");
            anchor->AddComponent<Marker>();
        });
    }
    Engine engine;
};

TEST_F(SceneTest, SingleLoadReplacesEverySceneButThePersistentOne) {
    ASSERT_TRUE(engine.LoadSceneNow("TestMenu"));
    GameObject* keeper = GameObject::Create("Keeper");
    keeper->AddComponent<Marker>();
    // Moves the keeper out of TestMenu. Without this the load below would destroy two Markers, not
    // one.
    Object::DontDestroyOnLoad(keeper);
    Ref<GameObject> menuRoot = GameObject::Find("MenuRoot");
    ASSERT_TRUE(menuRoot);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "TestMenu");

    EXPECT_TRUE(SceneManager::LoadScene("TestArena"));
    EXPECT_TRUE(menuRoot);  // loads take effect at the start of the next frame
    engine.RunFrame();
    EXPECT_FALSE(menuRoot);
    EXPECT_EQ(Marker::destroyed, 1);
    EXPECT_EQ(GameObject::Find("Keeper"), keeper);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "TestArena");
    // The keeper's persistent scene is not counted: only TestArena is.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_NE(GameObject::FindWithTag("Anchor"), nullptr);
}

TEST_F(SceneTest, AdditiveLoadKeepsTheActiveSceneAndCanBeMadeActive) {
    engine.LoadSceneNow("TestMenu");
    AsyncOperation op = SceneManager::LoadSceneAsync("TestArena", LoadSceneMode::Additive);
    // The operation reports done only after the frame that performs the load.
    EXPECT_FALSE(op.isDone());
    engine.RunFrame();
    EXPECT_TRUE(op.isDone());
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "TestMenu");
    EXPECT_EQ(GameObject::FindWithTag("Anchor")->scene()->name(), "TestArena");

    ASSERT_TRUE(SceneManager::SetActiveScene(SceneManager::GetSceneByName("TestArena")));
    // New objects are placed in the active scene, so "new" belongs to TestArena and disappears
    // with it in the unload below.
    EXPECT_EQ(GameObject::Create("new")->scene()->name(), "TestArena");

    SceneManager::UnloadSceneAsync("TestArena");
    engine.RunFrame();
    EXPECT_EQ(GameObject::FindWithTag("Anchor"), nullptr);
    EXPECT_EQ(GameObject::Find("new"), nullptr);
    // Unloading the active scene passes the active role back to the one still loaded.
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "TestMenu");
}

TEST_F(SceneTest, AnUnknownSceneIsAnErrorLineAndChangesNothing) {
    engine.LoadSceneNow("TestMenu");
    // Must exist before the failing calls, since it has to record their messages.
    LogCapture log;
    EXPECT_FALSE(SceneManager::LoadScene("NoSuchScene"));
    EXPECT_FALSE(engine.LoadSceneNow("NoSuchScene"));
    engine.RunFrame();
    // One line for each refused call, the queued and the immediate one; the frame that ran in
    // between adds no third.
    EXPECT_EQ(
        log.Count(LogLevel::Error, "Scene 'NoSuchScene' couldn't be loaded because it is not registered"), 2);
    EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
}

TEST_F(SceneTest, FindObjectOfTypeSearchesEveryLoadedSceneInCreationOrder) {
    engine.LoadSceneNow("TestMenu");
    engine.LoadSceneNow("TestArena", LoadSceneMode::Additive);
    auto all = GameObject::FindObjectsOfType<Marker>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->gameObject()->name(), "MenuRoot");
    EXPECT_EQ(GameObject::FindObjectOfType<Marker>(), all[0]);
    // An inactive object is skipped by default, so the search moves on to the second Marker;
    // passing true includes it again.
    all[0]->gameObject()->SetActive(false);
    EXPECT_EQ(GameObject::FindObjectOfType<Marker>(), all[1]);
    EXPECT_EQ(GameObject::FindObjectOfType<Marker>(true), all[0]);
}

// A platform layer's state: made once per engine, gone with it, after the scene that used it.
struct CountingService {
    static inline int alive = 0;
    static inline int seenAtDestruction = -1;
    explicit CountingService(Engine&) { ++alive; }
    // Copies the Marker count at the moment of destruction. A value of 1 means the scene's
    // component had already gone; 0 would mean the service went first.
    ~CountingService() {
        --alive;
        seenAtDestruction = Marker::destroyed;
    }
};

TEST(EngineServiceTest, OnePerEngineAndDestroyedAfterItsScenes) {
    Marker::destroyed = 0;
    {
        Engine engine;
        // FindService only looks and returns null when there is nothing, whereas Service creates
        // the object on first use and returns the same one afterwards.
        EXPECT_EQ(engine.FindService<CountingService>(), nullptr);
        CountingService& a = engine.Service<CountingService>();
        EXPECT_EQ(&engine.Service<CountingService>(), &a);
        EXPECT_EQ(CountingService::alive, 1);
        GameObject::Create("user")->AddComponent<Marker>();
    }
    EXPECT_EQ(CountingService::alive, 0);
    EXPECT_EQ(CountingService::seenAtDestruction, 1);
    // A new engine starts without the service, so nothing leaks over from the previous engine.
    Engine second;
    EXPECT_EQ(second.FindService<CountingService>(), nullptr);
}

}  // namespace
