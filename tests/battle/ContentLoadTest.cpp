// Faulty content fails with one line naming the file and the field, and never crashes. Each case
// copies the real content into a temporary folder named "content", spoils one file and loads it.
#include "battle/content/Content.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace GamePlay;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// One way to spoil the content. The function gets the parsed file and changes it in place.
struct FaultCase {
    std::string name;
    std::string file;                  // under content/
    std::function<void(Json&)> spoil;  // none: the file is deleted
    std::string expected;              // the one error line
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Throws when the file is missing or broken, which ends the test at once. The ordered JSON type
// keeps the fields in file order when a file is written back.
Json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return Json::parse(in);
}

// The stream closes on return, so a load that follows sees the whole text.
void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::trunc);
    out << text;
}

class ContentLoadTest : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("battle_content_" + std::to_string(std::random_device{}()));
        // The folder is called content because the expected lines begin with that name.
        dir = root / "content";
        fs::create_directories(dir);
        fs::copy(DefaultContentDirectory(), dir, fs::copy_options::recursive);
    }
    // Runs after a failed check too, so no copy is left behind by a failing case.
    void TearDown() override { fs::remove_all(root); }

    fs::path root, dir;
};

TEST_P(ContentLoadTest, FailsWithOneLineNamingTheFileAndTheField) {
    const FaultCase& c = GetParam();
    const fs::path file = dir / c.file;
    // An empty function is false here; such a case tests a file that is absent.
    if (c.spoil) {
        Json j = ReadJson(file);
        c.spoil(j);
        WriteText(file, j.dump(2));
    } else {
        fs::remove(file);
    }
    LogCapture log;
    EXPECT_FALSE(LoadContent(dir));
    std::vector<std::string> errors;
    for (auto& line : log.Lines())
        if (line.level == LogLevel::Error) errors.push_back(line.text);
    // Comparing the whole list also catches follow-up errors: a faulty map0.json must not be
    // reported a second time as a missing scene Map0.
    EXPECT_EQ(errors, std::vector<std::string>{c.expected});
    // The cases name five battlefield and four robot files, nine in all, so losing one still
    // leaves the eight asked for below.
    EXPECT_EQ(GetLoadedContent().faults, 1);
    // The other files still load.
    EXPECT_GE(GetLoadedContent().arenas.size() + GetLoadedContent().robots.size(), 8u);
}

// The indexes and counts in the expected lines depend on the real content. The tutorial has 12
// waypoints, so taking one away gives 11; the armoured car has two sight layers, so the added one
// is number 2. A change to those files can therefore break a case without any change in the
// loader. A missing file is reported by its folder and by what it should have given, as there is
// no file to name.
const FaultCase kCases[] = {
    {"SpawnPointWithoutPosition", "arenas/map2.json", [](Json& j) { j["spawnPoints"][4].erase("position"); },
     "content/arenas/map2.json: spawnPoints[4] has no position"},
    {"TooFewSpawnPoints", "arenas/map3.json",
     [](Json& j) { j["spawnPoints"].erase(j["spawnPoints"].begin() + 5, j["spawnPoints"].end()); },
     "content/arenas/map3.json: spawnPoints has 5 entries; a battlefield needs at least 8"},
    {"TooFewWaypoints", "arenas/tutorial.json", [](Json& j) { j["waypoints"].erase(j["waypoints"].begin()); },
     "content/arenas/tutorial.json: waypoints has 11 entries; a battlefield needs at least 12"},
    {"UnknownLayer", "arenas/map1.json", [](Json& j) { j["objects"][0]["layer"] = "Flor"; },
     "content/arenas/map1.json: objects[0].layer \"Flor\" is not a layer"},
    {"MisspeltField", "arenas/map1.json", [](Json& j) { j["objects"][3]["yawn"] = 3; },
     "content/arenas/map1.json: objects[3] has an unknown field yawn"},
    {"FieldOfRobotNodesOnABattlefield", "arenas/map0.json", [](Json& j) { j["objects"][2]["wreck"] = false; },
     "content/arenas/map0.json: objects[2] has an unknown field wreck"},
    {"FieldOfBattlefieldNodesOnARobot", "robots/tank.json",
     [](Json& j) { j["nodes"][0]["children"][0]["collider"] = false; },
     "content/robots/tank.json: nodes[0].children[0] has an unknown field collider"},
    {"MisspeltFieldInAPool", "pools/rocket.json", [](Json& j) { j["rocket"]["radios"] = 1; },
     "content/pools/rocket.json: rocket has an unknown field radios"},
    {"NestedObjectWithoutName", "arenas/map0.json",
     [](Json& j) { j["objects"][5]["children"][1].erase("name"); },
     "content/arenas/map0.json: objects[5].children[1] has no name"},
    {"PositionNotThreeNumbers", "arenas/map0.json",
     [](Json& j) {
         // The braces make an array of two numbers, one short of a position.
         j["waypoints"][2]["position"] = {1, 2};
     },
     "content/arenas/map0.json: waypoints[2].position is not an array of 3 numbers"},
    {"SceneDoesNotMatchArenaId", "arenas/map0.json", [](Json& j) { j["scene"] = "Map5"; },
     "content/arenas/map0.json: scene \"Map5\" does not match arenaId 0 (\"Map0\")"},
    {"BadColour", "arenas/map0.json", [](Json& j) { j["materials"]["grass"]["color"] = "#GG0000"; },
     "content/arenas/map0.json: materials.grass.color is not a colour \"#RRGGBB\" or \"#RRGGBBAA\""},
    {"UnknownMaterial", "arenas/map2.json", [](Json& j) { j["objects"][0]["material"] = "cheese"; },
     "content/arenas/map2.json: objects[0].material \"cheese\" is not in materials"},
    {"MissingArenaFile", "arenas/map3.json", nullptr, "content/arenas: no file gives the scene Map3"},
    {"MissingTemplateValue", "robots/tank.json", [](Json& j) { j["values"].erase("acceleration"); },
     "content/robots/tank.json: values has no acceleration"},
    {"WayCountNotWhole", "robots/tank.json", [](Json& j) { j["values"]["wayCount"] = 2.5; },
     "content/robots/tank.json: values.wayCount is not a whole number"},
    {"PartNotInTheLook", "robots/rover.json", [](Json& j) { j["parts"]["bulletSpawn"] = "Head/Nowhere"; },
     "content/robots/rover.json: parts.bulletSpawn \"Head/Nowhere\" is not a node of nodes"},
    {"MuzzleWithoutTracer", "robots/walker.json", [](Json& j) { j["parts"]["bulletSpawn"] = "Head/Torso"; },
     "content/robots/walker.json: parts.bulletSpawn \"Head/Torso\" has no line (the tracer)"},
    {"MissingRobotModel", "robots/walker.json", nullptr, "content/robots: no file gives robotId 3"},
    {"UnknownSightLayer", "robots/armoured_car.json",
     [](Json& j) { j["fieldOfView"]["obstacleMask"].push_back("Walls"); },
     "content/robots/armoured_car.json: fieldOfView.obstacleMask[2] \"Walls\" is not a layer"},
    {"PoolSoundWithoutAudio", "pools/sparks.json", [](Json& j) { j["audioClips"][1] = "Sparks"; },
     "content/pools/sparks.json: audioClips[1] names no node with an audio (\"Sparks\")"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, ContentLoadTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Borrows the temporary copy for tests without a parameter; GetParam must not be called in them.
class ContentFileTest : public ContentLoadTest {};

TEST_F(ContentFileTest, AFileThatIsNotJsonFailsWithTheParserPosition) {
    WriteText(dir / "arenas" / "map0.json", "{\n  \"scene\": \"Map0\",\n  \"arenaId\": \n");
    LogCapture log;
    EXPECT_FALSE(LoadContent(dir));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(
        log.Lines()[0].text.rfind("content/arenas/map0.json: is not valid JSON: parse error at line 4", 0),
        0u)
        << log.Lines()[0].text;
}

TEST_F(ContentFileTest, TwoFilesGivingOneRobotIdAreRefused) {
    Json j = ReadJson(dir / "robots" / "walker.json");
    // The walker gives up id 3 for the armoured car's 1. Lines of every level are compared, so a
    // second line about the now absent id 3 would fail the test.
    j["robotId"] = 1;
    WriteText(dir / "robots" / "walker.json", j.dump());
    LogCapture log;
    EXPECT_FALSE(LoadContent(dir));
    std::vector<std::string> lines;
    for (auto& l : log.Lines()) lines.push_back(l.text);
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "content/robots/walker.json: robotId 1 is already given by content/robots/armoured_car.json"}));
}

// Two faults at once: both must be reported, so neither may end the load before the other is
// found.
TEST_F(ContentFileTest, AnEmptyOrMissingFolderFailsWithoutACrash) {
    fs::remove_all(dir / "robots");
    WriteText(dir / "arenas" / "map1.json", "");
    LogCapture log;
    EXPECT_FALSE(LoadContent(dir));
    EXPECT_EQ(log.Count(LogLevel::Error, "content/robots: is not a folder"), 1);
    EXPECT_EQ(log.CountContaining("content/arenas/map1.json: is not valid JSON"), 1);
}

}  // namespace

namespace {

// The kind of a JSON value as a reader tells kinds apart: every sort of number is one kind.
int Kind(const Json& j) { return j.is_number() ? -1 : static_cast<int>(j.type()); }

// Every field of a file, given a value of another kind than its own, is a fault with a sentence that
// names it, and nothing else: no other exception, no crash. A wrong value of the field's own kind may
// be a fault too, named where it shows ("vectors": {} leaves a mesh without the vector it needs).
template <class Read>
void SpoilEveryField(const Json& original, const std::vector<std::string>& objects, Read read) {
    // Holds at least one value of each kind a field can have, so whatever the field's own kind is,
    // the others are tried on it. Null is among them: a field set to null must not pass as one
    // left out.
    const Json wrongs[] = {nullptr, 7, -1.5, "x", Json::array(), Json::object(), Json::array({1, 2, 3}),
                           true};
    // `j` is the file read, `slot` the field in it.
    auto spoil = [&](const std::string& where, const std::string& key, const Json& j, Json& slot) {
        // Taken before the loop, since the first wrong value overwrites the original.
        const int kind = Kind(slot);
        for (const Json& wrong : wrongs) {
            // The slot lies inside j, so this changes the very file that is read below.
            slot = wrong;
            const bool sameKind = Kind(wrong) == kind;
            bool faulted = false;
            try {
                // Only ContentError is caught; an exception of another type, such as one from the
                // JSON library, escapes and fails the test.
                read(ContentNode(j, "f.json"));
            } catch (const ContentError& e) {
                faulted = true;
                const std::string text = e.what();
                EXPECT_EQ(text.rfind("f.json: ", 0), 0u) << text;
                // A value of the right kind may fail further in, under another field's name, so
                // the key is demanded only for a wrong kind.
                EXPECT_TRUE(sameKind || text.find(key) != std::string::npos)
                    << where << " = " << wrong.dump() << ": " << text;
            }
            // With a number field, "x" has to fault, while 7 and -1.5 may be read or refused.
            EXPECT_TRUE(faulted || sameKind) << where << " " << key << " = " << wrong.dump() << " was read";
        }
    };
    for (auto it = original.begin(); it != original.end(); ++it) {
        // A fresh copy for each field, so that a fault can only come from the field being spoilt.
        // The loop walks the original, which is never changed.
        Json j = original;
        spoil(it.key(), it.key(), j, j[it.key()]);
    }
    // The loop above replaces top-level fields whole; fields deeper down are tried only in the
    // objects listed here.
    for (const std::string& pointer : objects) {
        // Throws when the file no longer has this object, so an outdated pointer fails instead of
        // testing nothing.
        const Json& object = original.at(Json::json_pointer(pointer));
        for (auto it = object.begin(); it != object.end(); ++it) {
            Json j = original;
            // The key is joined on unescaped, so it must not contain "/" or "~", which have a
            // meaning of their own in a JSON pointer.
            spoil(pointer, it.key(), j, j[Json::json_pointer(pointer + "/" + it.key())]);
        }
    }
}

// The pointers pick one sample of each sort of object, a nested child included, and must exist in
// map2.json. Only the reader runs, on a single file, without the checks across files that
// LoadContent makes.
TEST(ContentFieldTest, AnArenaFieldOfTheWrongKindIsAFault) {
    const Json arena = ReadJson(DefaultContentDirectory() / "arenas" / "map2.json");
    SpoilEveryField(
        arena,
        {"/anchor", "/navMesh", "/objects/0", "/objects/7/children/0", "/spawnPoints/1", "/waypoints/3"},
        [](const ContentNode& n) { ArenaContent::Read(n); });
}

TEST(ContentFieldTest, ARobotFieldOfTheWrongKindIsAFault) {
    const Json robot = ReadJson(DefaultContentDirectory() / "robots" / "tank.json");
    SpoilEveryField(
        robot, {"/values", "/fieldOfView", "/collider", "/parts", "/wreck", "/nodes/0", "/materials/dust"},
        [](const ContentNode& n) { RobotTemplates::Read(n); });
}

}  // namespace
