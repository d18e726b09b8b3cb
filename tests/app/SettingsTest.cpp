// Reading the settings at start-up and writing them back: every setting's
// default, its round trip through the program's variables, the values that
// are corrected or refused, and damaged settings files.
#include "app/FileAssociation.h"
#include "app/ProjectFiles.h"
#include "app/Settings.h"
#include "model/ProjectTestSupport.h"
#include "platform/SettingsStore.h"
#include "platform/System.h"
#include "SettingsFolders.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class StartupSettings : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        folders = std::make_unique<SettingsFolders>(MakeTempFolder());
    }
    void TearDown() override
    {
        folders.reset();
        ProjectTest::TearDown();
    }
    std::string SettingsFile() { return plat::SettingsFilePath(); }
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        return whole.str();
    }
    void StoreWrittenNumbers();
    plat::SettingValue Stored(const char* name) { return plat::QuerySetting(kSettingsKey, name); }
    // A second start: the variables back to their state before the first.
    int Restart()
    {
        SettingsFolders::Reset();
        return AppInitRegistry();
    }
    std::unique_ptr<SettingsFolders> folders;
};

struct NumberSetting {
    const char* name;
    uint32_t value;
};

// Every number setting a first start creates, with its default.
const NumberSetting kDefaults[] = {
    {"SessionNumber", 1}, {"Version", 100}, {"OpenGL.Settings", 0x18F30}, {"OpenGL.SamplesPerPixel", 8},
    {"OpenGL.PreferGLSL", 1}, {"GUI.Settings", 0x2FF}, {"GUI.OutlineSubdivisionMeshes", 1},
    {"GUI.LargeToolbarButtons", 0}, {"GUI.FloatTimeTrack", 0}, {"GUI.ShowGraphEditor", 0},
    {"GUI.GraphEditorShowAll", 0}, {"GUI.ShowFrameInSeconds", 0}, {"GUI.ShowScale", 0}, {"GUI.FastSelect", 0},
    {"GUI.GlobalLayers", 1}, {"GUI.ThickLines", 1}, {"GUI.ColorScheme", 1}, {"GUI.HexColors", 0},
    {"GUI.ExtendPEFselection", 1}, {"GUI.StereoCrossed", 1}, {"GUI.PlaySound", 1}, {"Scripts.Preload", 0},
    {"Rendering.Settings", 0x9A00}, {"Rendering.AAenabled", 0}, {"Rendering.NumSamples", 16},
    {"Rendering.FastAA", 1}, {"Rendering.MultiThreaded", 0}, {"Image.PixelDensity", 0}, {"Movie.FrameRate", 30},
    {"Movie.LimitPlayback", 1}, {"UndoBufferSize", 25}, {"AutoSave", 0}, {"AutoSave.Interval", 0},
    {"UserWindowLocation", 0}, {"WindowMaximized", 0}, {"WindowPosX", 10}, {"WindowPosY", 10},
    {"WindowSizeX", 800}, {"WindowSizeY", 600}, {"FloatingPosX", 10}, {"FloatingPosY", 620},
    {"FloatingSizeX", 800}, {"FloatingSizeY", 600}, {"FloatingGraphWindowSize.Y", 300},
    {"FloatingTrackWindowSize.Y", 300}, {"TrackWindow.Size.Y", 123}, {"IO.OutputEdges", 0},
    {"IO.OutputNormals", 0}, {"Joint.X.Enabled", 1}, {"Joint.X.Restricted", 0},
    {"Joint.X.MinAngle", static_cast<uint32_t>(-90)}, {"Joint.X.DefaultAngle", 0}, {"Joint.X.MaxAngle", 90},
    {"Joint.Y.Enabled", 1}, {"Joint.Y.Restricted", 0}, {"Joint.Y.MinAngle", static_cast<uint32_t>(-90)},
    {"Joint.Y.DefaultAngle", 0}, {"Joint.Y.MaxAngle", 90}, {"Joint.Z.Enabled", 1}, {"Joint.Z.Restricted", 0},
    {"Joint.Z.MinAngle", static_cast<uint32_t>(-90)}, {"Joint.Z.DefaultAngle", 0}, {"Joint.Z.MaxAngle", 90},
    {"Bone.Diameter", 100}, {"Debug.UseOriginalArcRotate", 0},
};

// A value other than the default for every setting the writer stores, each in
// the form the writer gives it (a bit the reader ignores or forces is left as
// the writer leaves it).
const NumberSetting kWrittenNumbers[] = {
    // Flat, bounding boxes (bit 6 of the interface word below), textures,
    // anti-aliased, the sixth flag and shaders.
    {"OpenGL.Settings", 0x2622B}, {"OpenGL.SamplesPerPixel", 4}, {"OpenGL.PreferGLSL", 0},
    {"GUI.Settings", 0x4A45}, {"GUI.OutlineSubdivisionMeshes", 0}, {"GUI.LargeToolbarButtons", 1},
    {"GUI.FloatTimeTrack", 1}, {"GUI.ShowGraphEditor", 1}, {"GUI.GraphEditorShowAll", 1},
    {"GUI.ShowFrameInSeconds", 1}, {"GUI.ShowScale", 1}, {"GUI.FastSelect", 1}, {"GUI.ThickLines", 0},
    {"GUI.ColorScheme", 7}, {"GUI.HexColors", 1}, {"GUI.ExtendPEFselection", 0}, {"GUI.StereoCrossed", 0},
    {"GUI.PlaySound", 0}, {"Scripts.Preload", 1}, {"Scripts.Console", 1},
    // Flat, textures, shadows, fog, backside (bits 16 and 17 together).
    {"Rendering.Settings", 0x39220}, {"Rendering.AAenabled", 1}, {"Rendering.NumSamples", 64},
    {"Rendering.FastAA", 0}, {"Rendering.MultiThreaded", 1}, {"Image.PixelDensity", 300},
    {"Movie.FrameRate", 24}, {"Movie.LimitPlayback", 0}, {"UndoBufferSize", 60}, {"AutoSave", 1},
    {"AutoSave.Interval", 7}, {"UserWindowLocation", 1}, {"WindowMaximized", 1},
    {"WindowPosX", static_cast<uint32_t>(-20)}, {"WindowPosY", 33}, {"WindowSizeX", 1024}, {"WindowSizeY", 700},
    {"FloatingPosX", 50}, {"FloatingPosY", 900}, {"FloatingSizeX", 640}, {"FloatingSizeY", 480},
    {"FloatingGraphWindowSize.Y", 210}, {"FloatingTrackWindowSize.Y", 190}, {"TrackWindow.Size.Y", 150},
    {"IO.OutputEdges", 1}, {"IO.OutputNormals", 1}, {"Joint.X.Enabled", 0}, {"Joint.X.Restricted", 1},
    {"Joint.X.MinAngle", static_cast<uint32_t>(-10)}, {"Joint.X.DefaultAngle", 5}, {"Joint.X.MaxAngle", 20},
    {"Joint.Y.Enabled", 0}, {"Joint.Y.Restricted", 1}, {"Joint.Y.MinAngle", static_cast<uint32_t>(-30)},
    {"Joint.Y.DefaultAngle", static_cast<uint32_t>(-15)}, {"Joint.Y.MaxAngle", 40}, {"Joint.Z.Enabled", 0},
    {"Joint.Z.Restricted", 1}, {"Joint.Z.MinAngle", static_cast<uint32_t>(-170)}, {"Joint.Z.DefaultAngle", 1},
    {"Joint.Z.MaxAngle", 170}, {"Bone.Diameter", 250}, {"Debug.UseOriginalArcRotate", 1},
};

} // namespace

void StartupSettings::StoreWrittenNumbers()
{
    plat::SettingsKey key;
    ASSERT_TRUE(key.Open(kSettingsKey, true));
    for (const NumberSetting& setting : kWrittenNumbers) key.SetNumber(setting.name, setting.value);
    ASSERT_TRUE(key.Close());
}

// A first start on an empty folder creates every number setting at its
// default and reads on to the end, although no renderer name is stored yet:
// a missing text means none. The reading used to stop there and leave every
// later setting at a start value of its own (undo memory 1 MB, autosave every
// 5 minutes), which the next write then stored.
TEST_F(StartupSettings, FirstStartStoresEveryDefault)
{
    CreateAutoSaveLock();
    ASSERT_EQ(AppInitRegistry(), 0);
    for (const NumberSetting& setting : kDefaults) {
        plat::SettingValue stored = Stored(setting.name);
        EXPECT_EQ(stored.kind, plat::SETTING_NUMBER) << setting.name;
        EXPECT_EQ(stored.number, setting.value) << setting.name;
    }
    // Read, never created.
    for (const char* name : {"Scripts.Console", "Debug.Menu", "Rendering.Renderer", "File1"})
        EXPECT_EQ(Stored(name).kind, plat::SETTING_NONE) << name;

    EXPECT_EQ(theSettings.undoBufferSize, 25);
    EXPECT_EQ(ProjectSettings.autosaveInterval, 1);
    EXPECT_EQ(theSettings.rendererName, "");
    EXPECT_EQ(theSettings.windowSizeX, 800);
    EXPECT_EQ(theSettings.jointDefaults[2].minAngle, -90);
    EXPECT_FLOAT_EQ(theSettings.boneDiameter, 1.0f);
    EXPECT_TRUE(theSettings.newArcRotate);
    EXPECT_EQ(theViewOptions.workspace.shading, 2);
    EXPECT_TRUE(theViewOptions.workspace.backside && theViewOptions.workspace.fog && !theViewOptions.workspace.shadows);
    EXPECT_EQ(theViewOptions.workspace.samplesPerPixel, 8);
    EXPECT_TRUE(theGuiOptions.flatOutline && theGuiOptions.showCreases && !theGuiOptions.smoothOutline);

    // Shutdown stores the same values, and the next start reads them all.
    ASSERT_EQ(SaveRegistrySettings(), 0);
    // Three are written in the writer's own form: the view word with its
    // always-set bits, the render word with back sides on (and shaders with
    // them), the interval 0 as the 1 minute it gives.
    const NumberSetting rewritten[] = {
        {"OpenGL.Settings", 0x18F3B}, {"Rendering.Settings", 0x39A00}, {"AutoSave.Interval", 1}};
    for (const NumberSetting& setting : kDefaults) {
        uint32_t expected = setting.value;
        for (const NumberSetting& other : rewritten)
            if (std::string(other.name) == setting.name) expected = other.value;
        EXPECT_EQ(Stored(setting.name).number, expected) << setting.name;
    }
    EXPECT_EQ(Restart(), 0);
    EXPECT_EQ(theSettings.undoBufferSize, 25);
    EXPECT_EQ(theSettings.sessionNumber, 2u);
}

// Every setting the writer stores comes back as it was written, through the
// program's variables.
TEST_F(StartupSettings, EverySettingReadsBackAsWritten)
{
    const std::string working = folders->base + "/projects";
    ASSERT_EQ(mkdir(working.c_str(), 0700), 0);
    const std::pair<const char*, std::string> texts[] = {
        {"Directory.Working", working},
        {"Directory.Texture", "/data/textures"},
        {"Directory.Import", "/data/import"},
        {"Directory.Image", "/data/images"},
        {"Directory.Script", "/data/scripts"},
        {"Directory.Sound", "/data/sound"},
        {"Directory.AutoSave", "/data/autosave"},
        {"Rendering.Renderer", "Qel Ray Tracer"},
        {"File1", "/p/one.vqm"},
        {"File2", "/p/two words.vqm"},
        {"File3", "/p/three.vqm"},
    };
    StoreWrittenNumbers();
    for (const auto& [name, text] : texts) ASSERT_TRUE(plat::SetSettingText(kSettingsKey, name, text.c_str()));

    CreateAutoSaveLock();
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_TRUE(AutoSaveActive());

    // Written into an empty store: exactly what was read.
    ASSERT_EQ(std::remove(SettingsFile().c_str()), 0);
    ASSERT_TRUE(plat::CreateSettingsKey(kSettingsKey));
    ASSERT_EQ(SaveRegistrySettings(), 0);
    for (const NumberSetting& setting : kWrittenNumbers) {
        plat::SettingValue stored = Stored(setting.name);
        EXPECT_EQ(stored.kind, plat::SETTING_NUMBER) << setting.name;
        EXPECT_EQ(stored.number, setting.value) << setting.name;
    }
    for (const auto& [name, text] : texts) EXPECT_EQ(Stored(name).text, text) << name;
    // Only the reader keeps these.
    for (const char* name : {"SessionNumber", "Version", "Debug.Menu", "File4"})
        EXPECT_EQ(Stored(name).kind, plat::SETTING_NONE) << name;
    EXPECT_EQ(Stored("GUI.GlobalLayers").number, 1u);

    // A few of the variables.
    EXPECT_EQ(theViewOptions.workspace.shading, 1);
    EXPECT_TRUE(theViewOptions.workspace.useShaders && !theViewOptions.workspace.preferGLSL);
    EXPECT_FLOAT_EQ(theSettings.boneDiameter, 2.5f);
    EXPECT_EQ(theSettings.jointDefaults[1].defaultAngle, -15);
    EXPECT_FALSE(theSettings.newArcRotate);
    EXPECT_EQ(ProjectSettings.frameRate, 24);
    EXPECT_EQ(ProjectSettings.autosaveDirectory, "/data/autosave");
    EXPECT_EQ(theSettings.windowPosX, -20);
}

// Values the reader corrects, and values it counts as missing.
TEST_F(StartupSettings, OutOfRangeAndWrongTypedValues)
{
    ASSERT_TRUE(plat::CreateSettingsKey(kSettingsKey));
    struct Case {
        const char* name;
        uint32_t stored;
        uint32_t undo;      // the undo memory then, in MB
        int32_t interval;   // the autosave interval then, in minutes
    };
    const Case cases[] = {
        {"UndoBufferSize", 0, 1, 1}, {"UndoBufferSize", 250, 100, 1}, {"UndoBufferSize", 0xFFFFFFFF, 100, 1},
        {"AutoSave.Interval", 0, 25, 1}, {"AutoSave.Interval", 9, 25, 9},
    };
    CreateAutoSaveLock();
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::DeleteSetting(kSettingsKey, "UndoBufferSize"));
        ASSERT_TRUE(plat::DeleteSetting(kSettingsKey, "AutoSave.Interval"));
        ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, c.name, c.stored));
        ASSERT_EQ(Restart(), 0);
        EXPECT_EQ(theSettings.undoBufferSize, static_cast<int32_t>(c.undo)) << c.name << " " << c.stored;
        EXPECT_EQ(ProjectSettings.autosaveInterval, c.interval) << c.name << " " << c.stored;
    }

    // A number stored as a text is replaced by its default; a text longer than
    // 255 characters counts as none.
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "WindowPosX", "300"));
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "Rendering.Renderer", std::string(256, 'r').c_str()));
    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "Directory.Texture", 5));
    ASSERT_EQ(Restart(), 0);
    EXPECT_EQ(theSettings.windowPosX, 10);
    EXPECT_EQ(Stored("WindowPosX").kind, plat::SETTING_NUMBER);
    EXPECT_EQ(theSettings.rendererName, "");
    EXPECT_EQ(theSettings.texture.configured, ".");

    // The console is bit 0; global layers are on whatever is stored.
    const std::pair<uint32_t, bool> consoles[] = {{3, true}, {2, false}};
    for (const auto& [stored, on] : consoles) {
        ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "Scripts.Console", stored));
        ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "GUI.GlobalLayers", 0));
        ASSERT_EQ(Restart(), 0);
        EXPECT_EQ(theSettings.scriptConsole, on) << stored;
        EXPECT_TRUE(theSettings.globalLayers);
    }

    // Shadows never start on; style bits 0x10 are lines. A render word of 0
    // still draws back sides.
    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "OpenGL.Settings", 0x1210));
    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "Rendering.Settings", 0));
    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "GUI.Settings", 0x40));
    ASSERT_EQ(Restart(), 0);
    EXPECT_FALSE(theViewOptions.workspace.shadows);
    EXPECT_FALSE(ShowShadows);
    EXPECT_EQ(theViewOptions.workspace.shading, 0);
    EXPECT_TRUE(theViewOptions.workspace.textures);
    EXPECT_TRUE(theViewOptions.output.backside);
    EXPECT_FALSE(theViewOptions.output.textures || theViewOptions.output.fog || theViewOptions.output.shadows);
    // Lines, bounding boxes and only textures.
    ASSERT_EQ(SaveRegistrySettings(), 0);
    EXPECT_EQ(Stored("OpenGL.Settings").number, 0x21Bu);

    // A diameter of 1.5 is stored in hundredths.
    theSettings.boneDiameter = 1.5f;
    ASSERT_EQ(SaveRegistrySettings(), 0);
    EXPECT_EQ(Stored("Bone.Diameter").number, 150u);
}

// Each start counts one more run; the counter names this run's autosave
// copies, so a crashed run's copies are never overwritten.
TEST_F(StartupSettings, EachStartCountsARun)
{
    ASSERT_EQ(AppInitRegistry(), 0);  // first start: the key is made
    EXPECT_EQ(ProjectSettings.sessionNumber, 1);
    EXPECT_EQ(Stored("SessionNumber").number, 1u);
    ASSERT_EQ(Restart(), 0);
    EXPECT_EQ(ProjectSettings.sessionNumber, 2);

    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "SessionNumber", 41));
    ASSERT_EQ(Restart(), 0);
    EXPECT_EQ(ProjectSettings.sessionNumber, 42);
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "SessionNumber", "41"));
    ASSERT_EQ(Restart(), 0);
    EXPECT_EQ(ProjectSettings.sessionNumber, 1);
    EXPECT_EQ(Stored("SessionNumber").kind, plat::SETTING_NUMBER);

    Project* p = NewProject("a");
    EXPECT_EQ(p->autosaveName.rfind("_autosave0001", 0), 0u) << p->autosaveName;
    ASSERT_EQ(Restart(), 0);
    Project* q = NewProject("b");
    EXPECT_EQ(q->autosaveName.rfind("_autosave0002", 0), 0u) << q->autosaveName;

    // A store that cannot be written: the key can be neither opened nor made,
    // and the user is told that settings will not be kept.
    const size_t boxes = Boxes().size();
    setenv("KESTRIX_CONFIG_DIR", "/proc/kestrix-settings", 1);
    EXPECT_EQ(Restart(), 1);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_NE(Boxes().back().text.find("/proc/kestrix-settings"), std::string::npos) << Boxes().back().text;
    EXPECT_NE(Boxes().back().text.find("will not be kept"), std::string::npos) << Boxes().back().text;
}

TEST_F(StartupSettings, FoldersComeFromTheSettings)
{
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_EQ(ProjectSettings.autosaveDirectory, "");
    const std::pair<const char*, const char*> cases[] = {{".", ""}, {"/home/someone/saves", "/home/someone/saves"}};
    for (const auto& [stored, taken] : cases) {
        ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "Directory.AutoSave", stored));
        ASSERT_EQ(Restart(), 0);
        EXPECT_EQ(ProjectSettings.autosaveDirectory, taken) << stored;
    }
    const std::string tooLong(256, 'x');  // more than a setting text holds
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "Directory.AutoSave", tooLong.c_str()));
    ASSERT_EQ(Restart(), 0);
    EXPECT_EQ(ProjectSettings.autosaveDirectory, "");
    // The temporary folder stands for itself: it is stored as ".".
    ASSERT_EQ(SaveRegistrySettings(), 0);
    EXPECT_EQ(Stored("Directory.AutoSave").text, ".");

    // The project folder counts only when it can become the current folder.
    char* before = getcwd(nullptr, 0);
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "Directory.Working", "/no/such/folder"));
    ASSERT_EQ(Restart(), 0);
    EXPECT_EQ(theSettings.working.configured, ".");
    char* after = getcwd(nullptr, 0);
    EXPECT_STREQ(before, after);
    std::free(before);
    std::free(after);
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "Directory.Working", folders->base.c_str()));
    ASSERT_EQ(Restart(), 0);
    EXPECT_EQ(theSettings.working.current, folders->base);
    char* now = getcwd(nullptr, 0);
    EXPECT_EQ(std::string(now), folders->base);
    std::free(now);
}

// The recent files read with gaps and repeats come out packed, each once, so
// a search that stops at the first empty entry finds every file.
TEST_F(StartupSettings, RecentFilesAreCompacted)
{
    ASSERT_TRUE(plat::CreateSettingsKey(kSettingsKey));
    const std::pair<const char*, const char*> stored[] = {
        {"File2", "/p/a.vqm"}, {"File4", "/p/b.vqm"}, {"File5", "/p/a.vqm"}, {"File9", "/p/c.vqm"}};
    for (const auto& [name, path] : stored) ASSERT_TRUE(plat::SetSettingText(kSettingsKey, name, path));
    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "File3", 7));  // not a text: no file
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_EQ(theRecentFiles.Count(), 3);
    const char* const expected[] = {"/p/a.vqm", "/p/b.vqm", "/p/c.vqm", "", "", "", "", "", "", ""};
    for (int i = 0; i < kRecentFileCount; i++) EXPECT_EQ(theRecentFiles.entries[i], expected[i]) << i;

    ASSERT_EQ(SaveRegistrySettings(), 0);
    EXPECT_EQ(Stored("File1").text, "/p/a.vqm");
    EXPECT_EQ(Stored("File3").text, "/p/c.vqm");
    for (const char* name : {"File4", "File5", "File9", "File10"}) EXPECT_EQ(Stored(name).kind, plat::SETTING_NONE) << name;
}

// The Debug menus' developer entry is a plain setting, set by hand: read,
// never created, never written.
TEST_F(StartupSettings, DebugMenuIsAPlainSetting)
{
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_FALSE(theSettings.debugMenu);
    EXPECT_EQ(Stored("Debug.Menu").kind, plat::SETTING_NONE);
    const std::pair<uint32_t, bool> cases[] = {{1, true}, {0, false}};
    for (const auto& [stored, on] : cases) {
        ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "Debug.Menu", stored));
        ASSERT_EQ(Restart(), 0);
        EXPECT_EQ(theSettings.debugMenu, on) << stored;
    }
    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "Debug.Menu", 1));
    ASSERT_EQ(Restart(), 0);
    theSettings.debugMenu = false;
    ASSERT_EQ(SaveRegistrySettings(), 0);
    EXPECT_EQ(Stored("Debug.Menu").number, 1u);  // the writer leaves it alone
}

// A damaged file, a cut one and one whose values are all of the wrong type:
// the program starts with the defaults, the damaged file is kept aside, and
// shutdown writes a good file.
TEST_F(StartupSettings, DamagedSettingsStartWithTheDefaults)
{
    StoreWrittenNumbers();
    const std::string good = ReadFile(SettingsFile());
    std::string wrongTypes = good;
    for (size_t at = wrongTypes.find("=N:"); at != std::string::npos; at = wrongTypes.find("=N:", at))
        wrongTypes[at + 1] = 'S';

    const struct {
        const char* what;
        std::string text;
        bool setAside;
    } cases[] = {
        {"garbage", "\x7f" "ELF\x02\x01\x01 garbage\n\xff\xfe", true},
        {"cut short", good.substr(0, good.size() / 2), true},
        {"wrong types", wrongTypes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(plat::DamagedSettingsFilePath().c_str());
        std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc) << c.text;
        const size_t boxes = Boxes().size();
        ASSERT_EQ(Restart(), 0);
        EXPECT_EQ(theSettings.undoBufferSize, 25);
        EXPECT_EQ(theSettings.windowSizeX, 800);
        EXPECT_EQ(theViewOptions.workspace.shading, 2);
        EXPECT_TRUE(theSettings.thickLines);
        EXPECT_EQ(ReadFile(plat::DamagedSettingsFilePath()), c.setAside ? c.text : std::string());
        // The user hears of it once, with where the damaged file went.
        ASSERT_EQ(Boxes().size(), boxes + (c.setAside ? 1 : 0));
        if (c.setAside) {
            EXPECT_NE(Boxes().back().text.find(plat::DamagedSettingsFilePath()), std::string::npos) << Boxes().back().text;
            ASSERT_EQ(Restart(), 0);
            EXPECT_EQ(Boxes().size(), boxes + 1);
        }

        theSettings.windowSizeX = 1234;
        ASSERT_EQ(SaveRegistrySettings(), 0);
        EXPECT_EQ(Stored("WindowSizeX").number, 1234u);
        EXPECT_EQ(Stored("UndoBufferSize").number, 25u);
        EXPECT_EQ(ReadFile(SettingsFile()).rfind("#end\n"), ReadFile(SettingsFile()).size() - 5);
    }
}

// "Default Visuals": the view, render and interface options back to their
// defaults, nothing written.
TEST_F(StartupSettings, ResetGUISettingsRestoresTheVisualDefaults)
{
    ASSERT_EQ(AppInitRegistry(), 0);
    const std::string before = ReadFile(SettingsFile());
    theViewOptions.workspace.Unpack(0);
    theViewOptions.output.Unpack(0);
    theSettings.guiSettings = GUI_START_IN_PREVIOUS;
    theGuiOptions.smoothPoints = true;
    theSettings.showScale = theSettings.fastSelect = true;
    ResetGUISettings();
    EXPECT_EQ(theViewOptions.workspace.shading, 2);
    EXPECT_TRUE(theViewOptions.workspace.fog && theViewOptions.workspace.backside && !theViewOptions.workspace.shadows);
    EXPECT_TRUE(theViewOptions.output.shadows && theViewOptions.output.backside && theViewOptions.output.textures);
    EXPECT_EQ(theSettings.guiSettings, static_cast<uint32_t>(GUI_SETTINGS_DEFAULT));
    EXPECT_FALSE(theGuiOptions.smoothPoints);
    EXPECT_TRUE(theGuiOptions.flatOutline);
    EXPECT_FALSE(theSettings.showScale || theSettings.fastSelect);
    EXPECT_EQ(ReadFile(SettingsFile()), before);
}

// The settings version and the "Associate .3DS" option drive the file
// association.
TEST_F(StartupSettings, AssociationFollowsVersionAndOption)
{
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_TRUE(OpenClassKey(".vqm"));
    EXPECT_FALSE(theSettings.associate3ds);

    // Version 100 changes nothing; any other registers the association again.
    const std::string entry = AssociationDataFolder() + "/applications/kestrix-vqmfile.desktop";
    ASSERT_EQ(std::remove(entry.c_str()), 0);
    ASSERT_EQ(Restart(), 0);
    EXPECT_NE(plat::GetFileKind(entry.c_str()), plat::FILE_REGULAR);
    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "Version", 99));
    ASSERT_EQ(Restart(), 0);
    EXPECT_EQ(plat::GetFileKind(entry.c_str()), plat::FILE_REGULAR);
    EXPECT_EQ(Stored("Version").number, 100u);

    theSettings.associate3ds = true;
    ASSERT_EQ(SaveRegistrySettings(), 0);
    EXPECT_EQ(Get3dsFileClass(), "vqmfile");
    ASSERT_EQ(Restart(), 0);
    EXPECT_TRUE(theSettings.associate3ds);
    ASSERT_EQ(SaveRegistrySettings(), 0);  // no change, nothing touched
    EXPECT_TRUE(Boxes().empty());
    theSettings.associate3ds = false;
    ASSERT_EQ(SaveRegistrySettings(), 0);
    EXPECT_EQ(Get3dsFileClass(), "");
    EXPECT_TRUE(Boxes().empty());
}

// Window places stored near the ends of the int range (or simply larger than
// the screen) come out inside the screen, so no sum made of them overflows.
TEST_F(StartupSettings, PlacementsAreClampedToTheScreen)
{
    plat::SetMonitors({{0, 0, 1600, 900}});
    ASSERT_TRUE(plat::CreateSettingsKey(kSettingsKey));
    const uint32_t huge = 0x7FFFFFFF, lowest = 0x80000000;
    const struct {
        const char* what;
        uint32_t x, y, width, height;
    } cases[] = {
        {"largest sizes", 10, 10, huge, huge},
        {"lowest positions, largest sizes", lowest, lowest, huge, huge},
        {"largest positions", huge, huge, 800, 600},
        {"negative sizes", 100, 100, lowest, static_cast<uint32_t>(-5)},
        {"ordinary", 30, 40, 1000, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* prefix : {"Window", "Floating"}) {
            const std::string name = prefix;
            ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, (name + "PosX").c_str(), c.x));
            ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, (name + "PosY").c_str(), c.y));
            ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, (name + "SizeX").c_str(), c.width));
            ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, (name + "SizeY").c_str(), c.height));
        }
        for (const char* pane : {"FloatingGraphWindowSize.Y", "FloatingTrackWindowSize.Y", "TrackWindow.Size.Y"})
            ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, pane, c.height));
        ASSERT_EQ(Restart(), 0);
        const AppSettings& s = theSettings;
        const int32_t places[2][4] = {{s.windowPosX, s.windowPosY, s.windowSizeX, s.windowSizeY},
                                      {s.floatingPosX, s.floatingPosY, s.floatingSizeX, s.floatingSizeY}};
        for (const auto& p : places) {
            EXPECT_GE(p[2], 1);
            EXPECT_LE(p[2], 1600);
            EXPECT_GE(p[3], 1);
            EXPECT_LE(p[3], 900);
            // Some of the window is on the screen.
            EXPECT_LT(p[0], 1600);
            EXPECT_GT(p[0] + p[2], 0);
            EXPECT_GE(p[1], 0);
            EXPECT_LT(p[1], 900);
        }
        for (int32_t pane : {s.floatingGraphWindowSizeY, s.floatingTrackWindowSizeY, s.trackWindowSizeY}) {
            EXPECT_GE(pane, 0);
            EXPECT_LE(pane, 900);
        }
        if (std::string(c.what) == "ordinary") {
            EXPECT_EQ(s.windowPosX, 30);
            EXPECT_EQ(s.windowSizeY, 700);
            EXPECT_EQ(s.trackWindowSizeY, 700);
        }
    }
    plat::SetMonitors({});
}

// A file named relative to the current folder, through "..", or by its
// absolute path is one entry, absolute, however often it is opened; entries
// an earlier version stored as typed come back absolute and once.
TEST_F(StartupSettings, RecentFilesAreCanonicalAbsolutePaths)
{
    const std::string folder = plat::CanonicalPath(folders->base);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    std::ofstream(folder + "/objects.vqm") << "x";
    ASSERT_EQ(chdir(folder.c_str()), 0);
    theRecentFiles.Clear();
    for (const std::string& typed :
         {std::string("objects.vqm"), folder + "/objects.vqm", std::string("./sub/../objects.vqm"),
          folder + "//sub/./../objects.vqm"})
        theRecentFiles.Add(typed.c_str());
    EXPECT_EQ(theRecentFiles.Count(), 1);
    EXPECT_EQ(theRecentFiles.entries[0], folder + "/objects.vqm");
    // Through a link to the folder: the same file.
    ASSERT_EQ(symlink(folder.c_str(), (folder + "/link").c_str()), 0);
    theRecentFiles.Add((folder + "/link/objects.vqm").c_str());
    EXPECT_EQ(theRecentFiles.Count(), 1);
    // A file not made yet is absolute too.
    theRecentFiles.Add("sub/new.vqm");
    EXPECT_EQ(theRecentFiles.entries[0], folder + "/sub/new.vqm");

    ASSERT_TRUE(plat::CreateSettingsKey(kSettingsKey));
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "Directory.Working", folder.c_str()));
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "File1", "objects.vqm"));
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "File2", (folder + "/objects.vqm").c_str()));
    ASSERT_EQ(Restart(), 0);
    EXPECT_EQ(theRecentFiles.Count(), 1);
    EXPECT_EQ(theRecentFiles.entries[0], folder + "/objects.vqm");
    ASSERT_EQ(SaveRegistrySettings(), 0);
    EXPECT_EQ(Stored("File1").text, folder + "/objects.vqm");
    EXPECT_EQ(Stored("File2").kind, plat::SETTING_NONE);
}

namespace {

// One copy of the program in a process of its own: it starts (reads the
// settings), then runs each step when the test says so; the last step ends
// the run as shutdown does, writing the settings.
class ProgramCopy {
public:
    explicit ProgramCopy(std::vector<std::function<void()>> steps)
    {
        int toCopy[2], fromCopy[2];
        if (pipe(toCopy) != 0 || pipe(fromCopy) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(toCopy[1]);
            close(fromCopy[0]);
            SettingsFolders::Reset();
            const bool started = AppInitRegistry() == 0;
            char byte = started ? 1 : 0;
            if (write(fromCopy[1], &byte, 1) != 1 || !started) _exit(1);
            for (auto& step : steps) {
                if (read(toCopy[0], &byte, 1) != 1) _exit(1);
                step();
                if (write(fromCopy[1], &byte, 1) != 1) _exit(1);
            }
            SaveRegistrySettings();
            _exit(0);
        }
        close(toCopy[0]);
        close(fromCopy[1]);
        go = toCopy[1];
        done = fromCopy[0];
    }
    ~ProgramCopy()
    {
        if (go >= 0) close(go);
        if (done >= 0) close(done);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    bool Started() { return Answer(); }
    bool Step()
    {
        const char byte = 1;
        return write(go, &byte, 1) == 1 && Answer();
    }
    // After the last step: true when the copy wrote its settings and ended.
    bool Exited()
    {
        int status = 0;
        const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid = -1;
        return ended;
    }

private:
    bool Answer()
    {
        char byte = 0;
        return read(done, &byte, 1) == 1 && byte == 1;
    }
    pid_t pid = -1;
    int go = -1, done = -1;
};

} // namespace

// Two copies of the program run over one settings file; each opens a project
// and changes a setting of its own, then they exit one after the other. The
// later no longer throws away what the earlier stored: both recent files are
// listed (most recent first, the older entry after them), and both changes
// are kept.
TEST_F(StartupSettings, TwoCopiesExitingKeepBothListsAndChanges)
{
    const std::string folder = plat::CanonicalPath(folders->base);
    ASSERT_TRUE(plat::CreateSettingsKey(kSettingsKey));
    ASSERT_TRUE(plat::SetSettingText(kSettingsKey, "File1", (folder + "/old.vqm").c_str()));
    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "UndoBufferSize", 40));

    ProgramCopy first({[&] { AddRecentFile((folder + "/first.vqm").c_str()); },
                       [] { theSettings.windowSizeX = 1111; }});
    ASSERT_TRUE(first.Started());
    ProgramCopy second({[&] { AddRecentFile((folder + "/second.vqm").c_str()); },
                        [] {
                            theSettings.thickLines = false;
                            theGuiOptions.thickLines = false;
                        }});
    ASSERT_TRUE(second.Started());
    // A third party changes a value neither copy touches.
    ASSERT_TRUE(plat::SetSettingNumber(kSettingsKey, "UndoBufferSize", 60));

    ASSERT_TRUE(first.Step());   // opens first.vqm
    ASSERT_TRUE(second.Step());  // opens second.vqm
    ASSERT_TRUE(first.Step());
    ASSERT_TRUE(first.Exited());
    ASSERT_TRUE(second.Step());
    ASSERT_TRUE(second.Exited());

    const char* const expected[] = {"/second.vqm", "/first.vqm", "/old.vqm"};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Stored(("File" + std::to_string(i + 1)).c_str()).text, folder + expected[i]) << i;
    EXPECT_EQ(Stored("File4").kind, plat::SETTING_NONE);
    EXPECT_EQ(Stored("WindowSizeX").number, 1111u);
    EXPECT_EQ(Stored("GUI.ThickLines").number, 0u);
    EXPECT_EQ(Stored("UndoBufferSize").number, 60u);
    EXPECT_EQ(Stored("SessionNumber").number, 2u);  // each start counted
}

// The recent lists of two copies meet: files opened here first, then the
// stored ones, then the rest of this list; a file dropped here stays out.
TEST_F(StartupSettings, RecentListsMerge)
{
    const struct {
        const char* what;
        std::vector<std::string> mine, opened, dropped, stored, merged;
    } cases[] = {
        {"nothing new here", {"/a", "/b"}, {}, {}, {"/c", "/a", "/b"}, {"/c", "/a", "/b"}},
        {"opened here go first", {"/x", "/a"}, {"/x"}, {}, {"/y", "/a"}, {"/x", "/y", "/a"}},
        {"dropped here stays out", {"/a"}, {}, {"/b"}, {"/b", "/a"}, {"/a"}},
        {"stored list gone: this one kept", {"/a", "/b"}, {}, {}, {}, {"/a", "/b"}},
        {"at most ten", {"/1", "/2", "/3", "/4", "/5", "/6"}, {"/1", "/2"}, {},
         {"/7", "/8", "/9", "/10", "/11", "/12", "/13", "/14", "/15"},
         {"/1", "/2", "/7", "/8", "/9", "/10", "/11", "/12", "/13", "/14"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecentFileList list;
        std::copy(c.mine.begin(), c.mine.end(), list.entries.begin());
        list.opened = c.opened;
        list.dropped = c.dropped;
        list.MergeStored(c.stored);
        std::vector<std::string> got;
        for (int i = 0; i < list.Count(); i++) got.push_back(list.entries[i]);
        EXPECT_EQ(got, c.merged);
        EXPECT_TRUE(list.opened.empty() && list.dropped.empty());
    }
}
