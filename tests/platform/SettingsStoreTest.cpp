// The settings store: values under keys in one file of the configured folder,
// read back as they were written, whatever characters they hold.
#include "platform/SettingsStore.h"
#include "support/Headless.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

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

    const std::string awkward = "a\\b=c\r\nd[e]\tf";
    ASSERT_TRUE(plat::SetSettingNumber(kKey, "SessionNumber", 0xFFFFFFFFu));
    ASSERT_TRUE(plat::SetSettingText(kKey, "Directory.AutoSave", awkward.c_str()));
    ASSERT_TRUE(plat::SetSettingText(kKey, awkward.c_str(), ""));
    ASSERT_TRUE(plat::CreateSettingsKey("Other"));
    ASSERT_TRUE(plat::SetSettingNumber("Other", "SessionNumber", 7));

    plat::SettingValue number = plat::QuerySetting(kKey, "SessionNumber");
    EXPECT_EQ(number.kind, plat::SETTING_NUMBER);
    EXPECT_EQ(number.number, 0xFFFFFFFFu);
    plat::SettingValue text = plat::QuerySetting(kKey, "Directory.AutoSave");
    EXPECT_EQ(text.kind, plat::SETTING_TEXT);
    EXPECT_EQ(text.text, awkward);
    EXPECT_EQ(plat::QuerySetting(kKey, awkward.c_str()).kind, plat::SETTING_TEXT);
    EXPECT_EQ(plat::QuerySetting("Other", "SessionNumber").number, 7u);
    EXPECT_EQ(plat::QuerySetting(kKey, "Missing").kind, plat::SETTING_NONE);

    // A number may become a text and be deleted.
    ASSERT_TRUE(plat::SetSettingText(kKey, "SessionNumber", "41"));
    EXPECT_EQ(plat::QuerySetting(kKey, "SessionNumber").kind, plat::SETTING_TEXT);
    EXPECT_TRUE(plat::DeleteSetting(kKey, "SessionNumber"));
    EXPECT_TRUE(plat::DeleteSetting(kKey, "SessionNumber"));
    EXPECT_EQ(plat::QuerySetting(kKey, "SessionNumber").kind, plat::SETTING_NONE);
}

// A damaged or hand-edited file: the lines that make sense are kept, and the
// next write leaves only those.
TEST_F(SettingsStore, DamagedLinesAreSkipped)
{
    ASSERT_TRUE(plat::CreateSettingsKey(kKey));  // makes the folder
    std::ofstream(folder + "/settings", std::ios::binary)
        << "orphan=N:1\n[" << kKey << "]\r\nA=N:5\r\nB=N:x\nC=N:99999999999\nD=S:bad\\q\nE=X:1\nF\n=N:3\nG=S:ok\n";
    EXPECT_EQ(plat::QuerySetting(kKey, "A").number, 5u);
    EXPECT_EQ(plat::QuerySetting(kKey, "G").text, "ok");
    EXPECT_EQ(plat::QuerySetting(kKey, "").number, 3u);
    for (const char* name : {"orphan", "B", "C", "D", "E", "F"})
        EXPECT_EQ(plat::QuerySetting(kKey, name).kind, plat::SETTING_NONE) << name;
    ASSERT_TRUE(plat::SetSettingNumber(kKey, "H", 8));
    std::ifstream in(folder + "/settings", std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    EXPECT_EQ(whole.str(), "[" + std::string(kKey) + "]\n=N:3\nA=N:5\nG=S:ok\nH=N:8\n");
}
