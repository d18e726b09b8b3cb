// The program settings, one program-wide record. Each field notes the name it
// is stored under and its value when none is stored.
#pragma once

#include <cstdint>

struct AppSettings {
    // "UndoBufferSize": megabytes of undo history kept per document, 1..100.
    int32_t undoBufferSize = 25;

    // The undo buffer size brought into 1..100.
    int32_t GetUndoBufferSize() const;

    // ---- Project-file output ----
    // "IO.OutputEdges": every mesh edge is written, not only creased, rounded
    // and loose ones. "IO.OutputNormals": normals and binormals are written.
    bool outputEdges = false;
    bool outputNormals = false;

    // ---- Start-up, window placement and panes ----
    // "UserWindowLocation": start-up uses the saved placements below.
    bool userWindowLocation = false;
    bool windowMaximized = false;  // "WindowMaximized"
    // "WindowPosX", "WindowPosY", "WindowSizeX", "WindowSizeY".
    int32_t windowPosX = 10, windowPosY = 10, windowSizeX = 800, windowSizeY = 600;
    // "FloatingPosX", "FloatingPosY", "FloatingSizeX", "FloatingSizeY".
    int32_t floatingPosX = 10, floatingPosY = 620, floatingSizeX = 800, floatingSizeY = 600;
    int32_t floatingGraphWindowSizeY = 300;  // "FloatingGraphWindowSize.Y"
    int32_t floatingTrackWindowSizeY = 300;  // "FloatingTrackWindowSize.Y"
    int32_t trackWindowSizeY = 123;          // "TrackWindow.Size.Y"
    // "OpenGL.Settings": bit 13 multisampled views. "OpenGL.SamplesPerPixel",
    // "OpenGL.PreferGLSL".
    uint32_t openGLSettings = 0x18F30;
    int32_t samplesPerPixel = 8;
    bool preferGLSL = true;
    // "GUI.Settings": bit 9 the toolbars' hints (Tool Tips).
    uint32_t guiSettings = 0x2FF;
    bool preloadScripts = false;  // "Scripts.Preload"
};

extern AppSettings theSettings;

// The key every setting lies under.
extern const char* const kSettingsKey;  // "Software\Tarnwick\Kestrix"

// Reads the settings once at start-up: 0 when read, otherwise the failure
// code (1 the key can be neither opened nor created, 5 it cannot be opened
// again, 2 "SessionNumber" cannot be written). So far it reads the settings
// that exist in the program: the run counter "SessionNumber" (each start adds
// 1 and writes it back; a missing or non-number value starts at 1), which
// names the autosave copies of this run, and the autosave folder
// "Directory.AutoSave" (missing or "." gives the private temporary folder).
int AppInitRegistry();

// True, with the number, when the value exists as a 32-bit number.
bool ReadRegistryDword(const char* key, const char* name, uint32_t* value);
// As ReadRegistryDword when the value exists as a number; otherwise writes the
// default under that name and gives it (true). False only when that write
// fails, and then *value is not set.
bool ReadRegistryDwordOrDefault(const char* key, const char* name, uint32_t* value, uint32_t defaultValue);

