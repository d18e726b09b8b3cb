// The object browser (edit mode 3): one object, the browsed one, in four
// views with only the view tools (move, rotate and zoom the view, frame one
// view or all). Beside the views the browser pane lists thumbnails of the
// project's objects, or of the objects in the 3D Studio files of a folder;
// this editor renders them (RenderThumbnail), shows the one chosen from the
// Object menu or double-clicked in the pane, and imports model files into
// the project with a thumbnail for each new object (command 3005).
#pragma once

#include "app/BrowserPane.h"
#include "edit/base/EditKx.h"

#include <memory>

class Object;
class TBBitmap24;
class ToolButton;
struct ViewParams;

class EditBrowser : public EditKx, public BrowserEditorLink {
public:
    // The tools of its one mode (2): the view tools only.
    enum Tool : int32_t { TOOL_MOVE_VIEW = 2, TOOL_ROTATE_VIEW = 3, TOOL_ZOOM_VIEW = 5 };
    // Toolbar states only: the frame pushes light no radio button.
    enum : int32_t { TOOL_FRAME_VIEW = 27, TOOL_FRAME_ALL_VIEWS = 28 };

    EditBrowser();
    ~EditBrowser() override;

    int32_t GetKind() const override { return EDITOR_KIND_BROWSER; }
    // The project changes: the object shown goes (its views stored back).
    void SetOwner(Project* owner) override;
    EditableScreen* GetScreen() override { return browsed; }
    void Activate() override;
    void Deactivate() override { LeaveMode(); }
    // "Object Browser: " and the browsed object's name.
    void UpdateCaption() override;
    void ShowToolbar(int32_t scheme) override;
    void SetMode(int32_t newMode, int32_t force) override;
    // Only the view tools: another tool keeps the current view tool (move
    // view when none is current).
    void SelectTool(int32_t newTool, int32_t force) override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override { DrawPane(drawer, pane, false); }
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override { DrawPane(drawer, pane, true); }
    int32_t MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed) override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;

    // ---- What the browser pane asks ----
    Project* BrowsedProject() override { return project; }
    // A 90 x 67 picture of the object seen through the view, made by the
    // first renderer of the list whichever is current (the current one is
    // current again afterwards), on the interface thread; null when the
    // renderer could not be installed (its message shown).
    std::unique_ptr<TBBitmap24> RenderThumbnail(Object* object, const ViewParams* view) override;
    // The views of the object shown so far are stored back into it; the
    // visible panes then take the new object's stored views.
    void SetObject(EditableScreen* object) override;

    // The toolbar's radio buttons follow the current tool.
    void UpdateToolRadio();
    // Command 3005: model files into the project, each object with its
    // thumbnail; the last one is shown, and it replaces the untouched empty
    // object of an empty project.
    int32_t ImportModelFile();

    EditableScreen* browsed = nullptr;  // not owned
    int32_t toolColumnWidth = 100;

private:
    void DrawPane(Draw3D* drawer, ViewPane* pane, bool shadedPass);
    // The editor's one program-wide button list, built on a toolbar made
    // only for that.
    void BuildToolbar();
    void InstallToolbar();
    BrowserWindow* Pane() const;

    ToolButton* buttons = nullptr;
    int32_t builtScheme = -1, builtLarge = -1;
};

// The file filter of the import command and its last choice.
extern const char* const kBrowserImportFilter;
extern int32_t BrowserImportFilterIndex;
