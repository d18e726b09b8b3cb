// The settings store: values under keys in one file of the configured folder,
// read back as they were written, whatever characters they hold; a damaged
// file is put aside, and a writer killed at any moment leaves a whole file.
#include "platform/SettingsStore.h"
#include "support/Headless.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SettingsStore : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        const char* saved = std::getenv("KESTRIX_CONFIG_DIR");
        hadFolder = saved != nullptr;
        if (saved) savedFolder = saved;
        folder = MakeTempFolder() + "/config/kestrix";  // made on the first write
        setenv("KESTRIX_CONFIG_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadFolder) setenv("KESTRIX_CONFIG_DIR", savedFolder.c_str(), 1);
        else unsetenv("KESTRIX_CONFIG_DIR");
        HeadlessTest::TearDown();
    }
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        return whole.str();
    }
    void WriteFile(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    std::string folder, savedFolder;
    bool hadFolder = false;
};

const char* const kKey = "Software\\Tarnwick\\Kestrix";

} // namespace

TEST_F(SettingsStore, ValuesReadBackAsWritten)
{
    EXPECT_EQ(plat::SettingsFilePath(), folder + "/settings");
    EXPECT_FALSE(plat::SettingsKeyExists(kKey));
    EXPECT_FALSE(plat::SetSettingNumber(kKey, "SessionNumber", 1));  // no key yet
    ASSERT_TRUE(plat::CreateSettingsKey(kKey));
    EXPECT_TRUE(plat::SettingsKeyExists(kKey));
    EXPECT_TRUE(plat::CreateSettingsKey(kKey));

    const std::string awkward = "a\\b=c\r\nd[e]\tf\x01g\x7f#end\xc3\xa9";
    ASSERT_TRUE(plat::SetSettingNumber(kKey, "SessionNumber", 0xFFFFFFFFu));
    ASSERT_TRUE(plat::SetSettingText(kKey, "Directory.AutoSave", awkward.c_str()));
    ASSERT_TRUE(plat::SetSettingText(kKey, awkward.c_str(), ""));
    ASSERT_TRUE(plat::SetSettingText(kKey, "#end", "x"));
    ASSERT_TRUE(plat::CreateSettingsKey("Other"));
    ASSERT_TRUE(plat::SetSettingNumber("Other", "SessionNumber", 7));

    plat::SettingValue number = plat::QuerySetting(kKey, "SessionNumber");
    EXPECT_EQ(number.kind, plat::SETTING_NUMBER);
    EXPECT_EQ(number.number, 0xFFFFFFFFu);
    plat::SettingValue text = plat::QuerySetting(kKey, "Directory.AutoSave");
    EXPECT_EQ(text.kind, plat::SETTING_TEXT);
    EXPECT_EQ(text.text, awkward);
    EXPECT_EQ(plat::QuerySetting(kKey, awkward.c_str()).kind, plat::SETTING_TEXT);
    EXPECT_EQ(plat::QuerySetting(kKey, "#end").text, "x");
    EXPECT_EQ(plat::QuerySetting("Other", "SessionNumber").number, 7u);
    EXPECT_EQ(plat::QuerySetting(kKey, "Missing").kind, plat::SETTING_NONE);

    // A number may become a text and be deleted.
    ASSERT_TRUE(plat::SetSettingText(kKey, "SessionNumber", "41"));
    EXPECT_EQ(plat::QuerySetting(kKey, "SessionNumber").kind, plat::SETTING_TEXT);
    EXPECT_TRUE(plat::DeleteSetting(kKey, "SessionNumber"));
    EXPECT_TRUE(plat::DeleteSetting(kKey, "SessionNumber"));
    EXPECT_EQ(plat::QuerySetting(kKey, "SessionNumber").kind, plat::SETTING_NONE);
    EXPECT_FALSE(plat::GetFileKind((folder + "/settings.bad").c_str()) == plat::FILE_REGULAR);
}

// A key held open writes its changes together, on top of what another writer
// stored meanwhile.
TEST_F(SettingsStore, OpenKeyWritesOnTopOfOtherWriters)
{
    plat::SettingsKey key;
    ASSERT_TRUE(key.Open(kKey, true));
    key.SetNumber("A", 1);
    key.SetText("B", "one");
    EXPECT_EQ(key.Query("A").number, 1u);
    EXPECT_EQ(plat::QuerySetting(kKey, "A").kind, plat::SETTING_NONE);  // not written yet
    ASSERT_TRUE(plat::SetSettingNumber(kKey, "C", 3));                   // another writer
    ASSERT_TRUE(key.Flush());
    key.Delete("B");
    ASSERT_TRUE(key.Close());
    EXPECT_EQ(plat::QuerySetting(kKey, "A").number, 1u);
    EXPECT_EQ(plat::QuerySetting(kKey, "B").kind, plat::SETTING_NONE);
    EXPECT_EQ(plat::QuerySetting(kKey, "C").number, 3u);
}

// Whatever is wrong with the file, it reads as holding no values, goes aside
// as settings.bad, and the next write makes a good one.
TEST_F(SettingsStore, DamagedFileIsSetAside)
{
    ASSERT_TRUE(plat::CreateSettingsKey(kKey));
    ASSERT_TRUE(plat::SetSettingNumber(kKey, "A", 5));
    ASSERT_TRUE(plat::SetSettingText(kKey, "B", "some text"));
    const std::string good = ReadFile(folder + "/settings");
    ASSERT_NE(good.find("A=N:5"), std::string::npos);

    std::string nul = good;
    nul[good.find("some")] = '\0';
    const std::pair<const char*, std::string> damaged[] = {
        {"garbage", "\x89PNG garbage\nmore = garbage\n"},
        {"cut short", good.substr(0, good.size() - 3)},
        {"cut inside a value", good.substr(0, good.find("A=N:5") + 4)},
        {"a NUL byte", nul},
        {"control bytes", "[" + std::string(kKey) + "]\nA=N:5\x1b[2J\n"},
        {"a huge line", "[" + std::string(kKey) + "]\nB=S:" + std::string(plat::kMaxSettingsLine + 10, 'x') + "\n"},
        {"a huge file", good + std::string(plat::kMaxSettingsFileBytes, '\n')},
        {"a broken escape", "[" + std::string(kKey) + "]\nB=S:bad\\q\n"},
        {"a number too large", "[" + std::string(kKey) + "]\nA=N:99999999999\n"},
        {"a value before any key", "A=N:5\n[" + std::string(kKey) + "]\n"},
        {"lines after the end", good + "A=N:6\n"},
        {"an empty file", ""},
    };
    for (const auto& [what, text] : damaged) {
        SCOPED_TRACE(what);
        std::remove((folder + "/settings.bad").c_str());
        WriteFile(folder + "/settings", text);
        EXPECT_EQ(plat::QuerySetting(kKey, "A").kind, plat::SETTING_NONE);
        EXPECT_FALSE(plat::SettingsKeyExists(kKey));
        EXPECT_EQ(ReadFile(folder + "/settings.bad"), text);  // kept for the user to look at
        ASSERT_TRUE(plat::CreateSettingsKey(kKey));
        ASSERT_TRUE(plat::SetSettingNumber(kKey, "A", 7));
        EXPECT_EQ(plat::QuerySetting(kKey, "A").number, 7u);
    }

    // The earlier form, without the first and last lines, is still read.
    std::remove((folder + "/settings.bad").c_str());
    WriteFile(folder + "/settings", "[" + std::string(kKey) + "]\r\nA=N:5\r\nB=S:tab\there\n\n");
    EXPECT_EQ(plat::QuerySetting(kKey, "A").number, 5u);
    EXPECT_EQ(plat::QuerySetting(kKey, "B").text, "tab\there");
    EXPECT_NE(plat::GetFileKind((folder + "/settings.bad").c_str()), plat::FILE_REGULAR);

    // A folder in the file's place.
    std::remove((folder + "/settings").c_str());
    ASSERT_EQ(mkdir((folder + "/settings").c_str(), 0700), 0);
    EXPECT_FALSE(plat::SettingsKeyExists(kKey));
    EXPECT_TRUE(plat::CreateSettingsKey(kKey));
}

// A writer killed at any moment never leaves the settings missing, damaged or
// half written: a reader finds either the last complete write or the one
// before it, every value of one write together.
TEST_F(SettingsStore, KilledWriterLeavesAWholeFile)
{
    ASSERT_TRUE(plat::CreateSettingsKey(kKey));
    std::mt19937 random(12345);
    int kills = 0;
    for (int round = 0; round < 25; round++) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            const std::string filler(2000, 'f');
            for (uint32_t i = 1;; i++) {
                plat::SettingsKey key;
                if (!key.Open(kKey, true)) _exit(2);
                key.SetNumber("First", i);
                key.SetText("Filler", (filler + std::to_string(i)).c_str());
                key.SetNumber("Last", i);
                if (!key.Close()) _exit(3);
                if (i == 1 && write(ready[1], "r", 1) != 1) _exit(4);
            }
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        usleep(std::uniform_int_distribution<int>(0, 4000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
        kills++;

        plat::SettingsKey key;
        ASSERT_TRUE(key.Open(kKey, false)) << "round " << round;
        const uint32_t first = key.Query("First").number;
        EXPECT_GE(first, 1u);
        EXPECT_EQ(key.Query("Last").number, first);
        EXPECT_EQ(key.Query("Filler").text, std::string(2000, 'f') + std::to_string(first));
        ASSERT_NE(plat::GetFileKind((folder + "/settings.bad").c_str()), plat::FILE_REGULAR) << "round " << round;
    }
    EXPECT_EQ(kills, 25);
}

// A copy stopped in the middle of its write holds its turn: the others wait
// for it a little, then write all the same.
TEST_F(SettingsStore, StoppedWriterDoesNotBlockOthers)
{
    ASSERT_TRUE(plat::CreateSettingsKey(kKey));
    const int turn = open((folder + "/settings.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(turn, 0);
    ASSERT_EQ(flock(turn, LOCK_EX), 0);
    EXPECT_TRUE(plat::SetSettingNumber(kKey, "A", 1));
    EXPECT_EQ(plat::QuerySetting(kKey, "A").number, 1u);
    close(turn);
}
