// Reading the settings at start-up: the run counter that names this run's
// autosave copies, and the configured autosave folder.
#include "app/Settings.h"
#include "model/ProjectTestSupport.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

class StartupSettings : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        const char* saved = std::getenv("KESTRIX_CONFIG_DIR");
        hadFolder = saved != nullptr;
        if (saved) savedFolder = saved;
        folder = MakeTempFolder();
        setenv("KESTRIX_CONFIG_DIR", (folder + "/config").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadFolder) setenv("KESTRIX_CONFIG_DIR", savedFolder.c_str(), 1);
        else unsetenv("KESTRIX_CONFIG_DIR");
        ProjectSettings = ProjectSettingValues{};
        ProjectTest::TearDown();
    }
    std::string folder, savedFolder;
    bool hadFolder = false;
};

} // namespace

// Each start counts one more run; the counter used to stay 0, so every run's
// first copy was "_autosave00000000.vqm" and the copy a crashed run left made
// the next run's autosave fail and switch itself off.
TEST_F(StartupSettings, EachStartCountsARun)
{
    ASSERT_EQ(AppInitRegistry(), 0);  // first start: the key is made
    EXPECT_EQ(ProjectSettings.sessionNumber, 1);
    EXPECT_EQ(plat::QuerySetting(kSettingsKey, "SessionNumber").number, 1u);
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_EQ(ProjectSettings.sessionNumber, 2);

    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "SessionNumber", 41));
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_EQ(ProjectSettings.sessionNumber, 42);
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "SessionNumber", "41"));
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_EQ(ProjectSettings.sessionNumber, 1);
    EXPECT_EQ(plat::QuerySetting(kSettingsKey, "SessionNumber").kind, plat::SETTING_NUMBER);

    // A crashed run's copy stays under its own name; this run's differ.
    Project* p = NewProject("a");
    EXPECT_EQ(p->autosaveName.rfind("_autosave0001", 0), 0u) << p->autosaveName;
    ASSERT_EQ(AppInitRegistry(), 0);
    Project* q = NewProject("b");
    EXPECT_EQ(q->autosaveName.rfind("_autosave0002", 0), 0u) << q->autosaveName;

    // A store that cannot be written: the key can be neither opened nor made.
    setenv("KESTRIX_CONFIG_DIR", "/proc/kestrix-settings", 1);
    EXPECT_EQ(AppInitRegistry(), 1);
}

TEST_F(StartupSettings, AutosaveFolderComesFromTheSettings)
{
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_EQ(ProjectSettings.autosaveDirectory, "");
    const std::pair<const char*, const char*> cases[] = {
        {".", ""}, {"/home/someone/saves", "/home/someone/saves"}};
    for (const auto& [stored, taken] : cases) {
        ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "Directory.AutoSave", stored));
        ASSERT_EQ(AppInitRegistry(), 0);
        EXPECT_EQ(ProjectSettings.autosaveDirectory, taken) << stored;
    }
    const std::string tooLong(256, 'x');  // more than a setting text holds
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "Directory.AutoSave", tooLong.c_str()));
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_EQ(ProjectSettings.autosaveDirectory, "");
}
