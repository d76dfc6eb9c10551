/*
 * Pins down when and in what order the engine calls its components. Recorder components append
 * each callback to one global list, which the fixture empties before a test and tests empty again
 * between phases, so each comparison covers just the calls since the last clear. Expected lists
 * depend on frames of 1/60 s and fixed steps of 0.02 s, which is why some frames contain a
 * FixedUpdate and others do not.
 */
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One list for all recorders, because the order between objects matters as much as the order
// within one.
std::vector<std::string> g_calls;

class Recorder : public Component {
public:
    // On an active object Awake and OnEnable run inside AddComponent, before a test can change
    // this, so they are recorded under "r".
    std::string id = "r";
    void Awake() override { g_calls.push_back(id + ".Awake"); }
    void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
    void Start() override { g_calls.push_back(id + ".Start"); }
    void FixedUpdate() override { g_calls.push_back(id + ".FixedUpdate"); }
    void Update() override { g_calls.push_back(id + ".Update"); }
    void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

// Finds its sibling in Awake: only possible when a whole template copy exists before waking.
class Finder : public Component {
public:
    Recorder* found = nullptr;
    void Awake() override {
        found = gameObject()->transform().root()->gameObject()->GetComponentInChildren<Recorder>();
    }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    Engine engine;
};

TEST_F(LifecycleTest, AwakeEnableStartRunBeforeTheFirstUpdate) {
    auto* r = GameObject::Create("a")->AddComponent<Recorder>();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    engine.RunFrame();  // 1/60 s: no fixed step yet
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
    g_calls.clear();
    engine.RunFrame();  // 2/60 s passes the first 0.02 s fixed step
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    EXPECT_TRUE(r->isActiveAndEnabled());
}

TEST_F(LifecycleTest, StartPrecedesTheFirstFixedUpdate) {
    engine.RunFrames(3);
    GameObject::Create("late")->AddComponent<Recorder>();
    // Drops the Awake and OnEnable that AddComponent has just recorded.
    g_calls.clear();
    // Three frames have brought time to 0.05 s. The next reaches 0.067 s and passes the fixed step
    // at 0.06 s, so the object's very first frame contains one and Start has to come before it.
    engine.RunFor(0.05);
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], "r.Start");
    EXPECT_EQ(g_calls[1], "r.FixedUpdate");
}

TEST_F(LifecycleTest, NothingRunsWhileDisabledOrInactive) {
    // Already awake when it is disabled, unlike the one below, which is added to an inactive
    // object and has not been woken at all.
    auto* disabled = GameObject::Create("d")->AddComponent<Recorder>();
    disabled->id = "d";
    disabled->SetEnabled(false);
    GameObject* inactive = GameObject::Create("i");
    inactive->SetActive(false);
    auto* sleeping = inactive->AddComponent<Recorder>();
    sleeping->id = "i";
    g_calls.clear();
    engine.RunFor(0.5);
    EXPECT_TRUE(g_calls.empty());

    // Awake waits for the first activation; Start for the first enabling.
    inactive->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"i.Awake", "i.OnEnable"}));
    g_calls.clear();
    disabled->SetEnabled(true);
    engine.RunFrame();
    // Only OnEnable is due here, since Awake ran when the component was added. Both Starts follow
    // in the frame just run, once each.
    EXPECT_EQ(g_calls[0], "d.OnEnable");
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "d.Start"), 1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "i.Start"), 1);
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheWholeSubtreeAndReactivatingEnablesIt) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c", &parent->transform());
    GameObject* grandchild = GameObject::Create("g", &child->transform());
    auto* rc = child->AddComponent<Recorder>();
    rc->id = "c";
    auto* rg = grandchild->AddComponent<Recorder>();
    rg->id = "g";
    grandchild->SetActive(false);  // stays inactive through the parent's toggling
    engine.RunFrame();
    g_calls.clear();

    parent->SetActive(false);
    // activeSelf keeps the object's own switch, while activeInHierarchy also needs its ancestors
    // to be on. Restoring the parent can therefore bring back the child and leave the grandchild
    // off.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.OnDisable"}));
    g_calls.clear();
    engine.RunFrames(5);
    EXPECT_TRUE(g_calls.empty());

    parent->SetActive(true);
    // Neither Awake nor Start is repeated; they belong to the first activation only.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.OnEnable"}));
    EXPECT_FALSE(grandchild->activeInHierarchy());
    EXPECT_FALSE(rg->isActiveAndEnabled());
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    GameObject* go = GameObject::Create("x");
    GameObject* child = GameObject::Create("child", &go->transform());
    auto* r = go->AddComponent<Recorder>();
    auto* rc = child->AddComponent<Recorder>();
    rc->id = "c";
    // A Ref turns false once its object is gone, so it can be tested after the destruction, where
    // a raw pointer would dangle.
    Ref<Recorder> ref = r;
    engine.RunFrame();
    g_calls.clear();

    Object::Destroy(go);
    EXPECT_TRUE(ref);  // still there for the rest of the frame
    engine.RunFrame();
    EXPECT_FALSE(ref);
    // The doomed objects get a full frame, with a fixed step because this is the second one. Then
    // the whole subtree is disabled before the first OnDestroy runs.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.FixedUpdate", "c.FixedUpdate", "r.Update", "c.Update",
                                                 "r.LateUpdate", "c.LateUpdate", "r.OnDisable", "c.OnDisable",
                                                 "r.OnDestroy", "c.OnDestroy"}));
    EXPECT_EQ(GameObject::Find("child"), nullptr);
    EXPECT_EQ(engine.objectCount(), 0);
}

TEST_F(LifecycleTest, DestroyWithADelayWaitsThatLong) {
    GameObject* go = GameObject::Create("x");
    Ref<GameObject> ref = go;
    Object::Destroy(go, 0.5f);
    engine.RunFor(0.45);
    EXPECT_TRUE(ref);
    // Brings the total to 0.55 s, just past the delay of 0.5 s.
    engine.RunFor(0.1);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    GameObject* go = GameObject::Create("x");
    auto* r = go->AddComponent<Recorder>();
    Object::Destroy(r);
    engine.RunFrame();
    // The component is gone while the object can still be found by name.
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(GameObject::Find("x"), go);
    EXPECT_EQ(g_calls.back(), "r.OnDestroy");
}

TEST_F(LifecycleTest, InstantiateWakesTheCopyAfterTheWholeTreeIsBuilt) {
    Template t("Robot", [](GameObject& root) {
        // Added before the turret that holds the Recorder. If Awake ran right here, as it does on
        // an ordinary active object, the search would find nothing.
        root.AddComponent<Finder>();
        GameObject* turret = GameObject::Create("Turret", &root.transform());
        turret->AddComponent<Recorder>();
        turret->transform().SetLocalPosition({0, 2, 0});
    });
    GameObject* copy = Object::Instantiate(t, Vector3(10, 0, 5), Quaternion::Euler(0, 90, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Robot");
    EXPECT_NE(copy->GetComponent<Finder>()->found, nullptr);
    EXPECT_EQ(copy->transform().position(), Vector3(10, 0, 5));
    Transform* turret = copy->transform().Find("Turret");
    ASSERT_NE(turret, nullptr);
    // The offset lies along the axis of the 90 degree turn, so the height remains 2.
    EXPECT_NEAR(turret->position().y, 2.0f, 1e-5f);
    GameObject* second = Object::Instantiate(t);
    EXPECT_NE(second, copy);
    // Two copies give two finders; the template itself adds none to the search.
    EXPECT_EQ(GameObject::FindObjectsOfType<Finder>().size(), 2u);
}

TEST_F(LifecycleTest, TagsLayersAndSearches) {
    GameObject* a = GameObject::Create("a");
    a->SetTag("waypoint");
    GameObject* b = GameObject::Create("b");
    b->SetTag("waypoint");
    b->SetLayer(LayerMask::NameToLayer("Unit"));
    GameObject* hidden = GameObject::Create("hidden");
    hidden->SetTag("waypoint");
    hidden->SetActive(false);
    EXPECT_EQ(GameObject::FindWithTag("waypoint"), a);
    // Results come in order of creation, and the inactive object is left out despite its tag.
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("waypoint"), (std::vector<GameObject*>{a, b}));
    EXPECT_EQ(GameObject::Find("hidden"), nullptr);
    EXPECT_EQ(LayerMask::LayerToName(b->layer()), "Unit");
    // Check for -1 before shifting by a layer number: a negative shift is undefined.
    EXPECT_EQ(LayerMask::NameToLayer("no such layer"), -1);
    // A mask has one bit per layer number; Default is layer 0 and so bit 0.
    EXPECT_EQ(LayerMask::GetMask({"Default", "Unit"}), (1u << 0) | (1u << LayerMask::NameToLayer("Unit")));
    EXPECT_EQ(LayerMask::DefaultRaycastLayers() & (1u << LayerMask::NameToLayer("Ignore Raycast")), 0u);
}

}  // namespace
