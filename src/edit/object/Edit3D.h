// The object editor. Its modelling state lives with the views (Edit3DState); this
// class is what the graphics window switches to and what draws the object's views.
#pragma once

#include "edit/object/Edit3DState.h"
#include "edit/base/EditKx.h"
#include "edit/object/ObjClipboard.h"
#include "edit/base/StandInEditor.h"
#include "mesh/MeshDrawArrays.h"
#include "model/UndoMorphTarget.h"

#include <functional>
#include <memory>
#include <string>

class GuiColorScheme;
class ToolButton;
class ComRec;
class Material;
class Clipboard;
struct WinEvent;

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
    // The unlit pass of a wireframe pane (DrawView) and the lit pass of a
    // shaded one, the object's materials prepared first and no world axes
    // (DrawViewOverlayPass); Edit3DDraw.cpp.
    void DrawView(Draw3D* drawer, ViewPane* pane);
    void DrawViewOverlayPass(Draw3D* drawer, ViewPane* pane);
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override { DrawView(drawer, pane); }
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override { DrawViewOverlayPass(drawer, pane); }
    // Axis and Point Edit modes draw and pick every view in wire, whatever
    // the pane's own style; Edit and Viewpoint modes use the pane's.
    int32_t EffectiveShading(const ViewPane* pane) const override;
    // A style chosen for a pane while in Axis or Point Edit mode shows in
    // that pane until the mode changes: the command must not do nothing.
    void PaneShadingChosen(const ViewPane* pane) override;
    // The knife's dashed line from its start to the pointer, over everything.
    void DrawKnifeRubberLine(Draw3D* drawer);

    EditableScreen* GetScreen() override { return object; }
    // The object editor's own caption, with the current morph target, for
    // every update (Edit3DState::UpdateCaption).
    void UpdateCaption() override;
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
    // The pointer is over what the pick names (nothing: off every component
    // or out of the views): the hover highlight follows, and the views or
    // the highlight alone are asked to be drawn again.
    void TakeHover(const PickIdentity& pick);
    // Drops the hover highlight; true when there was one.
    bool ClearHighlight() override;
    void ClearHover() override { ClearHighlight(); }
    // In Point Edit with the draw caches on, a hover over the points, edges
    // and faces of the object's own mesh components redraws only the
    // highlight, in wire views as in flat and smooth ones (there with opaque
    // materials and only mesh components in the object) (Edit3DDraw.cpp).
    bool DrawsHoverApart() const override;
    void ShowHoverInMeshes(bool shown) override;
    void DrawHoverOverlay(Draw3D* drawer) override;
    // In Point Edit, with only plain mesh components in the object and no
    // labels that follow the selection, the selected points, edges and faces
    // are drawn apart too, in wire views as in flat and smooth ones (with
    // opaque materials there).
    bool DrawsSelectionApart() const override;
    uint32_t BeginSelectionApart(bool apart) override;
    void DrawSelectionOverlay(Draw3D* drawer) override;
    // After a change of the selection of mesh elements alone: the overlays
    // drawn again over the kept views when the selection is drawn apart and
    // the kept views left it out, else the views.
    void SelectionChanged();
    // Whether the selection is small enough to be drawn apart (and, with
    // points in it, whether the views can mark their markers' pixels).
    bool SelectionFitsApart() const;
    // The mark of the frame whose kept picture left the selection out; 0
    // when the last frame drew it in the meshes.
    uint32_t selectionKeptApart = 0;
    // The selection's overlays made for the kept views of that mark (0: to
    // be made again).
    // Each mesh's overlay for the views that draw it in one shading.
    struct SelectionOverlay {
        ComRec* component;
        int32_t shading;
        MeshSelectionOverlay overlay;
    };
    std::vector<SelectionOverlay> selectionOverlays;
    uint32_t selectionOverlaysFor = 0;
    // Runs draw(view, shading, context) in each view set up for drawing over
    // the kept picture (Edit3DDraw.cpp).
    template <typename DrawInView> void ForEachPaneOverKeptPicture(Draw3D* drawer, DrawInView&& draw);
    // Whether the kept views left the hover highlight out as well.
    bool selectionKeptHoverApart = false;
    // The hover highlight over a flat or smooth view (number view), set up
    // as the display draws there, from the overlays of the meshes up to the
    // lit one (last).
    void DrawShadedHover(Draw3D* drawer, int32_t view, PassContext& context, int32_t shading, bool outline,
                         bool markers, std::vector<SelectionOverlay>& overlays);
    // The same over a wire view.
    void DrawWireHover(Draw3D* drawer, int32_t view, const MeshElementList& elements,
                       std::vector<SelectionOverlay>& overlays);
    // The mesh component (of the object's top level, not in a group) whose own
    // mesh holds the element the identity names; null for anything else.
    ComRec* HoverMeshComponent(const PickIdentity& identity) const;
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
    // Types the key into the first selected component when it is a text, as
    // one "char to text" step; keyFlags 32 (Alt held) types nothing. True
    // when the text changed (TextTools.cpp).
    bool CharToText(ViewPane* pane, int32_t key, int32_t keyFlags);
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

    // ---- Shape tools (ShapeTools.cpp, PrimitiveTools.cpp) ----
    // Add Sphere, Add Cube, Add Cylinder and Warp Modifier (kind 1, 2, 4, 7):
    // a press and drag makes the component at the press point sized by the
    // pointer's travel, one undo step when released inside the view. 0 for a
    // release or a button it ignores; the Ctrl click's answer; else 1.
    int32_t StartAddShape(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, int32_t kind);
    // Add Primitive Mesh with the built-in polyhedron of that kind (9..17),
    // on the press only; Add N-gon with that many corners in the view's
    // plane. The drag scales the new shape by the pointer's distance from the
    // press point. 0 when nothing was tried, else 1.
    int32_t StartAddPrimitive(ViewPane* pane, int32_t x, int32_t y, int32_t button, int32_t kind);
    int32_t StartAddNGon(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, int32_t sides);
    // The plug-in shape tool's press (buttons 1 to 3): 0 when refused or no
    // script is installed at the chosen plug-in button's index.
    int32_t StartAddPlugInShape(ViewPane* pane, int32_t x, int32_t y, int32_t button);
    // ---- end of shape tools ----
    // ---- Point Edit tools (PointEditHelpers.cpp, PointMoveTool.cpp,
    // PointSelectTools.cpp, PointRotateTool.cpp, PointScaleTool.cpp) ----
    // The point, edge, face, knot or spline segment under (x, y) in out (set
    // to nothing first); whether anything was picked. The component-select
    // switches are as before afterwards.
    bool PickMeshElement(ViewPane* view, int32_t x, int32_t y, PickIdentity* out);
    // Button 1 replaces the element selection with the pick (or clears it),
    // button 2 deselects the pick, others add it; true when anything changed.
    bool SelectPick(int32_t button, PickIdentity* pick);
    // Before a drag: an unselected pick becomes the only selected element.
    bool SelectPickForDrag(PickIdentity* pick);
    // The meshes' facing for the pane, unless both facing options are on.
    void UpdateFacingForPick(ViewPane* pane);
    // The tools' presses: 0 for a release, else 1. Each drag commits one
    // undo step ("move points", "rotate", "scale points").
    int32_t ClickSelectPoints(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t DragSelectPointsRect(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    // What the band's rectangle (ordered, pane pixels) selects, by the
    // button as above.
    void SelectPointsInBand(ViewPane* pane, const int32_t rect[4], int32_t button);
    int32_t StartMovePoints(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartRotatePoints(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartScalePoints(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, bool uniform);
    // Turns every selected piece by angle degrees about the axis through its
    // centre; the caller has opened the named undo step.
    void RotateSelectedPoints(ViewPane* pane, const Point3& axis, float angle);
    // ---- end of Point Edit tools ----
    // ---- Face operation tools (FaceOperationTools.cpp) ----
    // Point Edit's topology tools: each changes the selected faces, edges or
    // points once and sizes the change by dragging, as one undo step. 0 for a
    // release, else 1.
    int32_t StartExtrudeFaces(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartExtrudeFacesConnected(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartPeakFaces(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartBevel(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartBump(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartInset(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartShell(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartSlide(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    int32_t StartExtrudeEdges(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    // The starter of the tool id (ToolExtrudeFaces .. ToolExtrudeEdges); 0 for
    // another tool or a release.
    int32_t StartFaceOperation(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, int32_t which);
    int32_t RunFaceOperation(ViewPane* pane, int32_t x, int32_t y, int32_t button, const struct FaceOperationSetup& row);
    // ---- end of face operation tools ----

    // ---- Path and text tools (PathTools.cpp, TextTools.cpp) ----
    // Straight (tool 7) and Curved Path (tool 8): draw, extend or reshape a
    // path with one "spline" step per drag; clicks select paths, knots and
    // segments. 0 for a release, else 1.
    int32_t StartPathTool(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, bool straight);
    // The Text tool: a click on empty space adds an empty text component as
    // one "add text object" step; 1 when the click was taken.
    int32_t PlaceText(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down);
    // While the Extrude command waits for a path to extrude along: the press
    // names it. False when no path is selected; true otherwise (consumed).
    bool PickExtrudePath(ViewPane* pane, int32_t x, int32_t y);
    // ---- end of path and text tools ----
    // ---- Double-click dialogs of paths and mesh elements (Edit3DKeys.cpp) ----
    // The knot or segment dialog of a selected path's knot or segment under
    // the pointer; the spline is recomputed after OK.
    void EditPathElement(ViewPane* pane, int32_t x, int32_t y);
    // The point, edge or face dialog of the element under the pointer, by
    // the component-select mask; a moved point is one "edit point" step.
    void EditMeshElement(ViewPane* pane, int32_t x, int32_t y);
    // ---- Materials and texture placement (Edit3DMaterials.cpp,
    // TexturePlacementTool.cpp) ----
    // Copy (216), Paste (217), Delete Unreferenced (224) and Apply (922)
    // Material, and Texture UV (10064); 0 when the id is not one of them.
    int32_t HandleMaterialCommand(int32_t id, WinEvent* event);
    void PasteMaterial();
    // Paste's add of the accepted clone to the shown list, with its records
    // (a replaced material of the same name is recorded as deleted first).
    void AddPastedMaterial(std::unique_ptr<Material> clone, bool global, bool renamed, const std::string& oldName);
    void DeleteUnreferencedMaterials();
    // The ticket names the material the pane offered.
    void ApplyMaterial(intptr_t ticket);
    void TextureUVCommand();
    // The Texture UV tool's press; pointEdit in Point Edit mode. Returns 1.
    int32_t StartTextureUV(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pointEdit);
    // The component whose generator widget the Texture UV command chose.
    ComRec* texGenTarget = nullptr;
    // ---- end of materials ----
    // ---- Commands (Edit3DCommands.cpp, Edit3DMeshCommands.cpp,
    // Edit3DMorphCommands.cpp) ----
    // The component commands of Edit and Axis modes (and those every mode
    // shares); 0 for an id they do not hold.
    int32_t HandleComponentCommand(int32_t id, WinEvent* event, ViewPane* pane);
    // Its families that need the object.
    // Copy, cut, delete and paste of components, selection and hiding.
    int32_t HandleSelectionCommand(int32_t id);
    // Rotating, scaling and placing the selected components.
    int32_t HandleTransformCommand(int32_t id, ViewPane* pane);
    // Grouping, converting, joining, splitting and mirroring, and the reference image.
    int32_t HandleBuildCommand(int32_t id, ViewPane* pane);
    // The Primitives sub-menu: the tool for the chosen shape.
    int32_t HandlePrimitiveCommand(int32_t id);
    // The Modifiers sub-menu and Smooth Object.
    int32_t HandleModifierCommand(int32_t id);
    // The mesh commands; 0 for an id they do not hold. Those that act only in
    // Point Edit mode answer 1 and do nothing in the other modes.
    int32_t HandleMeshCommand(int32_t id, ViewPane* pane);
    // The Morph Targets submenu's commands 2301..2399; 0 for another id.
    int32_t HandleMorphCommand(int32_t id);
    // The Scripts menu's recent scripts (7010 on) and installed command
    // scripts (7020 on).
    void RunMenuScriptCommand(int32_t id);
    // Takes the mesh plug-ins installed since the last look into the plug-in
    // buttons; true when there were new ones.
    bool TakeInstalledPlugIns();
    // Rotates the selected, visible, unlocked components about their pivots
    // (degrees; an axis of length 0 is no rotation) and shows the orientation.
    void RotateSelectedComponents(const Point3& axis, float degrees);
    void ScaleSelectedComponents(float sx, float sy, float sz);
    // Copy (202), Cut (201) and Delete (204) of whole components; Paste (203).
    void CopyOrDeleteComponents(int32_t id);
    void PasteComponents();
    // "You have selected a ..." / "You must select a single ..." notices.
    void ReportWrongSelection(int32_t count, ComRec* first, const char* kindWord, const char* operation);
    // The object is modified and the views are redrawn.
    void Changed();
    // The only selected component, or null when none or several are.
    ComRec* SingleSelected();
    Clipboard* GetClipboard() override;
    std::unique_ptr<ObjClipboard> clipboard;
    // ---- end of commands ----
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

    // ---- builder commands (Edit3DBuilderCommands.cpp) ----
    // Lathe, Extrude, Fill, Mirror Image and the 3D fill; 0 for other ids.
    int32_t HandleBuilderCommand(int32_t id);
    // Builds a component (the current morph target set aside meanwhile) and,
    // when one was made, records one step that adds and selects it and
    // deletes the source unless kept.
    void ReplaceWithBuilt(ComRec* source, bool keepSource, const char* stepName,
                          const std::function<ComRec*()>& build);
    // ---- end of builder commands ----

    // ---- Object menu (Edit3DObjectCommands.cpp) ----
    // Properties (3003); 0 for another id.
    int32_t HandleObjectCommand(int32_t id);
    // Object > New: a new object edited, its properties dialog asked for.
    int32_t NewObjectCommand();
    // Object > Delete: asked with the reference count; what referred to the
    // object then refers to a missing one, and the editor moves on to the
    // project's current object (a new one when none is left).
    int32_t DeleteObjectCommand();
    static std::string DeleteObjectQuestion(const char* name, int32_t references);
    // Object > Export: the save picker over the export plug-ins; the chosen
    // one writes the object ("Error writing file..." when it fails).
    int32_t ExportObject();
    // Object > Import: a model file's objects join the project (the untouched
    // empty object of an empty project gives way) and the last is edited; a
    // project file's objects are merged.
    int32_t ImportObjectFile();
    // Merges the objects of a project read from a file, asking about each
    // when the user wants to and about every name the project holds already;
    // the first added is edited with all its components selected. What they
    // use of the source's global materials and textures comes along. The
    // number added.
    int32_t ImportObjects(Project* source);
    // ---- end of Object menu ----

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
    // Panes whose style the user chose in the current mode (index 0-3).
    bool styleChosenInMode[4] = {false, false, false, false};
    void DrawPane(Draw3D* drawer, ViewPane* pane, bool shadedPass);
    // The tool's labels in the pane's 2D overlay.
    void DrawCadAnnotations(Draw3D* drawer, ViewPane* pane);

    // Undone and redone morph-target records reach the Morph menu and the
    // caption through this, installed while the editor lives.
    class MorphNotices : public MorphTargetNotices {
    public:
        explicit MorphNotices(Edit3D* editor) : editor(editor) {}
        void MorphTargetsChanged() override;
        void CurrentMorphTargetChanged() override;

    private:
        Edit3D* editor;
    };
    MorphNotices morphNotices{this};
};
