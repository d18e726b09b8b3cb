// The dialogs of the editors' view and editing settings: viewport
// preferences, layers, ghosts, grid, object statistics and the item list.
// Each dialog holds the values it edits while it runs; its launcher fills
// them from the program, runs it (LaunchDialog, so a test's responder may
// stand in for the user and change the held values) and stores them on OK.
#pragma once

#include "app/BaseDialog.h"
#include "model/EditingSettings.h"
#include "model/ViewParams.h"
#include "foundation/Animatable.h"

#include <cstdint>
#include <string>
#include <vector>

class EditKx;
class EditableScreen;
struct LayerTable;
class Project;

// "EditViewport": the OpenGL workspace options and the file-output options.
class EditViewportDialog : public BaseDialog {
public:
    EditViewportDialog();
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // Reads the controls; false (the dialog stays open) for a malformed
    // sample count while anti-aliasing is on and available.
    bool Read();

    ViewOptions workspace;
    ViewOptions output;
};

// "EditLayers": the visible, locked and default layer of a document's eight
// layers. Every click takes effect at once; Cancel puts the values found at
// opening back.
class EditLayersDialog : public BaseDialog {
public:
    EditLayersDialog(Project* project, EditKx* editor, EditableScreen* document);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // The working values into the table, then the views and layer buttons redrawn.
    void Apply();
    void Restore();

    Project* project = nullptr;
    EditKx* editor = nullptr;
    EditableScreen* document = nullptr;
    LayerTable* table = nullptr;
    int32_t visibleMask = 0, openingVisibleMask = 0;
    int32_t lockedMask = 0, openingLockedMask = 0;
    int32_t defaultLayer = 0, openingDefaultLayer = 0;
    bool redrawPending = false;
};

// "EditGhostSettings".
class GhostSettingsDialog : public BaseDialog {
public:
    GhostSettingsDialog();
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    bool Read();  // false after a message; the held values are then unchanged

    GhostSettings values;
};

// Every value of the grid dialog.
struct GridDialogValues {
    bool showGrid = true;
    bool blackLines = false;
    bool automaticSpacing = true;
    float objectSpacing = 10.0f;
    float sceneSpacing = 50.0f;
    bool snapToGrid = false;
    float snapSpacing = 1.0f;
    bool angleSnap = false;
    float snapAngle = 5.0f;
    bool showWireframeAxis = true;
    bool showScale = false;
    bool rightAngles = false;

    static GridDialogValues FromProgram();
    void ToProgram() const;
};

// "EditGridSettings".
class GridSettingsDialog : public BaseDialog {
public:
    GridSettingsDialog();
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // Reads the boxes and the numbers in order into the held values; false
    // after the first field that failed its check. A number whose check is
    // off is taken only within its range. The program's settings change only
    // once an OK has passed every check.
    bool Read();

    GridDialogValues values;
};

// "ShowObjectInfo": the statistics of the document being edited.
class ObjectInfoDialog : public BaseDialog {
public:
    ObjectInfoDialog();
    int32_t HandleEvent(WinEvent* event) override;

    std::string className;
    std::string name;
    StatisticsCounters counters;
};

// "EDITITEMLIST": the document's items by name in a sorted list; OK selects
// the items of the selected rows and deselects the others.
class ItemListDialog : public BaseDialog {
public:
    ItemListDialog();
    int32_t HandleEvent(WinEvent* event) override;
    // Lists the names; the two arrays follow the order of the sorted list.
    void Fill();

    std::vector<Animatable*> items;
    std::vector<uint8_t> selected;
};

// The launchers: each answers the run result (1 OK, 2 Cancel, 0 when ten
// dialogs are open already).
int RunEditViewportDialog();
int RunEditLayersDialog(Project* project, EditKx* editor, EditableScreen* document);
int RunGhostSettingsDialog();
// On OK the current project's grid record takes the spacings and the automatic flag.
int RunGridSettingsDialog();
int RunObjectInfoDialog(EditableScreen* document);
int RunItemListDialog(EditableScreen* document);
