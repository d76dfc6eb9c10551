/*
 * Runs the key/value store and the device identity against real files in a temporary folder.
 * Stores opened by path are closed at the end of a block and opened again, so what is read back
 * comes from the file. The device's own store takes its folder from the "storage.dir" setting, and
 * the tests call ResetLocal after changing it so that the next Local() opens there. Bad files and
 * blocked folders are judged by the log lines they cause.
 */
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/storage/Device.h"
#include "platform/storage/KeyValueStore.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

namespace {

// The process id and the test name in the folder name keep tests, and test programs running side
// by side, out of each other's files.
class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("brasmoria-kv-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by a killed run may be here. The folder
        // is not created again: a test that opens a store in it also relies on Open to make it.
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        // The settings outlive a test, and a "storage.dir" left set would point the next one at a
        // deleted folder.
        Settings::Clear();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(KeyValueStoreTest, TypedValuesSurviveSaveAndReopen) {
    {
        auto store = KeyValueStore::Open(dir / "prefs.db");
        ASSERT_NE(store, nullptr);
        store->SetInt("setName", 1);
        store->SetFloat("volume", 0.35f);
        store->SetString("nickName", "Робот-7");
        // Pasted into an SQL statement as text, this key would end the string early.
        store->SetString("quote'; DROP TABLE prefs; --", "still just a key");
        EXPECT_TRUE(store->Save());
    }
    auto store = KeyValueStore::Open(dir / "prefs.db");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("setName"), 1);
    EXPECT_FLOAT_EQ(store->GetFloat("volume", 1), 0.35f);
    EXPECT_EQ(store->GetString("nickName"), "Робот-7");
    EXPECT_EQ(store->GetString("quote'; DROP TABLE prefs; --"), "still just a key");
    // Missing keys and keys of another type read as the default.
    EXPECT_FLOAT_EQ(store->GetFloat("missing", 1), 1.0f);
    // "nickName" holds a string, so reading it as an int gives the caller's -1.
    EXPECT_EQ(store->GetInt("nickName", -1), -1);
    EXPECT_TRUE(store->HasKey("volume"));
    store->DeleteKey("volume");
    EXPECT_FALSE(store->HasKey("volume"));
}

TEST_F(KeyValueStoreTest, WritesWithoutSaveAreLostButTheFileStaysSound) {
    {
        auto store = KeyValueStore::Open(dir / "prefs.db");
        store->SetInt("checkAr", 1);
        store->Save();
        // One saved key is overwritten and one new key added after the last Save; reopening must
        // show the old 1 and no new key.
        store->SetInt("checkAr", 0);
        store->SetString("playerInfo", "{}");
    }  // closed without Save, as by a crash
    auto store = KeyValueStore::Open(dir / "prefs.db");
    EXPECT_EQ(store->GetInt("checkAr"), 1);
    EXPECT_FALSE(store->HasKey("playerInfo"));
}

TEST_F(KeyValueStoreTest, AFileThatIsNotAStoreIsReportedNotOpened) {
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the text is on disk before Open
    // reads it.
    std::ofstream(dir / "prefs.db") << "this is not a database, it is a text file long enough to be read";
    LogCapture log;
    EXPECT_EQ(KeyValueStore::Open(dir / "prefs.db"), nullptr);
    EXPECT_EQ(log.CountContaining("is not a key/value store"), 1);
}

TEST_F(KeyValueStoreTest, TheDeviceIdIsStableInItsDataFolder) {
    Settings::Set("storage.dir", dir.string());
    const std::string id = Device::DeviceUniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(Device::DeviceUniqueIdentifier(), id);
    EXPECT_TRUE(std::filesystem::exists(dir / "device_id"));
    EXPECT_FALSE(Device::ApplicationVersion().empty());
    EXPECT_FALSE(Device::SystemLanguage().empty());
}

TEST_F(KeyValueStoreTest, TheDevicesStoreFollowsTheDataFolderOfEachOpening) {
    Settings::Set("storage.dir", (dir / "first").string());
    KeyValueStore::ResetLocal();
    KeyValueStore::Local().SetString("nickName", "Первый");
    KeyValueStore::Local().Save();
    EXPECT_EQ(KeyValueStore::Local().file(), dir / "first" / KeyValueStore::kLocalFileName);

    Settings::Set("storage.dir", (dir / "second").string());
    KeyValueStore::ResetLocal();
    EXPECT_FALSE(KeyValueStore::Local().HasKey("nickName"));
    KeyValueStore::Local().SetString("nickName", "Второй");
    KeyValueStore::Local().Save();

    // Back in the first folder the first name returns, so the two stores shared nothing.
    Settings::Set("storage.dir", (dir / "first").string());
    KeyValueStore::ResetLocal();
    EXPECT_EQ(KeyValueStore::Local().GetString("nickName"), "Первый");
    KeyValueStore::ResetLocal();
}

// Where the device's store cannot be, the game still gets one, in memory, and one line says so.
TEST_F(KeyValueStoreTest, TheDevicesStoreFallsBackToMemoryWithOneLine) {
    // Three obstacles: a regular file where a parent folder is needed, a directory bearing the
    // store's file name, and plain text under that name.
    std::filesystem::create_directories(dir / "taken");
    std::ofstream(dir / "a-file") << "a file where a folder should be";
    std::filesystem::create_directories(dir / "taken" / KeyValueStore::kLocalFileName);
    std::filesystem::create_directories(dir / "text");
    std::ofstream(dir / "text" / KeyValueStore::kLocalFileName)
        << "a text file, long enough to be read as a header";
    struct Case {
        std::filesystem::path folder;
        const char* line;
    };
    for (const Case& c :
         {Case{dir / "a-file" / "data", "the data folder cannot be made"},
          Case{dir / "taken", "cannot be opened"}, Case{dir / "text", "is not a key/value store"}}) {
        SCOPED_TRACE(c.folder.string());
        Settings::Set("storage.dir", c.folder.string());
        KeyValueStore::ResetLocal();
        LogCapture log;
        KeyValueStore& store = KeyValueStore::Local();
        EXPECT_EQ(log.CountContaining(c.line), 1);
        EXPECT_EQ(log.CountContaining("in memory only"), 1);
        // With one line in total, the cause and the fallback must stand in the same line.
        EXPECT_EQ(log.Lines().size(), 1u);
        store.SetInt("checkAr", 1);
        EXPECT_TRUE(store.Save());
        EXPECT_EQ(store.GetInt("checkAr"), 1);
        // The same address shows that the memory store is kept, with its values, until ResetLocal.
        EXPECT_EQ(&KeyValueStore::Local(), &store);
    }
    KeyValueStore::ResetLocal();
}

}  // namespace
