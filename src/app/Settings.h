// The program settings, one program-wide record, kept in the settings store
// under one key. Each field notes the name it is stored under; its initial
// value is the value a missing setting gives.
//
// Some settings live, while the program runs, in the records of the code that
// reads them (the view options, the interface switches of mesh drawing, the
// projects' frame rate): the reader hands them on (ApplySettings) and the
// writer takes them back first (CollectSettings).
#pragma once

#include <cstdint>
#include <string>

// A folder setting: the configured folder (the "Configuration" dialog shows
// and changes it, the writer stores it) and the current one the file pickers
// start in and move during the run, never stored.
struct SettingsFolder {
    std::string configured;
    std::string current;
};

// The settings of new joints about one axis ("Joint.X.Enabled", ...).
struct JointAxisDefaults {
    bool enabled = true;      // may turn about the axis
    bool restricted = false;  // the turn is limited
    int32_t minAngle = -90;   // whole degrees
    int32_t defaultAngle = 0;
    int32_t maxAngle = 90;
};

// Bits of "GUI.Settings".
enum GuiSettingBit : uint32_t {
    GUI_SHOW_GRID = 1u << 0,
    GUI_SHOW_LABELS = 1u << 1,
    GUI_FAST_FOCUS = 1u << 2,
    GUI_SHOW_CREASES = 1u << 3,
    GUI_TRANSPARENT_FACES = 1u << 4,
    GUI_SHOW_AXIS = 1u << 5,
    GUI_BOUNDING_BOXES = 1u << 6,
    GUI_FLAT_OUTLINE = 1u << 7,
    GUI_SMOOTH_OUTLINE = 1u << 8,
    GUI_TOOL_TIPS = 1u << 9,
    GUI_START_IN_PREVIOUS = 1u << 10,
    GUI_FLAT_POINTS = 1u << 11,
    GUI_SMOOTH_POINTS = 1u << 12,
    GUI_HIDE_RENDER_PROGRESS = 1u << 14,
    GUI_SETTINGS_DEFAULT = 0x2FF,
};

// Bits of "OpenGL.Settings" that are not view options.
enum OpenGLSettingBit : uint32_t {
    OPENGL_ALWAYS_SET = 3u,           // bits 0 and 1, written as 1
    OPENGL_BOUNDING_BOXES = 1u << 3,  // a copy of "GUI.Settings" bit 6
    OPENGL_SMOOTH = 1u << 8,          // written when the style is smooth
    OPENGL_SHADOWS = 1u << 12,        // never taken when read
    OPENGL_SETTINGS_DEFAULT = 0x18F30,
    RENDERING_SETTINGS_DEFAULT = 0x9A00,
    RENDERING_FORCED_BACKSIDE = 1u << 16,
};

struct AppSettings {
    uint32_t sessionNumber = 0;  // "SessionNumber": this run's count of starts

    // "Directory.Working", ".Texture", ".Import", ".Image", ".Script",
    // ".Sound" ("." when missing) and ".AutoSave" (the private temporary
    // folder when missing or ".").
    SettingsFolder working, texture, import, image, script, sound, autoSave;

    // "GUI.Settings" as single options (GuiSettingBit).
    uint32_t guiSettings = GUI_SETTINGS_DEFAULT;
    bool outlineSubdivisionMeshes = true;  // "GUI.OutlineSubdivisionMeshes"
    bool largeToolbarButtons = false;      // "GUI.LargeToolbarButtons"
    bool floatTimeTrack = false;           // "GUI.FloatTimeTrack"
    bool showGraphEditor = false;          // "GUI.ShowGraphEditor"
    bool graphEditorShowAll = false;       // "GUI.GraphEditorShowAll"
    bool showFrameInSeconds = false;       // "GUI.ShowFrameInSeconds"
    bool showScale = false;                // "GUI.ShowScale"
    bool fastSelect = false;               // "GUI.FastSelect"
    bool globalLayers = true;              // "GUI.GlobalLayers": on after every start, whatever is stored
    bool thickLines = true;                // "GUI.ThickLines"
    uint32_t colorScheme = 1;              // "GUI.ColorScheme": 0 light, any other dark
    bool hexColors = false;                // "GUI.HexColors"
    bool extendPEFSelection = true;        // "GUI.ExtendPEFselection"
    bool stereoCrossed = true;             // "GUI.StereoCrossed"
    bool playSound = true;                 // "GUI.PlaySound"
    bool scriptsPreload = false;           // "Scripts.Preload"
    bool scriptConsole = false;            // "Scripts.Console": bit 0; never created

    std::string rendererName;     // "Rendering.Renderer"; empty: none
    bool renderingAAEnabled = false;  // "Rendering.AAenabled": kept, not used
    // "Rendering.NumSamples", "Rendering.FastAA" and "Rendering.MultiThreaded"
    // live in the ray tracer's record, theQelRenderSettings (qel/QelSettings.h).
    uint32_t pixelDensity = 0;        // "Image.PixelDensity": below 72 counts as none

    // "UndoBufferSize": megabytes of undo history kept per document, 1..100.
    int32_t undoBufferSize = 25;
    // The undo buffer size brought into 1..100.
    int32_t GetUndoBufferSize() const;

    bool userWindowLocation = false;  // "UserWindowLocation": start-up uses the placements below
    bool windowMaximized = false;     // "WindowMaximized"
    int32_t windowPosX = 10, windowPosY = 10, windowSizeX = 800, windowSizeY = 600;
    int32_t floatingPosX = 10, floatingPosY = 620, floatingSizeX = 800, floatingSizeY = 600;
    int32_t floatingGraphWindowSizeY = 300;  // "FloatingGraphWindowSize.Y"
    int32_t floatingTrackWindowSizeY = 300;  // "FloatingTrackWindowSize.Y"
    int32_t trackWindowSizeY = 123;          // "TrackWindow.Size.Y"

    // ---- Project-file output ----
    // "IO.OutputEdges": every mesh edge is written, not only creased, rounded
    // and loose ones. "IO.OutputNormals": normals and binormals are written.
    bool outputEdges = false;
    bool outputNormals = false;

    JointAxisDefaults jointDefaults[3];  // X, Y, Z
    float boneDiameter = 1.0f;           // "Bone.Diameter", stored in hundredths

    // "Debug.Menu": 1 gives the Debug menus their extra developer entry. Read,
    // never created or written: set it by hand in the settings file.
    bool debugMenu = false;
    // "Debug.UseOriginalArcRotate", kept the other way round.
    bool newArcRotate = true;

    // The "Associate .3DS" option, and the state the writer last knew.
    bool associate3ds = false;
    bool associate3dsApplied = false;
};

extern AppSettings theSettings;

// The key every setting lies under.
extern const char* const kSettingsKey;  // "Software\Tarnwick\Kestrix"

// Reads every setting once at start-up, writing the default of each missing
// number setting: 0 when all were read, otherwise the failure code (1 the key
// can be neither opened nor created, 5 it cannot be opened again, 2
// "SessionNumber" cannot be written, 6 "Version" cannot be written; the other
// codes name the group whose default could not be written). First checks
// that project files open with this program. A missing text setting means
// none; the reading goes on.
int AppInitRegistry();
// Writes every setting: 0 after writing, 1 when the key cannot be opened
// (nothing is written then).
int SaveRegistrySettings();
// The visual options back to their defaults; nothing is written.
void ResetGUISettings();

// The settings that live in other records: from theSettings to them, and
// back.
void ApplySettings();
// The folder settings to where they are used: the texture folder to the
// image look-up, the autosave folder to the projects' settings ("." or none
// stands for the private temporary folder, which it then becomes).
void ApplyFolderSettings();
void CollectSettings();

// Reading one number value of the open settings key.
namespace plat {
class SettingsKey;
}
// True, with the number, when the value exists as a 32-bit number.
bool ReadRegistryDword(plat::SettingsKey& key, const char* name, uint32_t* value);
// As ReadRegistryDword when the value exists as a number; otherwise writes the
// default under that name and gives it (true). False only when that write
// fails, and then *value is not set.
bool ReadRegistryDwordOrDefault(plat::SettingsKey& key, const char* name, uint32_t* value, uint32_t defaultValue);
