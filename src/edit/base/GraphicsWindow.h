// The 3D area of the main window: one to four view panes and the eight
// editors, one of them current, which get the area's events.
//
// Panes lie in graphics-window coordinates (y up); one pixel stays free
// between neighbouring panes for the separator lines. A press on a pane that
// is not current makes it current; with the Fast Focus option off the press
// ends there, with it on the editor also gets it. Every other event goes to
// the current editor's HandleCommand with the current pane.
#pragma once

#include "app/GraphicsArea.h"

#include <cstdint>
#include <memory>

class Draw3D;
class Edit2D;
class Edit3D;
class EditBrowser;
class EditFigure;
class EditKx;
class EditPreview;
class EditScene;
class EditSequence;
class EditTitle;
class Project;
class ViewPane;

class GraphicsWindow : public GraphicsArea {
public:
    static constexpr int kPaneCount = 4;

    // Makes the four panes (Front, Left, Top, Perspective) and the eight
    // editors with the title editor current; start-up activates it through
    // SetEditMode.
    GraphicsWindow(plat::Window* window, TopLevelWindow* owner);
    ~GraphicsWindow() override;

    // Sizes the window (w - x) by (h - y) and lays the panes out from (x, y)
    // over w by h for the edit mode and the view layout.
    void SetRect(int x, int y, int w, int h) override;
    int32_t KxWinProc(WinEvent* event) override;
    // Switches editors when the mode differs, is 0, or force is set.
    void SetEditMode(int mode, bool force) override;
    void Update() override;

    // The highest-numbered visible pane containing the point, or null.
    ViewPane* FindViewAt(int x, int y) const;
    void SetProject(Project* project) override;
    void ClearDocuments() override;
    void UpdateEditorCaption() override;
    void ClearEditorHover() override;
    void UpdateEditorToolbarButtons() override;
    bool EditorShowsPreview() const override;
    Clipboard* EditorClipboard() const override;
    Project* EditorProject() const override;
    EditableScreen* EditorScreen() const override;
    int32_t PaneShading() const override;
    bool PaneClay() const override;
    // Redraws the panes outside a paint on the view back end; does not present.
    // Separators and every pane, inside a drawing bracket the caller holds.
    void Draw(Draw3D* drawer, int flag) override;
    void DrawGraphicsWindows();
    void DrawViews(Draw3D* drawer);
    void DrawViewSeparators(Draw3D* drawer);
    // The rubber band of the current pane, drawn over the kept views.
    // The rubber band, and the current editor's hover highlight while it
    // draws that apart.
    void DrawOverlays(Draw3D* drawer) override;
    bool OverlaysApart() const override;
    // The index 0..3 of a pane of this window, or -1.
    int32_t PaneIndex(const ViewPane* pane) const;
    ViewPane* GetPane(int index) const;
    EditKx* GetEditor(int mode) const;

    ViewPane* currentPane = nullptr;
    std::unique_ptr<ViewPane> panes[kPaneCount];
    int32_t paneCount = 1;
    EditKx* currentEditor = nullptr;
    std::unique_ptr<EditTitle> titleEditor;
    std::unique_ptr<EditPreview> previewEditor;
    std::unique_ptr<Edit3D> objectEditor;
    std::unique_ptr<Edit2D> editor2D;
    std::unique_ptr<EditBrowser> browserEditor;
    std::unique_ptr<EditFigure> figureEditor;
    std::unique_ptr<EditSequence> sequenceEditor;
    std::unique_ptr<EditScene> sceneEditor;

private:
    void PaintWindow();
    void LayOutPanes(int x, int y, int w, int h);
    // The back end tells of the pointer's next leave (once asked, after a move).
    bool leaveTrackingArmed = false;
};

// The graphics window while one exists (start-up gives the frame one).
extern GraphicsWindow* theGraphicsWindow;
// Set while the first pane draws: per-redraw data is derived only then.
extern bool DrawingFirstPane;
