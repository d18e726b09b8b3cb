// The figure editor: a figure's skeleton is built and rigged here. Bones are
// added, sized and turned, objects are attached to bones, IK chains are
// defined, and bone influences and painted weights are edited. Two modes,
// Figure/Edit and Figure/Viewpoint, each with its own tool; the program-wide
// coordinate, axis and display settings are shared with the other animation
// editors.
//
// State and drawing live in EditFigure.cpp, pointer input in
// FigureInput.cpp, the command table in FigureCommands.cpp, the object tools
// in FigureObjectTools.cpp, the bone rotation drag in FigureRotateBone.cpp, the
// joint drag in FigureRotateJoint.cpp, the bone building tools in
// FigureBoneTools.cpp, the weight tool in FigureWeightPaint.cpp and the
// Figure menu's import and export in FigureImportExport.cpp.
#pragma once

#include "edit/base/AnimationEditor.h"

#include <string>

class Bone;
class ComRec;
class Figure;
class NamedObjectCom;
class Project;

// The tools the figure editor knows, as the base numbers them.
enum FigureTool : int32_t {
    FIGURE_TOOL_SELECT = 0,
    FIGURE_TOOL_DRAG_SELECT = 1,
    FIGURE_TOOL_MOVE = 2,
    FIGURE_TOOL_ROTATE = 3,
    FIGURE_TOOL_4 = 4,  // numbered only: the button it answers has no other name
    FIGURE_TOOL_ZOOM_VIEW = 5,
    FIGURE_TOOL_SCALE = 6,
    FIGURE_TOOL_STRAIGHT_PATH = 7,
    FIGURE_TOOL_CURVED_PATH = 8,
    FIGURE_TOOL_10 = 10,
    FIGURE_TOOL_11 = 11,
    FIGURE_TOOL_ADD_BONES = 12,
    FIGURE_TOOL_ROTATE_BONE_PLAIN = 13,
    FIGURE_TOOL_BONE_LENGTH = 14,
    FIGURE_TOOL_EDIT_BONE = 15,
    FIGURE_TOOL_ROTATE_BONE = 16,
    FIGURE_TOOL_ROTATE_JOINTS = 17,
    FIGURE_TOOL_18 = 18,
    FIGURE_TOOL_ADD_SPHERE = 19,
    FIGURE_TOOL_ADD_CYLINDER = 21,
    FIGURE_TOOL_ADD_PRIMITIVE_MESH = 22,
    FIGURE_TOOL_FRAME_VIEW = 27,
    FIGURE_TOOL_FRAME_ALL_VIEWS = 28,
    FIGURE_TOOL_MULTI_BONE_SKIN = 38,
};

// Which kinds of thing a hover pick looks for.
struct FigureHoverFilter {
    bool bones = false;
    bool objects = false;
    bool trackBallParts = false;
    bool boneHandles = false;
    bool selectedBonesOnly = false;  // set A only

    bool Any() const { return bones || objects || trackBallParts || boneHandles || selectedBonesOnly; }
};

// The command of a tool in the tool toolbar's radio range; 0 for a tool
// without a button.
int32_t FigureToolCommand(int32_t tool);
// The command the figure editor's own key map gives a key in the mode; 0
// when the base key map decides, -1 when the key is swallowed.
int32_t FigureKeyCommand(int32_t mode, int32_t key);

class EditFigure : public AnimationEditor {
public:
    EditFigure();
    ~EditFigure() override;

    int32_t GetKind() const override { return EDITOR_KIND_FIGURE; }
    void Activate() override;
    void Deactivate() override;
    bool ClearHighlight() override;
    void ClearHover() override { ClearHighlight(); }
    // Figure/Edit (0) and Figure/Viewpoint (2) lists.
    const ToolColumnTable& ColumnTable() const override;
    // The track balls follow the axis toggles.
    void AxesChanged() override { UpdateTrackBallAxes(false); }
    // Show IK Controls also sets whether both hover filters look for bone
    // handles.
    void DisplayToggled(const bool* setting, bool on) override;
    void SetMode(int32_t newMode, int32_t force) override;
    void SelectTool(int32_t newTool, int32_t force) override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override { DrawView(drawer, pane); }
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override { DrawViewOverlayPass(drawer, pane); }
    int32_t MouseMove(ViewPane* pane, int32_t x, int32_t y, int32_t held) override;
    int32_t MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed) override;
    int32_t DoubleClick(ViewPane* pane, int32_t x, int32_t y, int32_t button) override;
    bool KeyPress(ViewPane* pane, int32_t key, int32_t flags) override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;
    void UpdateMenus() override;

    EditableScreen* GetScreen() override;
    void SetScreenFlag(bool flag) override;

    // ---- State (EditFigure.cpp) ----
    // Makes the figure the edited one: deselected, posed, its objects
    // refreshed and skinned; the hover item is forgotten first.
    void SetFigure(Figure* document);
    // True when a redraw is needed.
    bool SetWeightBone(Bone* bone);
    bool SetWeightObject(ComRec* object);
    // Applies the axis toggles to every bone's track ball; reset shows and
    // enables every ring again.
    void UpdateTrackBallAxes(bool reset);
    void DrawView(Draw3D* drawer, ViewPane* pane);
    void DrawViewOverlayPass(Draw3D* drawer, ViewPane* pane);
    void DrawBrushCursor(Draw3D* drawer);
    // The pick helpers of the drag tools; each answers whether anything was
    // picked and leaves the pick empty otherwise.
    bool PickIKHandleOrBone(ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick, bool* notABone);
    bool PickHandleOrObject(ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick);
    bool PickHandleBoneOrObject(ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick);
    // The filter set in force: B with FastSelect, A otherwise.
    const FigureHoverFilter& ActiveFilter() const;
    // The figure after its bones or their objects changed: matrices from the
    // root, objects bound, derived meshes dropped, skinned and subdivided.
    void RecomputeFigure();

    // ---- Commands (FigureCommands.cpp) ----
    // One command of the figure editor's table; false for an id it does not hold.
    bool HandleFigureCommand(int32_t command, intptr_t parameter, ViewPane* pane);
    // The delete question of the figure (any length of name).
    static std::string DeleteFigureQuestion(const char* name, int32_t references);
    void DeleteFigure();
    // Undo and Redo may free the weight bone or object: they are re-derived.
    void RederiveWeightState();

    // ---- Press handlers (FigureObjectTools.cpp, FigureRotateBone.cpp) ----
    // Each answers 1 for a live press and 0 otherwise.
    int32_t StartSelect(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live);
    int32_t StartDragSelect(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live);
    int32_t StartMoveObjects(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live);
    int32_t StartRotateObjects(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live);
    int32_t StartScaleObjects(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live);
    int32_t StartRotateBone(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live, bool lengthTool,
                            bool useTrackBall);
    // Rotate Joints (FigureRotateJoint.cpp): 1 once a picked bone was dealt
    // with, 0 for a release or when no bone is picked.
    int32_t StartRotateJoint(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    // Add Bones and Bone Length (FigureBoneTools.cpp); notShift: Shift was
    // not held at the press.
    int32_t StartAddBone(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed, bool notShift);
    int32_t StartScaleBone(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    // Lets the bone deform the bone-owned named object and sets the object's
    // skinning mode, with the bone's capsule kept from then on; one undo step
    // under the name (FigureBoneTools.cpp).
    void AllowBoneInfluence(NamedObjectCom* object, Bone* bone, int32_t skinningMode, const char* undoName);

    // ---- Multi-bone Skin (FigureWeightPaint.cpp) ----
    // The tool's press: object and mode choice, bone choice, capsule and
    // paint drags. Only the left and right buttons act.
    int32_t StartMultiBoneSkin(ViewPane* pane, int32_t x, int32_t y, int32_t button);
    // Object selection of the tool: the picked object (picked null: the one
    // under the pointer) becomes the weight object, its mode asked on first use.
    int32_t SelectSkinObject(ViewPane* pane, int32_t x, int32_t y, ComRec* picked);
    // ---- Import and export (FigureImportExport.cpp) ----
    // The Figure menu's Import (4005) and Export (4006).
    void ImportFigureCommand();
    void ExportFigureCommand();
    // Merges the source's figures (and, when the user wants, the objects,
    // materials and textures they use) into the project; how many were added.
    int32_t ImportFigures(Project* source);

    Figure* figure = nullptr;
    Bone* weightBone = nullptr;
    ComRec* weightObject = nullptr;
    int32_t cursorX = -1, cursorY = -1;
    int32_t hoverX = -1, hoverY = -1;
    FigureHoverFilter filterA, filterB;
    bool brushShown = false;
    // Whether the last double click came from the Multi-bone Skin tool.
    bool skinDoubleClick = false;

private:
    // The common start of Move, Rotate and Scale: true when the press is
    // answered here (a Ctrl click, a press the tool ignores) with *answer.
    bool TakeObjectToolPress(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live, int32_t* answer);
    // The edit dialogs of a double click.
    void EditBoneSettings(Bone* bone);
    void EditObjectSettings(ComRec* component);
    void EditBoneInfluence(Bone* bone);
    void EditIKChainOf(Bone* bone);
    // The unlit pass (with the axes; a view without a figure shows the
    // coloured box) or the lit one, then the 2D overlay.
    void DrawPane(Draw3D* drawer, ViewPane* pane, bool shadedPass);
    void DrawOverlay2D(Draw3D* drawer, ViewPane* pane, bool current);
};
