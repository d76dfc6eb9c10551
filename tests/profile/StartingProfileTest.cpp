// What the profile store starts from on its first frame: the shipped default profile, the stored profile
// and player info over it, and stored texts that are cut short, of the wrong type or of another layout.
// Each bad text gives one line, the rest of what was stored is kept, and nothing stored is rewritten.
#include "backend/RecordJson.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Settings.h"
#include "platform/storage/KeyValueStore.h"
#include "profile/GP.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <random>

namespace {

// Without the environment variable the path is relative to the working directory, so the tests
// then have to be started from the source root. A wrong folder is caught by the existence check in
// SetUp, before any test body runs.
std::filesystem::path SourceContent() {
    const char* source = std::getenv("BRASMORIA_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "content";
}

// A player who has played: every number differs from the default profile's and has several digits,
// so that a number cut short cannot pass for the stored one.
PlayerInfoData Played() {
    PlayerInfoData p;
    p.public_id = "A-7QX2LM";
    // Cyrillic letters take two bytes each in UTF-8, so the name checks cover text beyond plain
    // ASCII as well.
    p.username = "Ветеран";
    p.currency_parts = 73514;
    p.currency_nano = 4321;
    p.currency_plasma = 212;
    p.xp = 98765;
    p.active_unit = 1;
    p.active_arena = 3;
    p.units_owned = 42;
    p.arenas_owned = 43;
    p.kill_count = 31415;
    p.death_count = 27182;
    p.total_victories = 1618;
    p.total_defeats = 1414;
    // Both fractions are exact in a binary float (.5 and .25), so the tests may compare them with
    // == after a trip through text.
    p.online_total = 12345.5f;
    p.online_average = 678.25f;
    return p;
}

// Gives each test its own storage folder, named after the process and the test, so that parallel
// runs do not share files. The local key-value store, the settings and dataFolder are shared by
// the whole process, hence the resets on both sides of a test.
class StartingProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("brasmoria-start-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left files under the same name, and a stored text from it
        // would count as this player's.
        std::filesystem::remove_all(dir);
        // The setting has to be in place before ResetLocal, since the store opened next takes its
        // folder from it. The folder itself is only named here, not created.
        Settings::Set("storage.dir", (dir / "data").string());
        KeyValueStore::ResetLocal();
        // Checked on its own because Slurp gives an empty string for a missing file, which would
        // otherwise show up as a confusing JSON error. A failed ASSERT in SetUp keeps the test
        // body from running.
        ASSERT_TRUE(std::filesystem::exists(SourceContent() / PlayerInfoManager::kDefaultProfileFile));
        ASSERT_TRUE(RecordJson::ReadText(Slurp(SourceContent() / PlayerInfoManager::kDefaultProfileFile),
                                         defaults, error, RecordJson::Form::Storage))
            << error;
    }
    // Puts back everything process-wide before the folder goes. With dataFolder or the store left
    // as they were, the next test could read this one's content.
    void TearDown() override {
        PlayerInfoManager::dataFolder.clear();
        KeyValueStore::ResetLocal();
        Settings::Clear();
        std::filesystem::remove_all(dir);
    }
    // The empty braces are the end-of-stream iterator, so the whole file is copied. A file that
    // cannot be opened gives an empty string, not an error.
    static std::string Slurp(const std::filesystem::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Saves at once, so the text survives a ResetLocal. StartingRewritesNoStoredPlayerInfo depends
    // on that when it reads the text back through a new store.
    void Keep(std::string_view key, std::string_view text) {
        KeyValueStore::Local().SetString(key, text);
        KeyValueStore::Local().Save();
    }
    // The store's first frame, as the program has it.
    PlayerInfoManager& Started(const std::filesystem::path& folder = SourceContent()) {
        // The folder must be set before the frame runs, as the store reads its starting profile
        // during that frame.
        PlayerInfoManager::dataFolder = folder;
        PlayerInfoManager* store = PlayerInfoManager::inst();
        engine.RunFrame();
        return *store;
    }

    // Fresh for each test, because gtest builds a new fixture object every time. TearDown runs
    // while it still exists.
    Engine engine;
    std::filesystem::path dir;
    // The default profile read directly, without PlayerInfoManager. It supplies the expected
    // fallback values and the base for stored profiles that the tests make up.
    ClientInfoData defaults;
    std::string error;
};

TEST_F(StartingProfileTest, ANewPlayerStartsOnTheDefaultProfileWithTheStoredVolume) {
    // Keep takes only texts, so the float is set and saved by hand.
    KeyValueStore::Local().SetFloat(GP::volume, 0.25f);
    KeyValueStore::Local().Save();
    LogCapture log;
    PlayerInfoManager& store = Started();
    // Having nothing stored is the normal state of a new player and must not be logged as an
    // error. Lines of lower levels are allowed.
    for (const LogLine& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    ASSERT_TRUE(store.clientInfoData);
    // These counts belong to the shipped content, so a unit, skin or arena added to the default
    // profile has to be added here too.
    EXPECT_EQ(store.robotsData.size(), 4u);
    EXPECT_EQ(store.skinsData.size(), 12u);
    EXPECT_EQ(store.battlefieldsData.size(), 4u);
    EXPECT_EQ(store.activeRobot, "UNIT_0");
    EXPECT_EQ(store.activeArena, 0);
    ASSERT_TRUE(store.battleParamsData);
    EXPECT_EQ(store.battleParamsData->timings.size(), 4u);
    EXPECT_EQ(store.sparePartCurrency, defaults.player_info->currency_parts);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
}

TEST_F(StartingProfileTest, ASignInBeforeTheFirstFrameWinsOverEverythingRead) {
    ClientInfoData signIn = defaults;
    signIn.player_info = Played();
    // If the stored text were laid over the sign-in, the rating would come out as 5 instead of
    // 98765.
    Keep(GP::playerInfo, "{\"xp\": 5}");
    PlayerInfoManager::dataFolder = SourceContent();
    PlayerInfoManager* store = PlayerInfoManager::inst();
    store->SetClientInfoData(signIn);
    // Three frames and not one, so that a read put off to a later frame would also be noticed.
    engine.RunFrames(3);
    EXPECT_EQ(store->raiting, Played().xp);
    EXPECT_EQ(store->clientInfoData->player_info->username, "Ветеран");
}

TEST_F(StartingProfileTest, ThePlayersStoredProfileAndPlayerInfoAreReadOverTheDefault) {
    ClientInfoData last = defaults;
    last.player_info = Played();
    // active_unit is matched with the first number of an owned item, not with a position in the
    // catalogue: 7 finds this item, which gives UNIT_3 with skin 2.
    last.player_items.push_back({7, 0, "unit", 3, "UNIT_3", 2, "SKIN_3_2"});
    last.player_info->active_unit = 7;
    Keep(GP::clientInfoData, RecordJson::ToStorageText(last));
    PlayerInfoData later = Played();
    // Played() sets active_unit to 1, and player info is laid over the profile, so without this
    // line the 7 set above would be lost.
    later.active_unit = 7;
    later.currency_parts = 100;  // spent after the last sign-in
    Keep(GP::playerInfo, RecordJson::ToStorageText(later));
    LogCapture log;
    PlayerInfoManager& store = Started();
    for (const LogLine& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    EXPECT_EQ(store.activeRobot, "UNIT_3");
    EXPECT_EQ(store.activeSkin, 2);
    EXPECT_EQ(store.sparePartCurrency, 100);
    EXPECT_EQ(store.raiting, Played().xp);
    EXPECT_EQ(store.clientInfoData->player_info->username, "Ветеран");
}

// Every cut of a stored player info: each field is then the stored value or, when the cut took it, the
// default profile's; never a number cut short, never a crash, one line.
TEST_F(StartingProfileTest, APlayerInfoCutShortKeepsEveryValueBeforeTheCut) {
    const std::string whole = RecordJson::ToStorageText(Played());
    const PlayerInfoData played = Played();
    const PlayerInfoData& base = *defaults.player_info;
    // Starts at 1 because an empty text is not a cut one, and stops short of the full size so that
    // every text tried is incomplete.
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE(whole.substr(0, cut));
        std::optional<ClientInfoData> profile;
        {
            Keep(GP::playerInfo, whole.substr(0, cut));
            LogCapture log;
            // Called directly, without a frame, which keeps a run over every cut cheap and leaves
            // nothing in a store object between cuts.
            profile = PlayerInfoManager::StartingProfile(SourceContent(), KeyValueStore::Local());
            EXPECT_EQ(log.CountContaining("Stored 'playerInfo'"), 1);
            EXPECT_EQ(log.Lines().size(), 1u);
        }
        ASSERT_TRUE(profile && profile->player_info);
        const PlayerInfoData& p = *profile->player_info;
        // Accepts the stored or the fallback value and nothing between. A text ending in "xp":98
        // must give the default's xp; 98 itself equals neither and fails.
        auto either = [](auto got, auto stored, auto fallback) { return got == stored || got == fallback; };
        EXPECT_TRUE(either(p.public_id, played.public_id, base.public_id)) << p.public_id;
        EXPECT_TRUE(either(p.username, played.username, base.username)) << p.username;
        EXPECT_TRUE(either(p.currency_parts, played.currency_parts, base.currency_parts)) << p.currency_parts;
        EXPECT_TRUE(either(p.currency_nano, played.currency_nano, base.currency_nano)) << p.currency_nano;
        EXPECT_TRUE(either(p.xp, played.xp, base.xp)) << p.xp;
        EXPECT_TRUE(either(p.kill_count, played.kill_count, base.kill_count)) << p.kill_count;
        EXPECT_TRUE(either(p.total_defeats, played.total_defeats, base.total_defeats)) << p.total_defeats;
        EXPECT_TRUE(either(p.online_total, played.online_total, base.online_total)) << p.online_total;
        EXPECT_TRUE(either(p.online_average, played.online_average, base.online_average)) << p.online_average;
        // A field whose text ended before the cut is the stored one.
        const std::string kept = whole.substr(0, cut);
        // The comma is part of the search because only then is the number known to be complete.
        // This is stricter than `either`, which would also pass if every field fell back to the
        // default. The search expects no space after the colon.
        if (kept.find("\"kill_count\":31415,") != std::string::npos) {
            EXPECT_EQ(p.kill_count, played.kill_count);
        }
        if (kept.find("\"xp\":98765,") != std::string::npos) {
            EXPECT_EQ(p.xp, played.xp);
        }
    }
}

TEST_F(StartingProfileTest, BadStoredTextsGiveOneLineEachAndKeepWhatCanBeRead) {
    ClientInfoData last = defaults;
    last.player_info = Played();
    const std::string lastText = RecordJson::ToStorageText(last);
    PlayerInfoData wrongXp = Played();
    std::string wrongXpText = RecordJson::ToStorageText(wrongXp);
    // Swaps the five digits for a JSON string, so the text still parses and only the type of xp is
    // wrong. If the digits were not found, replace would throw and the test would fail.
    wrongXpText.replace(wrongXpText.find("98765"), 5, "\"lots\"");

    struct Case {
        const char* what;
        // An empty text means that nothing is stored under that key; the loop below skips it.
        std::string clientInfo, playerInfo;
        const char* line;  // part of the one error line
        // The values expected in the profile that comes out.
        int32_t parts, xp;
        std::string username;
    };
    const PlayerInfoData& base = *defaults.player_info;
    // A field that cannot be read falls back to the layer beneath it. A bad xp with no stored
    // profile gives the default's xp, while the last case has a stored profile below and so keeps
    // 98765. The first case cuts 40 bytes from the start of the "item_classes" key, by which point
    // the player's own values have been read.
    const Case cases[] = {
        {"profile cut in its catalogue", lastText.substr(0, lastText.find("\"item_classes\"") + 40), "",
         "Stored 'clientInfoData'", Played().currency_parts, Played().xp, "Ветеран"},
        {"profile not JSON", "{{{ not json", "", "Stored 'clientInfoData'", base.currency_parts, base.xp, ""},
        {"profile an array", "[1, 2, 3]", "", "must be an object", base.currency_parts, base.xp, ""},
        {"profile a number", "42", "", "must be an object", base.currency_parts, base.xp, ""},
        {"profile of another layout", "{\"money\": 5, \"nick\": \"old\"}", "", "none of its keys",
         base.currency_parts, base.xp, ""},
        {"player info with a wrong field", "", wrongXpText, "xp must be an int32", Played().currency_parts,
         base.xp, "Ветеран"},
        {"player info a list", "", "[\"Ветеран\"]", "must be an object", base.currency_parts, base.xp, ""},
        {"player info with a field of another type over a stored profile", lastText, "{\"xp\": [1]}",
         "xp must be an int32", Played().currency_parts, Played().xp, "Ветеран"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a case that stores only one text would still see the other text of the case
        // before it.
        KeyValueStore::Local().DeleteAll();
        if (!c.clientInfo.empty()) Keep(GP::clientInfoData, c.clientInfo);
        if (!c.playerInfo.empty()) Keep(GP::playerInfo, c.playerInfo);
        LogCapture log;
        auto profile = PlayerInfoManager::StartingProfile(SourceContent(), KeyValueStore::Local());
        // Together these two ask for one line in all, and for that line to be the expected one.
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.CountContaining(c.line), 1);
        ASSERT_TRUE(profile && profile->player_info);
        EXPECT_EQ(profile->player_info->currency_parts, c.parts);
        EXPECT_EQ(profile->player_info->xp, c.xp);
        EXPECT_EQ(profile->player_info->username, c.username);
        EXPECT_EQ(profile->item_classes.size(), 3u);  // the catalogue is there to show the lobby
    }
}

TEST_F(StartingProfileTest, StartingRewritesNoStoredPlayerInfo) {
    std::string text = RecordJson::ToStorageText(Played());
    text.replace(text.find("98765"), 5, "\"lots\"");
    Keep(GP::playerInfo, text);
    PlayerInfoManager& store = Started();
    EXPECT_EQ(store.sparePartCurrency, Played().currency_parts);
    // Drops the store in memory, so the comparison is with what was saved. A store that wrote its
    // cleaned-up state back would have replaced "lots" with a number and lost the original.
    KeyValueStore::ResetLocal();
    EXPECT_EQ(KeyValueStore::Local().GetString(GP::playerInfo), text);
}

TEST_F(StartingProfileTest, WithoutTheDefaultProfileTheStoredOneIsUsedOrNone) {
    // The folder exists but holds no default profile, and nothing is stored yet either.
    std::filesystem::create_directories(dir / "empty");
    {
        LogCapture log;
        auto profile = PlayerInfoManager::StartingProfile(dir / "empty", KeyValueStore::Local());
        EXPECT_FALSE(profile);
        EXPECT_EQ(log.CountContaining("the default profile cannot be read"), 1);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read. The text is valid JSON whose player_info has the wrong type.
    std::ofstream(dir / "empty" / PlayerInfoManager::kDefaultProfileFile) << "{\"player_info\": 3}";
    {
        LogCapture log;
        EXPECT_FALSE(PlayerInfoManager::StartingProfile(dir / "empty", KeyValueStore::Local()));
        EXPECT_EQ(log.CountContaining("player_info must be an object"), 1);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    Keep(GP::playerInfo, RecordJson::ToStorageText(Played()));
    LogCapture log;
    PlayerInfoManager& store = Started(dir / "empty");
    // The single line is still the one about the default profile; the stored player info reads
    // without complaint and is enough for a profile.
    EXPECT_EQ(log.Lines().size(), 1u);
    ASSERT_TRUE(store.clientInfoData);
    EXPECT_EQ(store.raiting, Played().xp);
    // Player info carries no catalogue, so there are no robots to list, yet activeRobot still gets
    // a usable name.
    EXPECT_TRUE(store.robotsData.empty());
    EXPECT_EQ(store.activeRobot, "UNIT_0");
}

TEST_F(StartingProfileTest, ADataFolderThatCannotBeWrittenLeavesTheGameOnADefaultProfileInMemory) {
    // SetUp only names this folder, so it has to be made before a file can be put in it.
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a-file") << "not a folder";
    // A path below a regular file cannot be created even by root, whom permission bits would not
    // stop, so the case works under any user.
    Settings::Set("storage.dir", (dir / "a-file" / "data").string());
    // SetUp's reset came before this setting; the store has to be opened anew to meet the bad
    // path.
    KeyValueStore::ResetLocal();
    LogCapture log;
    PlayerInfoManager& store = Started();
    EXPECT_EQ(log.CountContaining("in memory only"), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
    ASSERT_TRUE(store.clientInfoData);
    EXPECT_EQ(store.robotsData.size(), 4u);
    // New player info must still take effect although it can be kept in memory only.
    store.SetPlayerInfoData(Played());
    EXPECT_EQ(store.raiting, Played().xp);
}

// A stored profile cut anywhere still gives the whole catalogue for the lobby: lists the cut went
// through keep the default's entries after the cut.
TEST_F(StartingProfileTest, AStoredProfileCutAnywhereStillShowsTheWholeCatalogue) {
    ClientInfoData last = defaults;
    last.player_info = Played();
    const std::string whole = RecordJson::ToStorageText(last);
    // The text holds the whole catalogue and each cut is a full read of the profile, so every
    // seventh cut is tried to limit the time.
    for (size_t cut = 1; cut < whole.size(); cut += 7) {
        SCOPED_TRACE(cut);
        Keep(GP::clientInfoData, whole.substr(0, cut));
        LogCapture log;
        auto profile = PlayerInfoManager::StartingProfile(SourceContent(), KeyValueStore::Local());
        EXPECT_EQ(log.CountContaining("Stored 'clientInfoData'"), 1);
        EXPECT_EQ(log.Lines().size(), 1u);
        ASSERT_TRUE(profile && profile->player_info);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same position.
        ASSERT_EQ(profile->item_classes.size(), defaults.item_classes.size());
        for (size_t i = 0; i < defaults.item_classes.size(); ++i) {
            EXPECT_EQ(profile->item_classes[i].name, defaults.item_classes[i].name);
            ASSERT_EQ(profile->item_classes[i].types.size(), defaults.item_classes[i].types.size());
            for (size_t t = 0; t < defaults.item_classes[i].types.size(); ++t)
                EXPECT_EQ(profile->item_classes[i].types[t].id, defaults.item_classes[i].types[t].id);
        }
        // The xp is either the stored one or the default's 0, depending on whether the cut came
        // after it.
        EXPECT_TRUE(profile->player_info->xp == Played().xp || profile->player_info->xp == 0);
        // One failing cut is enough; its neighbours would mostly repeat the same failure.
        if (HasFailure()) break;
    }
}

// The default profile offers what the backend sells, in the backend's order (positions are numbers).
TEST_F(StartingProfileTest, TheDefaultProfilesCatalogueIsTheBackends) {
    // A missing or broken file makes parse throw, and a missing key makes at() throw; gtest
    // reports both as a failure of this test.
    const auto catalogue = nlohmann::json::parse(Slurp(SourceContent() / "backend" / "catalogue.json"));
    const auto& classes = catalogue.at("item_classes");
    ASSERT_EQ(classes.size(), defaults.item_classes.size());
    for (size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(classes[i].at("name"), defaults.item_classes[i].name);
        const auto& types = classes[i].at("types");
        ASSERT_EQ(types.size(), defaults.item_classes[i].types.size());
        for (size_t t = 0; t < types.size(); ++t) {
            EXPECT_EQ(types[t].at("id"), defaults.item_classes[i].types[t].id);
            EXPECT_EQ(types[t].at("base_price"), defaults.item_classes[i].types[t].base_price);
        }
    }
    ASSERT_TRUE(defaults.battle_params);
    EXPECT_EQ(defaults.battle_params->timings.size(), 4u);
    const auto& starting = catalogue.at("starting");
    EXPECT_EQ(starting.at("currency_parts"), defaults.player_info->currency_parts);
    std::vector<std::string> owned;
    for (const PlayerItemData& item : defaults.player_items) owned.push_back(item.item_type_s);
    // Compared as lists, so the order of the starting items has to agree and not just their names.
    EXPECT_EQ(starting.at("items").get<std::vector<std::string>>(), owned);
}

// Stored texts damaged at random (bytes changed, dropped or doubled): never a crash, at most one line
// for each of the two texts, and always a profile to start on.
TEST_F(StartingProfileTest, RandomlyDamagedStoredTextsNeverStopTheStart) {
    ClientInfoData last = defaults;
    last.player_info = Played();
    const std::string profileText = RecordJson::ToStorageText(last);
    const std::string infoText = RecordJson::ToStorageText(Played());
    // The seed is fixed and the standard defines the sequence of mt19937, so a failing trial comes
    // back on the next run.
    std::mt19937 random(16);
    // JSON punctuation, digits, the letters of true, false and null, a backslash, and two bytes
    // that break UTF-8 when they stand alone.
    const std::string noise = "{}[]\",:0123456789.-eE truefalsnul\\\xd0\xff";
    auto damaged = [&](std::string text) {
        // One to four changes for each text.
        const int changes = 1 + static_cast<int>(random() % 4);
        // Erasing can use up the text, and a remainder by a size of zero would be undefined.
        for (int i = 0; i < changes && !text.empty(); ++i) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
                case 0:
                    text[at] = noise[random() % noise.size()];
                    break;
                case 1:
                    text.erase(at, 1 + random() % 8);
                    break;
                default:
                    // Doubles a stretch of 1 to 40 bytes in place, which can repeat keys or
                    // brackets; substr stops at the end of the text by itself.
                    text.insert(at, text.substr(at, 1 + random() % 40));
                    break;
            }
        }
        return text;
    };
    for (int trial = 0; trial < 600; ++trial) {
        const std::string profile = damaged(profileText);
        const std::string info = damaged(infoText);
        // Prints both damaged texts on a failure, so the case can be tried alone.
        SCOPED_TRACE(profile + "\n" + info);
        Keep(GP::clientInfoData, profile);
        Keep(GP::playerInfo, info);
        LogCapture log;
        auto started = PlayerInfoManager::StartingProfile(SourceContent(), KeyValueStore::Local());
        // At most one and not exactly one: a digit changed into another digit leaves a text that
        // reads without complaint.
        EXPECT_LE(log.CountContaining("Stored 'clientInfoData'"), 1);
        EXPECT_LE(log.CountContaining("Stored 'playerInfo'"), 1);
        EXPECT_LE(log.Lines().size(), 2u);
        ASSERT_TRUE(started);
        // Damage can alter the stored catalogue in ways that still read, so only a non-empty one
        // is asked for.
        EXPECT_GE(started->item_classes.size(), 1u);
        if (HasFailure()) break;
    }
}

}  // namespace
