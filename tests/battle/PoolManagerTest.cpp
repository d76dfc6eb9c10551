// Pools of the battle, built from the configured content: exhaustion, growth, names, and the lookup.
#include "battle/content/Content.h"
#include "battle/content/PoolContent.h"
#include "battle/match/PoolManager.h"

#include "platform/core/Runtime.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>

#include <string>

using namespace GamePlay;

namespace {

// Checks how pooled copies are built, handed out and reused, and how faults in the pool files are
// reported. The content is loaded once for the suite; a test takes a configured entry, may change
// its size or growth, and hands it to Make, which starts a manager. From then on the tests use the
// static Pull and cache, so Make has to come first. The separate content test spoils a temporary
// copy of the files and finally loads the default content again.
class PoolManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadContent(DefaultContentDirectory())); }

    static PoolEntry Configured(const std::string& key) {
        for (PoolEntry& e : PoolContent::Entries())
            if (e.key == key) return e;
        // ASSERT macros need a function returning void, so a missing key is recorded as a failure
        // and an empty entry is returned.
        ADD_FAILURE() << "no pool " << key;
        return {};
    }

    // A pool manager with the given pools, started.
    PoolManager* Make(std::vector<PoolEntry> pools) {
        auto* manager = GameObject::Create("PoolManager")->AddComponent<PoolManager>();
        // The pools are assigned before the frame runs, because the manager builds its copies from
        // them when it starts.
        manager->pools = std::move(pools);
        engine.RunFrames(1);
        return manager;
    }

    Engine engine;
};

TEST_F(PoolManagerTest, TheBattlesPoolsAreConfiguredAsContent) {
    for (const char* key : {"Rocket", "Sparks", "RocketExplosion", "MatchLogEvent"}) {
        PoolEntry e = Configured(key);
        EXPECT_TRUE(e.poolObject) << key;
        EXPECT_GT(e.size, 0) << key;
    }
    Make(PoolContent::Entries());
    ASSERT_TRUE(PoolManager::cache.contains("Rocket"));
    const Pool& rockets = PoolManager::cache.find("Rocket")->second;
    // An assertion, not an expectation: the lines below read index 3, which needs at least four
    // copies.
    ASSERT_GE(rockets.pool.size(), 4u);
    // A copy's name is the pool's key and its zero-based index padded to four digits, so index 3
    // gives Rocket_0003.
    EXPECT_EQ(rockets.pool[3]->name(), "Rocket_0003");
    EXPECT_FALSE(rockets.pool[3]->activeSelf());
    ASSERT_NE(rockets.parentingGroup, nullptr);
    EXPECT_EQ(rockets.pool[3]->transform().parent(), rockets.parentingGroup);
    // A kill-feed entry carries its two names.
    GameObject* entry = PoolManager::Pull("MatchLogEvent");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->transform().Find("LeftName")->gameObject()->GetComponent<Text>(), nullptr);
    EXPECT_NE(entry->transform().Find("RightName")->gameObject()->GetComponent<Text>(), nullptr);
}

TEST_F(PoolManagerTest, AFixedPoolIsExhaustedUntilACopyIsDeactivated) {
    PoolEntry e = Configured("MatchLogEvent");
    e.size = 2;
    e.expandable = false;
    Make({e});
    GameObject* a = PoolManager::Pull("MatchLogEvent");
    GameObject* b = PoolManager::Pull("MatchLogEvent");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->activeSelf());
    LogCapture log;
    EXPECT_EQ(PoolManager::Pull("MatchLogEvent"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, "No available item from pool with key: MatchLogEvent"), 1);
    b->SetActive(false);
    // Only b is inactive, so it is the one copy the full pool can give. It comes back at the
    // requested position, and the pool still holds two.
    EXPECT_EQ(PoolManager::Pull("MatchLogEvent", {1, 2, 3}, Quaternion::identity()), b);
    EXPECT_EQ(b->transform().position(), Vector3(1, 2, 3));
    EXPECT_EQ(PoolManager::cache.find("MatchLogEvent")->second.pool.size(), 2u);
}

TEST_F(PoolManagerTest, AnExpandablePoolGrowsByOneNamedCopyPerExhaustedPull) {
    PoolEntry e = Configured("Sparks");
    // With one prepared copy, the first pull takes Sparks_0000. The next two find nothing free and
    // add Sparks_0001 and Sparks_0002, which makes three.
    e.size = 1;
    e.expandable = true;
    Make({e});
    GameObject* first = PoolManager::Pull("Sparks");
    GameObject* second = PoolManager::Pull("Sparks");
    GameObject* third = PoolManager::Pull("Sparks");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(first->name(), "Sparks_0000");
    EXPECT_EQ(second->name(), "Sparks_0001");
    EXPECT_EQ(third->name(), "Sparks_0002");
    EXPECT_TRUE(third->activeSelf());
    EXPECT_EQ(PoolManager::cache.find("Sparks")->second.pool.size(), 3u);
    // An effect copy goes back to its pool by itself.
    engine.RunFor(1);
    EXPECT_FALSE(first->activeSelf());
    // Once a copy is inactive again, the pull reuses it instead of adding a fourth.
    EXPECT_EQ(PoolManager::Pull("Sparks"), first);
}

TEST_F(PoolManagerTest, WithoutAPoolManagerNothingIsPulledAndTheErrorIsLogged) {
    LogCapture log;
    EXPECT_EQ(PoolManager::Pull("Rocket"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "There needs to be one active PoolManger script on a GameObject in your scene."),
              1);
}

TEST(PoolContentTest, AFaultyOrMissingPoolFileIsNamed) {
    namespace fs = std::filesystem;
    // The random suffix keeps test runs on the same machine out of each other's directories.
    const fs::path root =
        fs::temp_directory_path() / ("pool_content_" + std::to_string(std::random_device{}()));
    const fs::path dir = root / "content";
    fs::create_directories(dir);
    fs::copy(DefaultContentDirectory(), dir, fs::copy_options::recursive);
    const fs::path rocketFile = dir / "pools" / "rocket.json";
    std::ifstream in(rocketFile);
    const nlohmann::ordered_json rocket = nlohmann::ordered_json::parse(in);
    // The file is rewritten below, so the reading stream is closed first.
    in.close();
    {
        nlohmann::ordered_json spoilt = rocket;
        spoilt["rocket"]["explosionSpawn"] = "Tail";
        // The temporary stream is destroyed at the end of this statement, which writes the file
        // out before LoadContent reads it.
        std::ofstream(rocketFile, std::ios::trunc) << spoilt.dump(2);
        LogCapture log;
        EXPECT_FALSE(LoadContent(dir));
        EXPECT_EQ(log.CountContaining("content/pools/rocket.json: rocket.explosionSpawn"), 1);
        EXPECT_EQ(GetLoadedContent().faults, 1);
    }
    {
        // The good rocket file is put back first, so that the missing Sparks pool is the single
        // fault counted.
        std::ofstream(rocketFile, std::ios::trunc) << rocket.dump(2);
        fs::remove(dir / "pools" / "sparks.json");
        LogCapture log;
        EXPECT_FALSE(LoadContent(dir));
        EXPECT_EQ(log.Count(LogLevel::Error, "content/pools: no file gives the pool Sparks"), 1);
        EXPECT_EQ(GetLoadedContent().faults, 1);
    }
    fs::remove_all(root);
    // The loads above replaced the content shared by the whole process, so the default content is
    // restored for tests that run later.
    ASSERT_TRUE(LoadContent(DefaultContentDirectory()));
}

}  // namespace
