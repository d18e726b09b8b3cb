// The 3D area of the main window as the shell sees it: a pane the frame lays
// out and routes events to, showing one edit mode in a view layout. Its views
// and the eight editors live above the shell (edit/GraphicsWindow.h); start-up
// gives the frame that one. Every operation has a safe base body, so a frame
// without editors (in tests, or before start-up) works: the base only keeps
// the mode and the layout and installs the mode's menu bar.
#pragma once

#include "app/BaseWindow.h"
#include "app/EditMode.h"

#include <cstdint>

class Clipboard;
class Draw3D;
class EditableScreen;
class Project;

// 0..15 one pane of that view type; the rest as named.
enum ViewLayout : int32_t {
    LAYOUT_STEREO = 17,
    LAYOUT_TWO = 18,
    LAYOUT_THREE = 19,
    LAYOUT_ONE_AND_THREE = 20,
    LAYOUT_FOUR = 21,
};

class GraphicsArea : public WindowObject {
public:
    GraphicsArea(plat::Window* window, TopLevelWindow* owner);
    ~GraphicsArea() override;

    const char* GetClassName() const override { return "GraphicsWindow"; }
    // Keeps the mode and installs its menu bar.
    void SetEditMode(int mode, bool force) override;
    // Stores the layout; the caller lays the panes out again.
    void SetViewLayout(int layout) override { viewLayout = layout; }

    // The current project, which every editor and view shows.
    virtual void SetProject(Project* project) { (void)project; }
    // The current project was closed or replaced: the editors drop their documents.
    virtual void ClearDocuments() {}

    // What the shell asks of the current editor (none: nothing happens and
    // every answer is empty).
    // Writes its document's name into the frame's title again.
    virtual void UpdateEditorCaption() {}
    // Forgets what the pointer last hovered over and the highlight it drew.
    virtual void ClearEditorHover() {}
    // Brings the global toolbar's button states up to date for the current
    // editor (shading, modes, undo, layers).
    virtual void UpdateEditorToolbarButtons() {}
    // True while it shows a render's preview, which takes the render's
    // upkeep messages itself.
    virtual bool EditorShowsPreview() const { return false; }
    virtual Clipboard* EditorClipboard() const { return nullptr; }
    // The project it edits and its document.
    virtual Project* EditorProject() const { return nullptr; }
    virtual EditableScreen* EditorScreen() const { return nullptr; }
    // The current pane's shading (0..2) and clay flag; -1 and false without one.
    virtual int32_t PaneShading() const { return -1; }
    virtual bool PaneClay() const { return false; }

    // While OverlaysApart answers true (a rubber band is dragged, or the
    // current editor draws its hover highlight apart), a full draw of the
    // views leaves the overlays out, keeps the picture, then draws the
    // overlays over it, so the overlays' steps can redraw them alone.
    virtual void DrawOverlays(Draw3D* drawer) { (void)drawer; }
    virtual bool OverlaysApart() const { return overlaysApart; }
    bool overlaysApart = false;  // set while a rubber band is dragged

    int32_t editMode = EDIT_TITLE;
    int32_t viewLayout = 0;
};

// The graphics area while one exists (the frame makes it).
extern GraphicsArea* theGraphicsArea;
// Its edit mode; the title mode when there is none.
int32_t CurrentEditMode();
// The view back end: the OpenGL drawer while OpenGL is in use, else the GDI one.
Draw3D* ViewBackEnd();
