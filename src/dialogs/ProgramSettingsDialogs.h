// Dialogs of settings that concern the whole program: the configuration
// (folders and general options), the user interface, the trace log, the
// renderers' anti-aliasing and the choice of renderer. As with the view settings dialogs, each holds what it edits while
// it runs, and a test's responder may stand in for the user.
#pragma once

#include "app/BaseDialog.h"
#include "render/ScanlineBase.h"
#include "foundation/Trace.h"

#include <cstdint>
#include <string>
#include <vector>

class Renderer;

// "Configuration": the seven folders the program works in and its general
// options. Nothing is stored before every field has passed OK's checks.
class ConfigurationDialog : public BaseDialog {
public:
    // The folders in the order of their fields (1000 .. 1006) and "..."
    // buttons (1088 .. 1094).
    enum Folder { WORKING, TEXTURE, IMPORT, IMAGE, SCRIPT, AUTOSAVE, SOUND, kFolderCount };
    // The option boxes 1031 .. 1036 in order.
    enum Option { START_IN_PREVIOUS, ASSOCIATE_3DS, PRELOAD_SCRIPTS, SCRIPT_CONSOLE, AUTOSAVE_ON, REMEMBER_WINDOW,
                  kOptionCount };

    ConfigurationDialog();
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // The fields into the held values; false after a message, with the held
    // values as they were.
    bool Read();

    bool options[kOptionCount] = {};
    int32_t undoBufferSize = 25;   // megabytes, 1 .. 100
    int32_t autosaveInterval = 1;  // minutes, 1 .. 30
    std::string folders[kFolderCount];
};

// The eighteen settings of "ConfigureGUI", in the dialog's terms.
struct GuiDialogValues {
    static constexpr int kFlagCount = 17;
    bool flags[kFlagCount] = {};  // in the order of GuiDialogValues::kIds
    uint32_t colorScheme = 1;
    static const int kIds[kFlagCount];

    static GuiDialogValues FromProgram();
    void ToProgram() const;
    bool& Flag(int id);
    bool Flag(int id) const;
};

// The toolbar of the editor that opened "ConfigureGUI", which shows the
// form's changes while it is open. The base does nothing (the form opened
// from the File menu has no editor behind it).
class EditorToolbar {
public:
    virtual ~EditorToolbar() = default;
    // Builds the toolbar again in the colour scheme.
    virtual void ShowToolbar(int32_t scheme) { (void)scheme; }
    // Sets its buttons' states again.
    virtual void UpdateToolbarButtons() {}
};

// "ConfigureGUI": every click takes effect at once; Cancel and Reset put the
// values found at opening back, except a colour scheme or toolbar size
// already applied.
class ConfigureGUIDialog : public BaseDialog {
public:
    explicit ConfigureGUIDialog(EditorToolbar* toolbar);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // The boxes into the settings (Show Progress only when asked); a new
    // scheme or toolbar size rebuilds the interface and becomes the held one.
    void ApplyBoxes(bool withProgress);
    // The working values into the settings, with the same rebuilding.
    void Apply();

    EditorToolbar* toolbar = nullptr;
    GuiDialogValues opening;  // Cancel and Reset bring these back
    GuiDialogValues values;   // what the dialog shows
};

// "EditTraceLog".
class TraceLogDialog : public BaseDialog {
public:
    TraceLogDialog();
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    bool Read();  // false after a message; nothing is stored then

    int32_t destinations = 0;  // bit 0 the debug window, bit 1 the trace file
    TraceSettings values;
};

// "EDITAAFILTER".
class AAFilterDialog : public BaseDialog {
public:
    AAFilterDialog();
    int32_t HandleEvent(WinEvent* event) override;

    int32_t filter = 1;
};

// "CONFIGUREQELAA": the ray tracer's samples per pixel (a square), sampling
// method (1 regular, 2 jittered, 3 multi-jittered, 4 random) and fast AA.
class ConfigureQelAADialog : public BaseDialog {
public:
    ConfigureQelAADialog();
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // The fields into the held values (a refused number keeps the old one);
    // true when the samples are a square.
    bool Read();

    int32_t samples = 16;
    int32_t method = 3;
    bool fastAA = true;
};

// "EDITRENDERER": at most six renderers, the current one chosen.
class PickRendererDialog : public BaseDialog {
public:
    PickRendererDialog();
    int32_t HandleEvent(WinEvent* event) override;

    std::vector<std::string> names;  // "N/A" for a renderer without one
    int32_t current = 0;
};

// The launchers answer the run result (1 OK, 2 Cancel, 0 when ten dialogs
// are open already).
// On OK the options, numbers and folders become the settings (each folder
// also the current folder of its kind) and autosave follows its box.
int RunConfigurationDialog();
int RunConfigureGUIDialog(EditorToolbar* toolbar);
int RunTraceLogDialog();
int RunAAFilterDialog();
// Edits the ray tracer's samples and method in place; the fast AA flag comes
// from and goes to the "Rendering.FastAA" setting.
int RunConfigureQelAADialog(int32_t* samples, int32_t* method);
// On OK a chosen index inside the list makes that renderer current.
int RunPickRendererDialog();
// The current renderer's anti-alias set-up: the filter dialog for the
// scanline renderer; false for a renderer without a set-up, or when the
// set-up was not confirmed.
// Installs the renderers' settings dialogs (RendererDialogs).
void InstallRendererDialogs();
