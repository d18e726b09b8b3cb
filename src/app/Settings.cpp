/*
 * Loads the program's settings from a key-value store at start-up, spreads them over the globals
 * that use them, and writes them back. AppInitRegistry reads entries into theSettings or straight
 * into the view, render and project globals, storing defaults for many missing ones, then clamps
 * the window placements and calls ApplySettings. SaveRegistrySettings goes the other way:
 * CollectSettings pulls the live options back into theSettings, then the values are merged into
 * the file. lastSynced links the two, since it decides which entries a save may overwrite, so
 * loading has to come before saving.
 */
#include "app/Settings.h"

#include "qel/QelSettings.h"
#include "app/AutoSaveLock.h"
#include "app/BaseWindow.h"
#include "app/AppState.h"
#include "app/FileAssociation.h"
#include "foundation/ProgramSwitches.h"
#include "app/RecentFiles.h"
#include "draw/DrawerRoles.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "model/ViewParams.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/Trace.h"
#include "model/Bitmap.h"
#include "model/Project.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "platform/System.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

AppSettings theSettings;

const char* const kSettingsKey = "Software\\Tarnwick\\Kestrix";

// The field is clamped on use as well as on load, because other code can assign it directly: 0
// gives 1 and 500 gives 100.
int32_t AppSettings::GetUndoBufferSize() const { return std::clamp<int32_t>(undoBufferSize, 1, 100); }

// Returns false for a missing entry or one of another type, and then leaves *value untouched. A
// null value pointer turns the call into a test for existence.
bool ReadRegistryDword(plat::SettingsKey& key, const char* name, uint32_t* value)
{
    plat::SettingValue stored = key.Query(name);
    if (stored.kind != plat::SETTING_NUMBER) return false;
    if (value) *value = stored.number;
    return true;
}

// A missing or mistyped entry is replaced in the key by the default, so after a successful call
// the key holds a number under this name. False means that the default could not be stored, and
// *value is then unchanged; the load treats that as a failure of the whole group.
bool ReadRegistryDwordOrDefault(plat::SettingsKey& key, const char* name, uint32_t* value, uint32_t defaultValue)
{
    if (ReadRegistryDword(key, name, value)) return true;
    if (!key.SetNumber(name, defaultValue)) return false;
    if (value) *value = defaultValue;
    return true;
}

namespace {

constexpr uint32_t kSettingsVersion = 100;
// Applies to folders, the renderer name and recent files alike. A text of exactly 255 bytes is
// still accepted.
constexpr size_t kLongestText = 255;
const char* const kAxisLetters[3] = {"X", "Y", "Z"};

// Start-up trace lines, shown on the console while start-up tracing is on.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...)
{
    if (!Draw3DOpenGL::startupTrace) return;
    va_list args, again;
    va_start(args, format);
    // The measuring pass below uses up args, so the pass that writes the text needs a copy of its
    // own.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The length excludes the terminating zero, hence the + 1; it lands on the terminator that the
    // string already keeps behind its last character.
    if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    // The console flag is on for this one line only; restoring the saved word keeps other trace
    // output going where it went before.
    const int32_t saved = TraceFlags;
    TraceFlags |= TRACE_CONSOLE;
    // Passed as an argument and not as the format, so a percent sign in the finished line is
    // printed as it is.
    DebugPrint("%s", line.c_str());
    TraceFlags = saved;
}

// A text value; a value of another type or a text too long counts as none.
bool ReadText(plat::SettingsKey& key, const char* name, std::string* text)
{
    plat::SettingValue stored = key.Query(name);
    // On failure *text keeps its old content, so each caller supplies its own fallback: ReadFolder
    // puts in a dot, the renderer name is cleared, and a recent-file slot is skipped.
    if (stored.kind != plat::SETTING_TEXT || stored.text.size() > kLongestText) return false;
    *text = std::move(stored.text);
    return true;
}

bool ReadNumber(plat::SettingsKey& key, const char* name, uint32_t* value, uint32_t defaultValue)
{
    return ReadRegistryDwordOrDefault(key, name, value, defaultValue);
}

bool ReadInt(plat::SettingsKey& key, const char* name, int32_t* value, int32_t defaultValue)
{
    // Signed values are stored as their unsigned bit pattern and cast back here. A window position
    // of -5 is kept as 4294967291 and returns as -5.
    uint32_t stored = 0;
    if (!ReadRegistryDwordOrDefault(key, name, &stored, static_cast<uint32_t>(defaultValue))) return false;
    *value = static_cast<int32_t>(stored);
    return true;
}

bool ReadBool(plat::SettingsKey& key, const char* name, bool* value, bool defaultValue)
{
    uint32_t stored = 0;
    // Any number other than 0 counts as true, while a save writes just 0 or 1.
    if (!ReadRegistryDwordOrDefault(key, name, &stored, defaultValue ? 1 : 0)) return false;
    *value = stored != 0;
    return true;
}

std::string JointValueName(int axis, const char* suffix)
{
    // Axis 0 with the suffix "MinAngle" gives "Joint.X.MinAngle". Loading and saving both build
    // their names here, so a change to the pattern cuts off the values already stored. The axis
    // must be 0, 1 or 2.
    return std::string("Joint.") + kAxisLetters[axis] + "." + suffix;
}

// The project-file association: registered when it is missing. A failure
// here never keeps the settings from being read.
// True when it registered.
bool CheckProjectFileAssociation()
{
    bool registered = false;
    Trace("       Checking for .vqm association.\n");
    try {
        if (!OpenClassKey(".vqm")) {
            Trace("       .vqm association does not exist.\n");
            RegisterProjectFiles();
            // Set after the registration has returned, so an exception leaves it false and the
            // version check in ReadAllSettings may still register.
            registered = true;
            Trace("       .vqm association created.\n");
        } else {
            Trace("       association found.\n");
            // The entry follows the program that runs, and never names one
            // that is gone.
            if (UpdateOpenCommand()) Trace("       .vqm open command now names this program.\n");
        }
    } catch (...) {
        Trace("*********************************************************************\n");
        Trace("*** Exception triggered while creating .vqm association. Skipping.***\n");
        Trace("*********************************************************************\n");
    }
    return registered;
}

// One folder setting: "." when missing or too long.
void ReadFolder(plat::SettingsKey& key, const char* name, SettingsFolder* folder)
{
    std::string text;
    // A mistyped entry falls back to the dot too. Nothing is written to the key here; a missing
    // folder entry first appears in the file at the next save.
    if (!ReadText(key, name, &text)) text.assign(1, '.');
    folder->configured = text;
    folder->current = text;
}

std::string TemporaryFolder()
{
    // Before the OS layer and its utilities exist there is no temporary folder to ask for, and the
    // current folder stands in.
    if (OS() && OS()->utils) return OS()->utils->GetTempDirectory();
    return ".";
}

// The view option word of the interactive views, from the same variables the
// reader fills.
uint32_t BuildOpenGLSettings()
{
    // Bits come from three places: the workspace view options, the bounding-box bit of the GUI
    // word and the global shadow switch. The bit positions have to match what ViewOptions::Unpack
    // expects when the word is loaded again.
    const ViewOptions& o = theViewOptions.workspace;
    uint32_t word = OPENGL_ALWAYS_SET;
    if (theSettings.guiSettings & GUI_BOUNDING_BOXES) word |= OPENGL_BOUNDING_BOXES;
    // Shading is a two-bit field starting at bit 4: mode 1 gives 0x20, mode 2 gives 0x30 and any
    // other value gives 0x10. Mode 2 also needs the separate smooth bit below.
    word |= o.shading == 1 ? 0x20u : o.shading == 2 ? 0x30u : 0x10u;
    if (o.shading == 2) word |= OPENGL_SMOOTH;
    if (o.textures) word |= 1u << 9;
    if (o.mipMaps) word |= 1u << 10;
    if (o.transparency) word |= 1u << 11;
    if (ShowShadows) word |= OPENGL_SHADOWS;
    if (o.antiAliased) word |= 1u << 13;
    if (o.option5) word |= 1u << 14;
    if (o.fog) word |= 1u << 15;
    if (o.backside) word |= 1u << 16;
    if (o.useShaders) word |= 1u << 17;
    return word;
}

// The low 13 bits plus the render-progress bit. The mask is applied on loading and on saving, so
// other bits in the GUI word last no longer than the session.
constexpr uint32_t kGuiSettingsStored = 0x1FFFu | GUI_HIDE_RENDER_PROGRESS;

using StoredValues = std::map<std::string, plat::SettingValue>;

// The values as this copy of the program last read or wrote them. A value it
// holds that differs from its entry here is one it changed: only those are
// written (and those the file lacks), so what another copy stored meanwhile
// stays.
StoredValues lastSynced;

// Indexes count from 0 but the stored names count from 1, so index 0 is "File1".
std::string RecentFileValueName(int index) { return "File" + std::to_string(index + 1); }

// The recent files of the file as it is now and this copy's met: the merged
// list goes into the values and becomes this copy's.
void MergeRecentFiles(StoredValues& stored)
{
    // Empty, mistyped and overlong entries are left out, so theirs may be shorter than
    // kRecentFileCount and has no gaps.
    std::vector<std::string> theirs;
    for (int i = 0; i < kRecentFileCount; i++) {
        auto found = stored.find(RecentFileValueName(i));
        if (found != stored.end() && found->second.kind == plat::SETTING_TEXT && !found->second.text.empty() &&
            found->second.text.size() <= kLongestText)
            theirs.push_back(found->second.text);
    }
    // The merge happens in theRecentFiles itself, so after a save this copy also lists files that
    // another copy opened.
    theRecentFiles.MergeStored(theirs);
    for (int i = 0; i < kRecentFileCount; i++) {
        const std::string name = RecentFileValueName(i);
        const std::string& path = theRecentFiles.entries[i];
        if (path.empty()) {
            // A shorter list must remove its leftover names, otherwise an old path would come back
            // at the next load.
            stored.erase(name);
        } else {
            // The slot may have held a value of another type, so all three fields are set and no
            // stale number stays beside the text.
            plat::SettingValue& value = stored[name];
            value.kind = plat::SETTING_TEXT;
            value.number = 0;
            value.text = path;
        }
    }
}

// A size read from the settings: at least minimum, at most the screen's.
int32_t ClampSize(int32_t size, int32_t minimum, int32_t screen)
{
    // The upper bound is raised to the minimum when the screen is smaller, because std::clamp
    // requires that its low bound does not exceed its high one. With minimum 1 and screen 1080, a
    // stored 5000 gives 1080 and -20 gives 1.
    return std::clamp(size, minimum, std::max(minimum, screen));
}

// A window's place: some of it on the screen, whatever was stored. Values
// near the ends of the int range would overflow every sum made of them.
void ClampPlacement(int32_t* x, int32_t* y, int32_t* width, int32_t* height, const plat::MonitorInfo& desk)
{
    *width = ClampSize(*width, 1, desk.width);
    *height = ClampSize(*height, 1, desk.height);
    *x = std::clamp(*x, desk.left - *width + 1, desk.left + std::max(0, desk.width - 1));
    *y = std::clamp(*y, desk.top, desk.top + std::max(0, desk.height - 1));
}

// Brings stored placements back onto the present desktop, for instance after a monitor was
// removed. On a desktop of 1920 by 1080 at 0,0, an 800 wide window may have x from -799 to 1919
// and y from 0 to 1079, so at least one pixel column and the top edge stay on the screen.
void ClampPlacementsToScreen(AppSettings& s)
{
    plat::MonitorInfo desk = plat::GetVirtualDesktop();
    // Without a usable desktop size the clamping would shrink every window to one pixel, so a
    // plain 1024 by 768 area is assumed.
    if (desk.width <= 0 || desk.height <= 0) desk = {0, 0, 1024, 768};
    ClampPlacement(&s.windowPosX, &s.windowPosY, &s.windowSizeX, &s.windowSizeY, desk);
    ClampPlacement(&s.floatingPosX, &s.floatingPosY, &s.floatingSizeX, &s.floatingSizeY, desk);
    // These are heights alone, and 0 is allowed for them, unlike for the two windows above.
    s.floatingGraphWindowSizeY = ClampSize(s.floatingGraphWindowSizeY, 0, desk.height);
    s.floatingTrackWindowSizeY = ClampSize(s.floatingTrackWindowSizeY, 0, desk.height);
    s.trackWindowSizeY = ClampSize(s.trackWindowSizeY, 0, desk.height);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A path without a slash is returned whole, so the message still has something to show.
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// Once, at start-up: what the user would otherwise not learn before finding
// the preferences gone.
void TellSettingsProblems(bool kept)
{
    // The notice is taken whether or not the settings can be written, so both messages can appear
    // in one start, the damaged file first.
    const std::string aside = plat::TakeDamagedSettingsNotice();
    if (!aside.empty())
        ShowMessagef("The settings file could not be read and every setting starts from its default.\n\n"
                     "The damaged file was kept as:\n%s",
                     aside.c_str());
    if (!kept)
        ShowMessagef("The settings cannot be written to the folder:\n%s\n\n"
                     "Settings changed in this session will not be kept.",
                     FolderOf(plat::SettingsFilePath()).c_str());
}

// Declared ahead because AppInitRegistry calls it from outside the unnamed namespace, while the
// body follows in a second block of that namespace.
int ReadAllSettings(bool* kept);

} // namespace

// Copies the loaded values into the globals that drawing and projects read. CollectSettings is the
// reverse for the GUI options, so a live option changed since the last collect is overwritten
// here; ResetGUISettings collects first for that reason.
void ApplySettings()
{
    theGuiOptions.SetFromBits(theSettings.guiSettings);
    theGuiOptions.transparentFaces = theSettings.guiSettings & GUI_TRANSPARENT_FACES;
    theGuiOptions.thickLines = theSettings.thickLines;
    OutlineSubdivisionMeshes = theSettings.outlineSubdivisionMeshes;
    DrawBackSides = theViewOptions.workspace.backside;
    theDrawers.showTextures = theViewOptions.workspace.textures;
    theDrawers.globalDrawFlag = theViewOptions.workspace.transparency;
    Draw3DOpenGL::mipmapOption = theViewOptions.workspace.mipMaps;

    // The session number goes out together with the folders, so code that works with the project
    // settings does not need theSettings.
    ProjectSettings.sessionNumber = static_cast<int32_t>(theSettings.sessionNumber);
    ApplyFolderSettings();
}

void ApplyFolderSettings()
{
    SettingsFolder& autosave = theSettings.autoSave;
    // An empty text and a dot both mean "not chosen". configured is settled first because current
    // falls back to it on the next line.
    if (autosave.configured.empty() || autosave.configured == ".") autosave.configured = TemporaryFolder();
    if (autosave.current.empty() || autosave.current == ".") autosave.current = autosave.configured;
    // Empty stands for the private temporary folder.
    ProjectSettings.autosaveDirectory = autosave.configured == TemporaryFolder() ? std::string() : autosave.configured;
    SetTextureFolder(theSettings.texture.current);
}

void CollectSettings()
{
    // Starts from the present word, so bits without a matching live option, such as the one for
    // bounding boxes, pass through unchanged.
    uint32_t bits = theSettings.guiSettings;
    // Sets or clears one bit and leaves the rest: from binary 0110, putting bit 0100 off gives
    // 0010, and putting 0001 on gives 0111.
    auto put = [&bits](uint32_t bit, bool on) { bits = on ? bits | bit : bits & ~bit; };
    put(GUI_SHOW_CREASES, theGuiOptions.showCreases);
    put(GUI_FLAT_OUTLINE, theGuiOptions.flatOutline);
    put(GUI_SMOOTH_OUTLINE, theGuiOptions.smoothOutline);
    put(GUI_FLAT_POINTS, theGuiOptions.flatPoints);
    put(GUI_SMOOTH_POINTS, theGuiOptions.smoothPoints);
    put(GUI_TRANSPARENT_FACES, theGuiOptions.transparentFaces);
    theSettings.guiSettings = bits;
    theSettings.thickLines = theGuiOptions.thickLines;
    theSettings.outlineSubdivisionMeshes = OutlineSubdivisionMeshes;
}

// Returns 0 on success, otherwise a code for the step that failed. Codes 1 and 5 mean the key
// could not be opened, 2 and 6 that the run counter or the version could not be stored; the higher
// codes and 4 name groups of settings.
int AppInitRegistry()
{
    bool kept = false;
    const int code = ReadAllSettings(&kept);
    // The four codes listed here mean that the store itself failed, so the user is told even if
    // closing the key succeeded. For other codes the result of closing decides.
    TellSettingsProblems(kept && code != 1 && code != 2 && code != 5 && code != 6);
    return code;
}

namespace {

// AppInitRegistry's reading; *kept tells whether the store took the writes.
int ReadAllSettings(bool* kept)
{
    AppSettings& s = theSettings;
    // Remembered so that the version check further down does not register the project files twice
    // in one start.
    const bool justRegistered = CheckProjectFileAssociation();
    theRecentFiles.Clear();
    // Both the recent files and this snapshot are emptied before the key is opened, so a failed
    // open leaves no entries from an earlier load.
    lastSynced.clear();

    // The key: opened, else created; then opened again.
    plat::SettingsKey key;
    if (!key.Open(kSettingsKey, false) && !key.Open(kSettingsKey, true)) return 1;
    key.Close();
    if (!key.Open(kSettingsKey, false)) return 5;
    *kept = true;
    // The common way out once the key is open. Whatever was read so far is kept, clamped and
    // applied, and settings not yet reached keep the values they had, so the program can still
    // run. The snapshot is taken before the key is closed, while its entries can still be listed.
    auto fail = [&key, kept](int code) {
        lastSynced = key.All();
        *kept = key.Close();
        ClampPlacementsToScreen(theSettings);
        ApplySettings();
        return code;
    };

    // The run counter: one more than the last run's, 1 when there is none.
    uint32_t session = 0;
    bool written = false;
    // A stored 41 becomes 42. The flush is part of the test, which makes the counter an early
    // trial of whether the file can be written at all.
    if (ReadRegistryDword(key, "SessionNumber", &session)) {
        session++;
        written = key.SetNumber("SessionNumber", session) && key.Flush();
    }
    // Reached when there was no counter or when the raised one could not be stored. One more
    // attempt is made with 1, and if that fails too the load ends with code 2.
    if (!written) {
        session = 1;
        if (!key.SetNumber("SessionNumber", session) || !key.Flush()) return fail(2);
    }
    s.sessionNumber = session;

    uint32_t version = 0;
    // A missing or different version number is replaced and the project files are registered
    // again. The other entries are not converted or cleared.
    if (!ReadRegistryDword(key, "Version", &version) || version != kSettingsVersion) {
        if (!key.SetNumber("Version", kSettingsVersion)) return fail(6);
        if (!justRegistered) RegisterProjectFiles();
    }

    // The folders. The project folder counts only when it can be made the
    // current folder; a missing autosave folder is the temporary one.
    ReadFolder(key, "Directory.Working", &s.working);
    // This also changes the process's current folder, which relative paths depend on from here on.
    // If the folder is gone, both halves fall back to the dot.
    if (!plat::SetCurrentFolder(s.working.configured.c_str())) s.working = {".", "."};
    ReadFolder(key, "Directory.Texture", &s.texture);
    ReadFolder(key, "Directory.Import", &s.import);
    ReadFolder(key, "Directory.Image", &s.image);
    ReadFolder(key, "Directory.Script", &s.script);
    ReadFolder(key, "Directory.Sound", &s.sound);
    ReadFolder(key, "Directory.AutoSave", &s.autoSave);
    // ReadFolder yields a dot for a missing entry as well as for a stored one, and a save writes
    // the temporary folder as a dot, so the three cases meet here.
    if (s.autoSave.configured == ".") s.autoSave.configured = s.autoSave.current = TemporaryFolder();

    // The views: shadows always start off.
    uint32_t word = 0;
    if (!ReadNumber(key, "OpenGL.Settings", &word, OPENGL_SETTINGS_DEFAULT)) return fail(4);
    // The bit is cleared before unpacking because a save may have stored it while shadows were on.
    word &= ~OPENGL_SHADOWS;
    theViewOptions.workspace.Unpack(word);
    ShowShadows = false;
    uint32_t samples = 0;
    if (!ReadNumber(key, "OpenGL.SamplesPerPixel", &samples, 8)) return fail(4);
    theViewOptions.workspace.samplesPerPixel = static_cast<int32_t>(samples);
    if (!ReadBool(key, "OpenGL.PreferGLSL", &theViewOptions.workspace.preferGLSL, true)) return fail(4);

    // The interface.
    if (!ReadNumber(key, "GUI.Settings", &s.guiSettings, GUI_SETTINGS_DEFAULT)) return fail(7);
    s.guiSettings &= kGuiSettingsStored;
    // GUI.GlobalLayers is read so that the entry exists in the file, but its value is not used:
    // globalLayers is set to true below.
    bool ignored = true;
    // The chain stops at the first entry that cannot be read or stored, and the fields after it
    // keep their earlier values.
    const bool gui = ReadBool(key, "GUI.OutlineSubdivisionMeshes", &s.outlineSubdivisionMeshes, true) &&
                     ReadBool(key, "GUI.LargeToolbarButtons", &s.largeToolbarButtons, false) &&
                     ReadBool(key, "GUI.FloatTimeTrack", &s.floatTimeTrack, false) &&
                     ReadBool(key, "GUI.ShowGraphEditor", &s.showGraphEditor, false) &&
                     ReadBool(key, "GUI.GraphEditorShowAll", &s.graphEditorShowAll, false) &&
                     ReadBool(key, "GUI.ShowFrameInSeconds", &s.showFrameInSeconds, false) &&
                     ReadBool(key, "GUI.ShowScale", &s.showScale, false) &&
                     ReadBool(key, "GUI.FastSelect", &s.fastSelect, false) &&
                     ReadBool(key, "GUI.GlobalLayers", &ignored, true) &&
                     ReadBool(key, "GUI.ThickLines", &s.thickLines, true) &&
                     ReadNumber(key, "GUI.ColorScheme", &s.colorScheme, 1) &&
                     ReadBool(key, "GUI.HexColors", &s.hexColors, false) &&
                     ReadBool(key, "GUI.ExtendPEFselection", &s.extendPEFSelection, true) &&
                     ReadBool(key, "GUI.StereoCrossed", &s.stereoCrossed, true);
    if (!gui) return fail(7);
    s.globalLayers = true;
    if (!ReadBool(key, "GUI.PlaySound", &s.playSound, true)) return fail(12);
    if (!ReadBool(key, "Scripts.Preload", &s.scriptsPreload, false)) return fail(8);
    uint32_t console = 0;
    // Read without a default, so a missing entry means off and is not created. Just the lowest bit
    // counts: 3 turns the console on, 2 does not.
    s.scriptConsole = ReadRegistryDword(key, "Scripts.Console", &console) && (console & 1);

    // Rendering. A missing renderer name means none.
    if (!ReadNumber(key, "Rendering.Settings", &word, RENDERING_SETTINGS_DEFAULT)) return fail(9);
    // The backside bit is added after reading, so output views have it whatever the file says.
    // ResetGUISettings adds it in the same way.
    theViewOptions.output.Unpack(word | RENDERING_FORCED_BACKSIDE);
    if (!ReadText(key, "Rendering.Renderer", &s.rendererName)) s.rendererName.clear();
    if (!ReadBool(key, "Rendering.AAenabled", &s.renderingAAEnabled, false) ||
        !ReadNumber(key, "Rendering.NumSamples", &theQelRenderSettings.numSamples, 16) ||
        !ReadBool(key, "Rendering.FastAA", &theQelRenderSettings.fastAA, true))
        return fail(9);
    if (!ReadBool(key, "Rendering.MultiThreaded", &theQelRenderSettings.multiThreaded, false)) return fail(8);
    int32_t frameRate = 30;
    if (!ReadNumber(key, "Image.PixelDensity", &s.pixelDensity, 0) || !ReadInt(key, "Movie.FrameRate", &frameRate, 30) ||
        !ReadBool(key, "Movie.LimitPlayback", &ProjectSettings.limitPlayback, true))
        return fail(9);
    ProjectSettings.frameRate = frameRate;

    // The recent files, gaps closed so a search may stop at the first empty
    // entry.
    // Each in its canonical form, as Add lists files: entries an earlier
    // version stored as typed meet their absolute twins.
    for (int i = 0; i < kRecentFileCount; i++) {
        std::string path;
        // A slot that cannot be read stays empty after the Clear above; Compact then closes the
        // gap.
        if (ReadText(key, RecentFileValueName(i).c_str(), &path)) theRecentFiles.entries[i] = plat::CanonicalPath(path);
    }
    theRecentFiles.Compact();

    uint32_t undo = 0;
    if (!ReadNumber(key, "UndoBufferSize", &undo, 25)) return fail(10);
    // Clamped while still unsigned: a stored 4294967295 becomes 100, whereas casting first would
    // make it -1 and the clamp would give 1.
    s.undoBufferSize = static_cast<int32_t>(std::clamp<uint32_t>(undo, 1, 100));
    if (theAutoSaveLock) {
        uint32_t autosave = 0, interval = 0;
        if (!ReadNumber(key, "AutoSave", &autosave, 0)) return fail(10);
        theAutoSaveLock->SetEnabled(autosave > 0);
        if (!ReadNumber(key, "AutoSave.Interval", &interval, 0)) return fail(10);
        // An interval of 0, which is also the default written to the file, becomes 1 in memory.
        // The upper limit is the largest int32_t, so the cast cannot turn a huge value negative.
        ProjectSettings.autosaveInterval = interval == 0 ? 1 : static_cast<int32_t>(std::min<uint32_t>(interval, 0x7FFFFFFF));
    }

    const bool placement = ReadBool(key, "UserWindowLocation", &s.userWindowLocation, false) &&
                           ReadBool(key, "WindowMaximized", &s.windowMaximized, false) &&
                           ReadInt(key, "WindowPosX", &s.windowPosX, 10) && ReadInt(key, "WindowPosY", &s.windowPosY, 10) &&
                           ReadInt(key, "WindowSizeX", &s.windowSizeX, 800) &&
                           ReadInt(key, "WindowSizeY", &s.windowSizeY, 600) &&
                           ReadInt(key, "FloatingPosX", &s.floatingPosX, 10) &&
                           ReadInt(key, "FloatingPosY", &s.floatingPosY, 620) &&
                           ReadInt(key, "FloatingSizeX", &s.floatingSizeX, 800) &&
                           ReadInt(key, "FloatingSizeY", &s.floatingSizeY, 600) &&
                           ReadInt(key, "FloatingGraphWindowSize.Y", &s.floatingGraphWindowSizeY, 300) &&
                           ReadInt(key, "FloatingTrackWindowSize.Y", &s.floatingTrackWindowSizeY, 300) &&
                           ReadInt(key, "TrackWindow.Size.Y", &s.trackWindowSizeY, 123);
    if (!placement) return fail(11);
    // Runs after the whole group has been read, because the allowed x depends on the width. If the
    // group fails, fail does the same clamping.
    ClampPlacementsToScreen(s);
    if (!ReadBool(key, "IO.OutputEdges", &s.outputEdges, false) ||
        !ReadBool(key, "IO.OutputNormals", &s.outputNormals, false))
        return fail(12);

    // A freshly built object supplies the defaults, so values already in s.jointDefaults do not
    // become the defaults stored for missing entries.
    const JointAxisDefaults initial;
    for (int axis = 0; axis < 3; axis++) {
        JointAxisDefaults& joint = s.jointDefaults[axis];
        const bool read = ReadBool(key, JointValueName(axis, "Enabled").c_str(), &joint.enabled, initial.enabled) &&
                          ReadBool(key, JointValueName(axis, "Restricted").c_str(), &joint.restricted, initial.restricted) &&
                          ReadInt(key, JointValueName(axis, "MinAngle").c_str(), &joint.minAngle, initial.minAngle) &&
                          ReadInt(key, JointValueName(axis, "DefaultAngle").c_str(), &joint.defaultAngle, initial.defaultAngle) &&
                          ReadInt(key, JointValueName(axis, "MaxAngle").c_str(), &joint.maxAngle, initial.maxAngle);
        if (!read) return fail(13);
    }
    uint32_t diameter = 0;
    if (!ReadNumber(key, "Bone.Diameter", &diameter, 100)) return fail(13);
    // Stored in hundredths: 250 is a diameter of 2.5, and the default 100 is 1.0.
    s.boneDiameter = static_cast<float>(diameter) * 0.01f;

    // The developer entry of the Debug menus: a plain setting, set by hand.
    uint32_t debugMenu = 0;
    // Exactly 1 turns it on. A missing entry is not created, and since saving does not list this
    // name, a value set by hand is left as it is.
    s.debugMenu = ReadRegistryDword(key, "Debug.Menu", &debugMenu) && debugMenu == 1;

    bool originalArcRotate = false;
    if (!ReadBool(key, "Debug.UseOriginalArcRotate", &originalArcRotate, false)) return fail(7);
    // The file holds the opposite sense of the field, and the save negates it again.
    s.newArcRotate = !originalArcRotate;
    // Taken after the last read, so defaults stored on the way are included and do not look like
    // changes at the first save.
    lastSynced = key.All();
    const bool stored = key.Close();
    *kept = stored;

    // Both fields start from the actual registration, so a save touches the .3ds association just
    // when the user has switched it during the session.
    s.associate3ds = s.associate3dsApplied = Get3dsFileClass() == "vqmfile";
    ApplySettings();
    if (!stored) Trace("       AppInitRegistry() could not store the defaults.\n");
    Trace("       AppInitRegistry() successful.\n");
    return 0;
}

} // namespace

// Gathers every value in memory first, then decides entry by entry inside the flush which ones
// reach the file. Returns 1 when the key cannot be opened; nothing is created in that case, since
// creating the key is left to the load.
int SaveRegistrySettings()
{
    AppSettings& s = theSettings;
    // Has to come first: the GUI word, thick lines and outline setting below are taken from
    // theSettings, while the user changes them in the live options.
    CollectSettings();
    plat::SettingsKey key;
    if (!key.Open(kSettingsKey, false)) return 1;
    // Every value as this copy holds it; which of them are written is decided
    // below, against the file as it is then.
    StoredValues mine;
    auto number = [&mine](const char* name, uint32_t value) {
        plat::SettingValue& stored = mine[name];
        stored.kind = plat::SETTING_NUMBER;
        stored.number = value;
    };
    auto flag = [&number](const char* name, bool on) { number(name, on ? 1 : 0); };
    auto text = [&mine](const char* name, const std::string& value) {
        plat::SettingValue& stored = mine[name];
        stored.kind = plat::SETTING_TEXT;
        stored.text = value;
    };
    auto folder = [&text](const char* name, const std::string& configured) {
        // An empty text becomes a dot, the form ReadFolder gives to a missing folder, so both load
        // alike.
        text(name, configured.empty() ? std::string(".") : configured);
    };

    folder("Directory.Working", s.working.configured);
    folder("Directory.Texture", s.texture.configured);
    folder("Directory.Import", s.import.configured);
    folder("Directory.Image", s.image.configured);
    folder("Directory.Script", s.script.configured);
    folder("Directory.Sound", s.sound.configured);
    // The temporary folder is found again at each start, so it is kept as ".".
    folder("Directory.AutoSave", s.autoSave.configured == TemporaryFolder() ? std::string(".") : s.autoSave.configured);

    number("OpenGL.Settings", BuildOpenGLSettings());
    number("OpenGL.SamplesPerPixel", static_cast<uint32_t>(theViewOptions.workspace.samplesPerPixel));
    flag("OpenGL.PreferGLSL", theViewOptions.workspace.preferGLSL);
    number("GUI.Settings", s.guiSettings & kGuiSettingsStored);

    flag("GUI.OutlineSubdivisionMeshes", s.outlineSubdivisionMeshes);
    flag("GUI.LargeToolbarButtons", s.largeToolbarButtons);
    flag("GUI.FloatTimeTrack", s.floatTimeTrack);
    flag("GUI.ShowGraphEditor", s.showGraphEditor);
    flag("GUI.GraphEditorShowAll", s.graphEditorShowAll);
    flag("GUI.ShowFrameInSeconds", s.showFrameInSeconds);
    flag("GUI.ShowScale", s.showScale);
    flag("GUI.FastSelect", s.fastSelect);
    flag("GUI.GlobalLayers", s.globalLayers);
    flag("GUI.ThickLines", s.thickLines);
    number("GUI.ColorScheme", s.colorScheme);
    flag("GUI.HexColors", s.hexColors);
    flag("GUI.ExtendPEFselection", s.extendPEFSelection);
    flag("GUI.StereoCrossed", s.stereoCrossed);
    flag("GUI.PlaySound", s.playSound);
    flag("Scripts.Preload", s.scriptsPreload);
    flag("Scripts.Console", s.scriptConsole);

    number("Rendering.Settings", PackViewOptions());
    // The renderer in use gives its name. If there is none, the name from the last load is kept,
    // and an empty name adds no entry, so one already in the file stays.
    if (Renderer** current = RendererListAt(CurrentRendererIndex); current && *current && !(*current)->name.empty())
        s.rendererName = (*current)->name;
    if (!s.rendererName.empty()) text("Rendering.Renderer", s.rendererName);
    flag("Rendering.AAenabled", s.renderingAAEnabled);
    number("Rendering.NumSamples", theQelRenderSettings.numSamples);
    flag("Rendering.FastAA", theQelRenderSettings.fastAA);
    flag("Rendering.MultiThreaded", theQelRenderSettings.multiThreaded);
    number("Image.PixelDensity", s.pixelDensity);
    number("Movie.FrameRate", static_cast<uint32_t>(ProjectSettings.frameRate));
    flag("Movie.LimitPlayback", ProjectSettings.limitPlayback);

    number("UndoBufferSize", static_cast<uint32_t>(s.undoBufferSize));
    // Without the lock object there is no autosave state to store. The two names stay out of mine
    // and the file's entries are left alone.
    if (theAutoSaveLock) {
        flag("AutoSave", theAutoSaveLock->enabled);
        number("AutoSave.Interval", static_cast<uint32_t>(ProjectSettings.autosaveInterval));
    }

    // The main window's placement, when it is up.
    if (auto* main = dynamic_cast<TopLevelWindow*>(theMainWindow); main && main->outerRight > main->outerLeft) {
        s.windowPosX = main->outerLeft;
        s.windowPosY = main->outerTop;
        s.windowSizeX = main->outerRight - main->outerLeft;
        s.windowSizeY = main->outerBottom - main->outerTop;
    }
    flag("UserWindowLocation", s.userWindowLocation);
    flag("WindowMaximized", s.windowMaximized);
    // The cast keeps the bit pattern of positions left of or above the origin, and ReadInt
    // reverses it.
    number("WindowPosX", static_cast<uint32_t>(s.windowPosX));
    number("WindowPosY", static_cast<uint32_t>(s.windowPosY));
    number("WindowSizeX", static_cast<uint32_t>(s.windowSizeX));
    number("WindowSizeY", static_cast<uint32_t>(s.windowSizeY));
    number("FloatingPosX", static_cast<uint32_t>(s.floatingPosX));
    number("FloatingPosY", static_cast<uint32_t>(s.floatingPosY));
    number("FloatingSizeX", static_cast<uint32_t>(s.floatingSizeX));
    number("FloatingSizeY", static_cast<uint32_t>(s.floatingSizeY));
    number("FloatingGraphWindowSize.Y", static_cast<uint32_t>(s.floatingGraphWindowSizeY));
    number("FloatingTrackWindowSize.Y", static_cast<uint32_t>(s.floatingTrackWindowSizeY));
    number("TrackWindow.Size.Y", static_cast<uint32_t>(s.trackWindowSizeY));
    flag("IO.OutputEdges", s.outputEdges);
    flag("IO.OutputNormals", s.outputNormals);

    for (int axis = 0; axis < 3; axis++) {
        const JointAxisDefaults& joint = s.jointDefaults[axis];
        flag(JointValueName(axis, "Enabled").c_str(), joint.enabled);
        flag(JointValueName(axis, "Restricted").c_str(), joint.restricted);
        number(JointValueName(axis, "MinAngle").c_str(), static_cast<uint32_t>(joint.minAngle));
        number(JointValueName(axis, "DefaultAngle").c_str(), static_cast<uint32_t>(joint.defaultAngle));
        number(JointValueName(axis, "MaxAngle").c_str(), static_cast<uint32_t>(joint.maxAngle));
    }
    // Hundredths, cut toward zero; a negative or huge diameter stores 0 or the largest.
    const double hundredths = std::trunc(static_cast<double>(s.boneDiameter) * 100.0);
    // Converting a double outside the range of uint32_t is undefined, so the cast is reached just
    // for values between the limits. NaN needs its own test because it fails every ordered
    // comparison.
    number("Bone.Diameter", hundredths <= 0 || std::isnan(hundredths) ? 0u
                            : hundredths >= 4294967295.0   ? 0xFFFFFFFFu
                                                           : static_cast<uint32_t>(hundredths));
    flag("Debug.UseOriginalArcRotate", !s.newArcRotate);

    // Under the write turn, against the file as it is now: a value this copy
    // changed since it last read or wrote it, or one the file lacks, is
    // written; the others keep what another copy may have stored. The recent
    // files of both meet in one list.
    const bool written = key.Flush([&mine](StoredValues& stored) {
        for (const auto& [name, value] : mine) {
            auto known = lastSynced.find(name);
            // Suppose the frame rate was 30 at the last sync and another copy has since stored 24.
            // If this copy still holds 30, the entry is skipped and 24 stays; if it now holds 25,
            // then 25 is written. An entry gone from the file is put back in either case.
            if (known == lastSynced.end() || known->second != value || stored.find(name) == stored.end())
                stored[name] = value;
        }
        MergeRecentFiles(stored);
    });
    key.Close();
    if (written) {
        // Records what this copy holds, even for entries it did not write, so another copy's value
        // is not taken for a change made here. After a failed write the snapshot stays as it was,
        // and the next save tries the same changes again.
        for (auto& [name, value] : mine) lastSynced[name] = std::move(value);
    }

    // Compared with the state last applied, so an ordinary save does not touch the file
    // association.
    if (s.associate3ds != s.associate3dsApplied) {
        s.associate3dsApplied = s.associate3ds;
        SetFileAssociation(s.associate3ds ? "vqmfile" : nullptr, ".3ds");
    }
    return 0;
}

void ResetGUISettings()
{
    // Collected first because ApplySettings at the end copies theSettings over the live options.
    // Without it, thick lines and the subdivision outline, which are not reset here, would fall
    // back to older values.
    CollectSettings();
    theViewOptions.workspace.Unpack(OPENGL_SETTINGS_DEFAULT);
    theViewOptions.output.Unpack(RENDERING_SETTINGS_DEFAULT | RENDERING_FORCED_BACKSIDE);
    theSettings.guiSettings = GUI_SETTINGS_DEFAULT;
    theSettings.showScale = false;
    theSettings.fastSelect = false;
    // The defaults take effect at once but stay in memory; the file changes at the next save.
    ApplySettings();
}
