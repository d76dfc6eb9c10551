/*
 * Instantiates robot templates from the loaded content and checks the copies: their components,
 * values and parts, their look, the wreck left behind, and how effects and sounds react to being
 * shown or hidden. The parameterized tests go through the model ids, building a copy by name and
 * then finding its parts again through the model's own paths. Separate tests cover the class
 * registry that decides what runs a copy, the manager that looks templates up by name, and a bot
 * driving on a real map. Content has to be loaded before a template can be found, so every route
 * here starts with LoadContent.
 */
#include "battle/content/Content.h"
#include "battle/content/ContentCheck.h"
#include "battle/content/LoadResourcesManager.h"
#include "battle/content/RobotClasses.h"
#include "battle/content/RobotTemplates.h"
#include "battle/match/SpawnPointsManager.h"
#include "battle/robot/DeadRobotController.h"
#include "battle/robot/EnemyControll.h"
#include "battle/robot/FieldOfView.h"
#include "battle/robot/RobotBehaviour.h"
#include "battle/robot/RobotController.h"
#include "battle/robot/RobotSkinController.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Runtime.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include <string>

using namespace GamePlay;

namespace {

// The parameter is a robot id. Content is loaded once for the whole suite, while the engine is a
// plain member and therefore new for each test, so copies made in one test do not reach the next.
class RobotTemplatesTest : public ::testing::TestWithParam<int> {
protected:
    // Runs once before the first test of the suite. The result is kept in a static so that SetUp
    // can report a failed load in each test.
    static void SetUpTestSuite() { loaded = LoadContent(DefaultContentDirectory()); }
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to look for
    // templates that were not loaded.
    void SetUp() override { ASSERT_TRUE(loaded); }

    // A missing template is recorded as a non-fatal failure and gives null, because the ASSERT
    // macros cannot be used in a function that returns a value. Callers that dereference the copy
    // assert on it first.
    static GameObject* Make(const std::string& name) {
        const Template* t = Resources::Load("Robots/" + name);
        EXPECT_NE(t, nullptr) << name;
        return t ? Object::Instantiate(*t) : nullptr;
    }

    // The parts of a copy of model `id`, found by the model's paths.
    static RobotParts PartsOf(GameObject& robot, int id) {
        // The first model with the id wins, and its paths are resolved inside the given copy, so
        // the returned pointers belong to that copy. An unknown id records a failure and yields
        // empty parts.
        for (auto& model : GetLoadedContent().robots)
            if (model->values.robotId == id) return RobotTemplates::FindParts(robot, model->parts);
        ADD_FAILURE() << "no model " << id;
        return {};
    }

    static inline bool loaded = false;
    Engine engine;
};

TEST_P(RobotTemplatesTest, PlayerAndBotModelsCarryTheirPartsAndValues) {
    const int id = GetParam();
    // Both variants of a model share one set of expectations; the branches on the prefix hold what
    // differs. A failed ASSERT for UNIT_ ends the test before BOT_ is tried.
    for (const char* prefix : {"UNIT_", "BOT_"}) {
        const std::string name = prefix + std::to_string(id);
        GameObject* robot = Make(name);
        ASSERT_NE(robot, nullptr);
        EXPECT_EQ(robot->name(), name);
        EXPECT_EQ(robot->layer(), LayerMask::NameToLayer("Unit"));

        auto* body = robot->GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isKinematic());
        EXPECT_FALSE(body->useGravity());
        ASSERT_NE(robot->GetComponent<BoxCollider>(), nullptr);
        // The search includes inactive children, so a count of one means the box on the root is
        // the sole collider in the whole hierarchy.
        EXPECT_EQ(robot->GetComponentsInChildren<Collider>(true).size(), 1u);
        auto* agent = robot->GetComponent<NavMeshAgent>();
        if (std::string(prefix) == "BOT_") {
            ASSERT_NE(agent, nullptr);
            // A bot's agent comes switched off. Whoever places the bot enables it afterwards, as
            // the battlefield test below does.
            EXPECT_FALSE(agent->enabled());
        } else {
            EXPECT_EQ(agent, nullptr);
        }

        // The template's robot class runs the copy, with the model's values.
        EXPECT_EQ(robot->GetComponent<RobotTemplateData>(), nullptr);
        auto* behaviour = robot->GetComponent<RobotBehaviour>();
        ASSERT_NE(behaviour, nullptr);
        if (std::string(prefix) == "BOT_") {
            // The lookup by base class accepts either robot class, so the cast is what tells a
            // bot's class from a player's.
            ASSERT_NE(dynamic_cast<EnemyControll*>(behaviour), nullptr);
            EXPECT_GE(dynamic_cast<EnemyControll*>(behaviour)->wayCount, 1);
        } else {
            ASSERT_NE(dynamic_cast<RobotController*>(behaviour), nullptr);
        }
        EXPECT_NE(robot->GetComponent<RobotSkinController>(), nullptr);
        EXPECT_EQ(behaviour->robotId, id);
        EXPECT_GT(behaviour->angleFieldOfView, 0);
        EXPECT_GT(behaviour->acceleration, 0);
        EXPECT_GE(behaviour->complexity, 0);
        ASSERT_NE(behaviour->fieldOfView(), nullptr);
        EXPECT_EQ(behaviour->fieldOfView()->targetMask, LayerMask::GetMask({"Unit"}));
        EXPECT_EQ(behaviour->fieldOfView()->obstacleMask, LayerMask::GetMask({"Wall", "Obstacle"}));

        const RobotParts p = PartsOf(*robot, id);
        // The parts were looked up a second time, independently of the robot class. Equal pointers
        // therefore show that the class was wired to the transforms of this very copy.
        EXPECT_EQ(behaviour->aimRoot, p.aimRoot);
        EXPECT_EQ(behaviour->bulletSpawn, p.bulletSpawn);
        ASSERT_NE(p.aimRoot, nullptr);
        ASSERT_NE(p.robotHead, nullptr);
        EXPECT_NE(p.aimRoot, p.robotHead);
        // Both spawn points must sit below the head in the hierarchy, so that turning the head
        // carries the muzzle and the rocket launcher with it.
        EXPECT_TRUE(p.bulletSpawn->IsChildOf(p.robotHead));
        ASSERT_NE(p.bulletSpawn->gameObject()->GetComponent<LineRenderer>(), nullptr);
        EXPECT_FALSE(p.bulletSpawn->gameObject()->GetComponent<LineRenderer>()->enabled());
        EXPECT_EQ(p.bulletSpawn->gameObject()->GetComponent<AudioSource>()->clip, "gun_shot");
        EXPECT_TRUE(p.rocketSpawn->IsChildOf(p.robotHead));
        EXPECT_NE(p.rocketSpawn->gameObject()->GetComponentInChildren<ParticleSystem>(), nullptr);
        EXPECT_NE(p.rocketSpawn->gameObject()->GetComponentInChildren<AudioSource>(), nullptr);
        ASSERT_NE(p.shootEffect, nullptr);
        EXPECT_FALSE(p.shootEffect->activeSelf());
        ASSERT_NE(p.accelerationEffect, nullptr);
        EXPECT_NE(p.accelerationEffect->GetComponentInChildren<ParticleSystem>(), nullptr);
        EXPECT_EQ(p.dirtEffectMeshes.size(), 2u);
        // Having the property is what matters here, not its value: dust material without a
        // "_Direction" vector fails.
        for (MeshRenderer* dust : p.dirtEffectMeshes) EXPECT_TRUE(dust->material.HasVector("_Direction"));
        ASSERT_NE(p.healingAudioSource, nullptr);
        EXPECT_FALSE(p.healingAudioSource->isPlaying());
        ASSERT_NE(p.motorSound, nullptr);
        // The motor is heard from the moment the copy exists, whereas the healing sound above has
        // to wait until it is played.
        EXPECT_TRUE(p.motorSound->isPlaying());
        ASSERT_NE(p.immortalEffect, nullptr);
        EXPECT_FALSE(p.immortalEffect->activeSelf());
        ASSERT_NE(p.visionCone, nullptr);
        EXPECT_NE(p.visionCone->GetComponent<AudioSource>(), nullptr);

        // The gun fires along the robot's forward direction, from outside its own body, at a height
        // where every model's body is.
        const Vector3 muzzle = robot->transform().InverseTransformPoint(p.bulletSpawn->position());
        // The muzzle is in the robot's local space, so the robot's own placement does not matter.
        // Half the box's length is taken from the origin: with a box 4 long, the muzzle has to lie
        // beyond z = 2.
        EXPECT_GT(muzzle.z, robot->GetComponent<BoxCollider>()->size().z / 2);
        EXPECT_GT(muzzle.y, 1.5f);
        EXPECT_LT(muzzle.y, 2.6f);
    }
}

TEST_P(RobotTemplatesTest, TheLookIsLowPolyAndSkinnable) {
    GameObject* robot = Make("UNIT_" + std::to_string(GetParam()));
    ASSERT_NE(robot, nullptr);
    int skinned = 0, shapes = 0;
    for (MeshRenderer* r : robot->GetComponentsInChildren<MeshRenderer>(true)) {
        ++shapes;
        // A shape without a skin slot still counts as a shape but is left out of the skin checks.
        // The minimums below thus ask for at least three skinnable shapes among at least eight.
        if (!r->material.HasTexture(Material::kSkinSlot)) continue;
        ++skinned;
        EXPECT_EQ(r->material.textures.find(Material::kSkinSlot)->second.tiling, Vector2(5, 5));
        EXPECT_EQ(r->material.GetTexture(Material::kSkinSlot), "");
    }
    EXPECT_GE(shapes, 8);
    EXPECT_GE(skinned, 3);
}

TEST_P(RobotTemplatesTest, TheWreckIsTheDarkenedLookWithFireAndNoCollider) {
    const int id = GetParam();
    GameObject* wreck = Make("Dead_" + std::to_string(id));
    // The living robot of the same id is built next to the wreck purely for comparison.
    GameObject* robot = Make("UNIT_" + std::to_string(id));
    ASSERT_NE(wreck, nullptr);
    EXPECT_TRUE(wreck->GetComponentsInChildren<Collider>(true).empty());
    EXPECT_EQ(wreck->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(wreck->GetComponent<RobotTemplateData>(), nullptr);
    EXPECT_NE(wreck->GetComponent<DeadRobotController>(), nullptr);
    EXPECT_NE(wreck->GetComponent<RobotSkinController>(), nullptr);

    // Dust and effects stay with the living robot; the shapes come back darker.
    Transform* hull = robot->transform().GetChild(0);
    // The hull is taken as the robot's first child, and the wreck must have a child of the same
    // name. Reordering the children of a model changes which shape is compared.
    Transform* burnt = wreck->transform().Find(hull->gameObject()->name());
    ASSERT_NE(burnt, nullptr);
    const Color alive = hull->gameObject()->GetComponent<MeshRenderer>()->material.color;
    const Color dead = burnt->gameObject()->GetComponent<MeshRenderer>()->material.color;
    // Brightness is compared as the sum of the channels: a living grey of 0.5 each gives 1.5, so a
    // wreck of 0.2 each, 0.6 in sum, would pass.
    EXPECT_LT(dead.r + dead.g + dead.b, alive.r + alive.g + alive.b);
    EXPECT_EQ(wreck->transform().Find("DustLeft"), nullptr);
    EXPECT_EQ(wreck->GetComponentsInChildren<LineRenderer>(true).size(), 0u);
    auto* smoke = wreck->transform().Find("Smoke")->gameObject()->GetComponent<ParticleSystem>();
    EXPECT_TRUE(smoke->isPlaying());
    EXPECT_GT(wreck->GetComponentsInChildren<MeshRenderer>(true).size(), 5u);
}

// The effects and sounds are data a robot class switches: shown, the muzzle flash plays for its short
// duration; hidden, it stops; the healing sound counts every tick it is played.
TEST_P(RobotTemplatesTest, EffectsPlayWhenShownAndStopWhenHidden) {
    GameObject* robot = Make("BOT_" + std::to_string(GetParam()));
    ASSERT_NE(robot, nullptr);
    const RobotParts p = PartsOf(*robot, GetParam());
    auto* flash = p.shootEffect->GetComponent<ParticleSystem>();
    EXPECT_FALSE(flash->isPlaying());
    p.shootEffect->SetActive(true);
    EXPECT_TRUE(flash->isPlaying());
    // The extra 0.1 s carries the run safely past the end of the effect, so the check does not
    // depend on the last frame landing exactly on it.
    engine.RunFor(flash->duration + 0.1);
    EXPECT_FALSE(flash->isPlaying());
    // The flash has run out but its object is still active. Hiding it first makes the next showing
    // a real change, which is what starts the effect again.
    p.shootEffect->SetActive(false);
    p.shootEffect->SetActive(true);
    EXPECT_TRUE(flash->isPlaying());
    p.shootEffect->SetActive(false);
    EXPECT_FALSE(flash->isPlaying());

    auto* boost = p.accelerationEffect->GetComponentInChildren<ParticleSystem>();
    p.accelerationEffect->GetComponentInChildren<ParticleSystem>()->Play();
    EXPECT_TRUE(boost->isPlaying());
    // Switching off the root must silence what its children play, the boost as well as the motor.
    // On return the motor has to start again by itself.
    robot->SetActive(false);
    EXPECT_FALSE(boost->isPlaying());
    EXPECT_FALSE(p.motorSound->isPlaying());
    robot->SetActive(true);
    EXPECT_TRUE(p.motorSound->isPlaying());

    p.healingAudioSource->Play();
    p.healingAudioSource->Play();
    EXPECT_EQ(p.healingAudioSource->playCount(), 2);
}

TEST_P(RobotTemplatesTest, TheContentCheckFindsNothing) {
    int checked = 0;
    for (auto& model : GetLoadedContent().robots) {
        if (model->values.robotId != GetParam()) continue;
        EXPECT_EQ(CheckRobotTemplates(*model), std::vector<std::string>{});
        // Counting the matches keeps the test from passing without having checked anything, and
        // also catches two models that share an id.
        ++checked;
    }
    EXPECT_EQ(checked, 1) << "models loaded with id " << GetParam();
}

// Five parameterized tests times four ids make twenty cases. A new model is covered once its id is
// added here.
INSTANTIATE_TEST_SUITE_P(Models, RobotTemplatesTest, ::testing::Values(0, 1, 2, 3));

TEST(RobotClassesTest, ARegisteredClassReceivesTheValuesAndPartsInsteadOfThePlaceholder) {
    ASSERT_TRUE(LoadContent(DefaultContentDirectory()));
    Engine engine;
    // The factory is copied out before it is replaced, so that it can be put back at the end.
    const RobotClasses::Factory battleClass = *RobotClasses::Find("EnemyControll");
    struct Seen : Component {
        RobotTemplateValues values;
        RobotParts parts;
    };
    // From here until Unregister, copies whose template names this class get a Seen component that
    // merely stores what the factory was handed.
    RobotClasses::Register("EnemyControll",
                           [](GameObject& robot, const RobotTemplateValues& v, const RobotParts& p) {
                               auto* seen = robot.AddComponent<Seen>();
                               seen->values = v;
                               seen->parts = p;
                           });
    GameObject* bot = Object::Instantiate(*Resources::Load("Robots/BOT_2"));
    // The player's variant names another class and serves as the control: it must still get its
    // usual controller.
    GameObject* unit = Object::Instantiate(*Resources::Load("Robots/UNIT_2"));
    RobotClasses::Unregister("EnemyControll");

    auto* seen = bot->GetComponent<Seen>();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(bot->GetComponent<RobotTemplateData>(), nullptr);
    EXPECT_EQ(seen->values.robotId, 2);
    EXPECT_EQ(seen->parts.robotHead, bot->transform().Find("Head"));
    EXPECT_EQ(seen->parts.bulletSpawn, bot->transform().Find("Head/BulletSpawn"));
    EXPECT_NE(unit->GetComponent<RobotController>(), nullptr);
    EXPECT_EQ(unit->GetComponent<Seen>(), nullptr);
    // Unregistered: the next copy carries the placeholder.
    auto* data = Object::Instantiate(*Resources::Load("Robots/BOT_2"))->GetComponent<RobotTemplateData>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->robotClass, "EnemyControll");
    EXPECT_EQ(data->values.robotId, 2);
    // The registry outlives the engine of this test. Without this step, bots made by later tests
    // in the same process would carry the placeholder.
    RobotClasses::Register("EnemyControll", battleClass);
    EXPECT_NE(Object::Instantiate(*Resources::Load("Robots/BOT_2"))->GetComponent<EnemyControll>(), nullptr);
}

TEST(LoadResourcesManagerTest, TakesEveryRobotTemplateAndFindsThemByTypeId) {
    ASSERT_TRUE(LoadContent(DefaultContentDirectory()));
    Engine engine;
    GameObject* carrier = GameObject::Create("Resources");
    auto* manager = carrier->AddComponent<LoadResourcesManager>();
    EXPECT_EQ(manager->robotPath, "Robots/");
    // Four models with three templates each, UNIT_, BOT_ and Dead_, make twelve. The list is
    // filled as soon as the component is added, with no frame run in between.
    EXPECT_EQ(LoadResourcesManager::allRobotsResources.size(), 12u);
    for (const char* id : {"UNIT_0", "BOT_0", "Dead_0", "UNIT_3", "BOT_3", "Dead_3"}) {
        const Template* t = LoadResourcesManager::GetRobotPref(id);
        ASSERT_NE(t, nullptr) << id;
        EXPECT_EQ(t->name(), id);
    }
    // The bot roster's models and the tutorial's training bots all exist.
    for (const char* id : {"BOT_1", "BOT_2", "BOT_0", "BOT_3"})
        EXPECT_NE(LoadResourcesManager::GetRobotPref(id), nullptr);

    LogCapture log;
    EXPECT_EQ(LoadResourcesManager::GetRobotPref("UNIT_9"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "GetRobotPref: no robot template \"UNIT_9\""), 1);

    // The list is static, so the manager has to empty it when it goes away; otherwise its entries
    // would still be there for the next battle.
    Object::DestroyImmediate(carrier);
    EXPECT_TRUE(LoadResourcesManager::allRobotsResources.empty());
}

// A bot made from its template on a battlefield stands on the nav mesh at its spawn point and drives
// off once its agent is switched on.
TEST(RobotOnBattlefieldTest, ABotDrivesFromOneSpawnPointToAnother) {
    ASSERT_TRUE(LoadContent(DefaultContentDirectory()));
    Engine engine;
    ASSERT_TRUE(engine.LoadSceneNow("Map2"));
    auto* spawns = FindObjectOfType<SpawnPointsManager>();
    GameObject* anchor = GameObject::FindWithTag("Anchor");
    Transform* from = spawns->spawnPoints[1];
    Transform* to = spawns->spawnPoints[5];  // the other bank, over a bridge
    GameObject* bot = Object::Instantiate(*Resources::Load("Robots/BOT_1"), from->position(),
                                          from->rotation(), &anchor->transform());
    auto* agent = bot->GetComponent<NavMeshAgent>();
    agent->SetSpeed(36);
    // The bot is already at its spawn point when the agent is switched on. Two frames then pass
    // before the test asks whether it stands on the mesh.
    agent->SetEnabled(true);
    engine.RunFrames(2);
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(to->position()));
    const float start = Vector3::Distance(bot->transform().position(), to->position());
    engine.RunFor(3);
    // At speed 36, three seconds cover at most about 108 units of path. Asking for 50 in a
    // straight line leaves room for getting up to speed and for the detour over the bridge.
    EXPECT_LT(Vector3::Distance(bot->transform().position(), to->position()), start - 50);
}

}  // namespace
