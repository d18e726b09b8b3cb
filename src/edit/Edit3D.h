// The object editor. Its modelling state lives with the views (Edit3DState); this
// class is what the graphics window switches to and what draws the object's views.
#pragma once

#include "edit/Edit3DState.h"
#include "edit/EditKx.h"
#include "edit/StandInEditor.h"

class GuiColorScheme;
class ToolButton;
class ComRec;

// What Edit3DKeyCommand answers for a key a mode swallows.
constexpr int32_t kKeySwallowed = -1;
// The command a key sends in the mode's own key map, 0 for none.
int32_t Edit3DKeyCommand(int32_t mode, int32_t key);

class Edit3D : public StandInEditor, public Edit3DHost {
public:
    Edit3D();
    ~Edit3D() override;

    int32_t GetKind() const override { return EDITOR_KIND_OBJECT; }
    // The state follows the project too: it must never keep a closed one.
    void SetOwner(Project* owner) override;
    void Activate() override;
    void Deactivate() override;
    // The unlit pass of a wireframe pane and the lit pass of a shaded one
    // (Edit3DDraw.cpp).
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override;
    // The knife's dashed line from its start to the pointer, over everything.
    void DrawKnifeRubberLine(Draw3D* drawer);

    EditableScreen* GetScreen() override { return object; }
    void SetScreenFlag(bool flag) override;
    // The document being edited; null leaves none open.
    void SetObject(EditableScreen* document);

    EditableScreen* object = nullptr;
    // The object, its modes, tools and selection state.
    Edit3DState state{this};

    // ---- Mouse input (Edit3DInput.cpp) ----
    // A press runs the view drag while navigating, else the current tool's
    // starter; a move hover-highlights what the tool would act on.
    int32_t MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed) override;
    int32_t MouseMove(ViewPane* pane, int32_t x, int32_t y, int32_t held) override;
    // Drops the hover highlight; true when there was one.
    bool ClearHighlight() override;
    void ClearHover() override { ClearHighlight(); }
    // The pick names the component under the pointer (true) or nothing.
    bool PickComponentIdentity(ViewPane* pane, int32_t x, int32_t y, PickIdentity& pick);
    // The Select tool: a click applies the button's action to the component
    // under the pointer (1 replace, 2 remove, 3 add); a left drag that starts
    // on empty space draws a rubber band and selects what lies inside. 0 for
    // a release, else 1.
    int32_t ClickSelectComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    // The Drag Select tool: the rubber band; the left button selects only what
    // lies inside, the right adds it, the middle removes it.
    int32_t DragSelectComponentsRect(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    // ---- end of mouse input ----
    // ---- Keyboard, double click and wheel (Edit3DKeys.cpp, SelectTools.cpp) ----
    // The mode's key map first, then the arrow-key nudges, then the base's map.
    bool KeyPress(ViewPane* pane, int32_t key, int32_t flags) override;
    // The arrow keys move, turn or scale the selection by one pixel's step;
    // false for another key, a disabled axis or a mode without nudges.
    bool ArrowKeyNudge(ViewPane* pane, int32_t key);
    // Types the key into every selected text as one undo step.
    void CharToText(int32_t key);
    bool HasSelectedText() const;
    // Opens the property dialog of the selected component under the pointer.
    int32_t DoubleClick(ViewPane* pane, int32_t x, int32_t y, int32_t button) override;
    // Scales the selection with the scale tools, else zooms the view.
    int32_t MouseWheel(ViewPane* pane, int32_t steps, int32_t y, int32_t held) override;
    // Undo and Redo may free the hovered component: the highlight goes first.
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;
    // The Ctrl sweep of the Select tool (SelectTools.cpp).
    int32_t SweepSelectComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, PickIdentity& pick);
    // ---- end of keyboard ----

    // ---- Transform tools (MoveTool.cpp, RotateTool.cpp, ScaleTool.cpp,
    // PivotTools.cpp) ----
    // Edit mode's Move, Rotate and Scale tools (uniform: tool 6, else tool 5)
    // and Axis mode's Move Pivot and Rotate Pivot. Each drags the selected
    // components and records the drag as one undo step; 0 for a release or a
    // press it does not take, else 1.
    int32_t StartMoveComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartRotateComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartScaleComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, bool uniform);
    int32_t StartMovePivot(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartRotatePivot(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    // The press of the current transform tool of Edit or Axis mode; 0 for
    // another tool.
    int32_t StartTransformTool(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    // The component a drag at (x, y) names: the one under the pointer when it
    // is selected, else the only selected one (anySelected false) or the first
    // selected one (anySelected true); may be null.
    ComRec* FindDragTarget(ViewPane* pane, int32_t x, int32_t y, bool anySelected);
    // The component's base origin or orientation in the right status text;
    // null means the only selected component; without one the text is cleared.
    void ShowSelectedPosition(ComRec* component);
    void ShowSelectedOrientation(ComRec* component);
    // The press of the rotate and scale tools. True when it is answered here
    // (Ctrl alone selects by click; a button the tool ignores), the answer in
    // *answer; otherwise the fast-select pick or the drag's target (named on
    // the status line with its orientation) are filled in.
    bool TakeTurningPress(ViewPane* pane, int32_t x, int32_t y, int32_t button, PickIdentity& pick, ComRec*& target,
                          int32_t* answer);
    // ---- end of transform tools ----

    // ---- Knife, cut faces and add edge (KnifeTools.cpp, CutFacesTool.cpp,
    // AddEdgeTool.cpp) ----
    // The Topographical Knife's press: begins, steps, cancels or dissolves as
    // the button, the held keys and the hovered mesh element say; each change
    // is one undo step. False for a release, else true.
    bool KnifeClick(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool press);
    // The Cut Faces tool: a line dragged across the model cuts the faces the
    // plane through it and the viewing direction crosses ("cut faces").
    int32_t StartCutFaces(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool press);
    // The Add Edge tool: a new edge dragged out of the hovered mesh point, or
    // with Shift a new mesh component ("add edge/point").
    void StartAddEdge(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    // ---- end of knife, cut faces and add edge ----

    // What the state asks of the framework.
    void SetCaption(const std::string& caption) override;
    void SetStatusTexts(const char* left, const char* right) override;
    int32_t EditingMode() override;
    ViewPane* CurrentPane() override;

    // Mode and tool commands go to the state, which installs the mode's
    // toolbar and keeps its buttons in step.
    void SetMode(int32_t newMode, int32_t flag) override;
    void SelectTool(int32_t newTool, int32_t flag) override;

    // The tool toolbars, one per mode (Edit3DToolbar.cpp).
    void ShowToolbar(int32_t scheme) override;
    void InstallToolbar(int32_t mode) override;
    void RefreshToolbarStates() override;
    void RedrawToolbar() override;
    // A new button list for the mode (0 Edit, 1 Axis, 2 Viewpoint, 3 Point Edit).
    ToolButton* BuildToolbar(int32_t mode);
    void FreeToolbars();

    ToolButton* toolbars[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t toolbarWidth = 61;
    bool toolbarsBuilt = false;
    const GuiColorScheme* builtScheme = nullptr;
    bool builtLarge = false;
    // The Morph Targets submenu and its check marks.
    void RebuildMorphTargetMenu(Object* object) override;
    void CheckMorphTargetMenu(int32_t number) override;
    // What CountSelectable counts: 0 outside Point Edit mode, else every
    // component kind.
    int32_t SelectionMask() const;
private:
    void DrawPane(Draw3D* drawer, ViewPane* pane, bool shadedPass);
    // The tool's labels in the pane's 2D overlay.
    void DrawCadAnnotations(Draw3D* drawer, ViewPane* pane);
};
