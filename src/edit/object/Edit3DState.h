// The object editor's state: its modes and tools with their command ids, the
// hover behaviour each tool asks for, the display flags the drawing reads,
// the edited object with its caption, activation on a project and the link
// to the Morph Targets menu. The editor class holds one Edit3DState and
// forwards its mode, tool and activation calls here; what the state needs of
// the window framework (menus, toolbars, status line, caption) it asks of an
// Edit3DHost, whose base does nothing, so the state works without a window.
#pragma once

#include "edit/object/KnifeTools.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <string>
#include <vector>

class Object;
class Project;
class ViewPane;
struct Edit3DCurrentItem;

// The four modes and their commands (10001 Edit, 10002 Axis, 10004
// Viewpoint, 10003 Point Edit).
enum Edit3DMode : int32_t {
    MODE_EDIT = 0,
    MODE_AXIS = 1,
    MODE_VIEWPOINT = 2,
    MODE_POINT_EDIT = 3,
};

// Tool ids; the numbering is shared by every editor. 4, 9-11, 18 belong to
// other editors and 12-17, 24 and 38 to the figure editor.
enum ToolId : int32_t {
    ToolSelect = 0,
    ToolDragSelect = 1,
    ToolMove = 2,    // Move View in Viewpoint mode, Move Pivot in Axis mode
    ToolRotate = 3,  // Rotate View, Rotate Pivot
    Tool4 = 4,  // 4, 9-11 and 18: numbered only, the other editors' own
    ToolNonUniformScale = 5,  // Zoom View
    ToolScale = 6,
    ToolStraightPath = 7,
    ToolCurvedPath = 8,
    Tool9 = 9,
    Tool10 = 10,
    Tool11 = 11,
    Tool18 = 18,
    ToolAddSphere = 19,
    ToolAddCube = 20,
    ToolAddCylinder = 21,
    ToolAddPrimitiveMesh = 22,
    ToolAddNGon = 23,
    ToolText = 25,
    ToolWarpModifier = 26,
    ToolFrameView = 27,      // toolbar state only
    ToolFrameAllViews = 28,  // toolbar state only
    ToolAddEdge = 29,
    ToolExtrudeFaces = 30,
    ToolExtrudeFacesConnected = 31,
    ToolPeakFaces = 32,
    ToolBevel = 33,
    ToolBump = 34,
    ToolInset = 35,
    ToolShell = 36,
    ToolTextureUV = 37,
    ToolCutFaces = 39,
    ToolTopoKnife = 40,
    ToolSlide = 41,
    ToolExtrudeEdges = 42,
    ToolAddPlugInShape = 43,
};

// The command of a mode (0 for a value outside 0..3) and the mode of a
// command (-1 for another command).
int32_t ModeCommand(int32_t mode);
int32_t ModeOfCommand(int32_t command);
// The toolbar command of a tool: 10100 + the plug-in index for tool 43; 0 for
// a tool without a command here (the figure editor's).
int32_t ToolCommand(int32_t tool, int32_t plugInIndex);
// The tool of a command 10015..10068 or 10100 and above (-1 otherwise); a
// plug-in command also gives its index.
int32_t ToolOfCommand(int32_t command, int32_t* plugInIndex);

// Display flags the object editor sets and clears and the drawing reads. The
// mesh drawing's own switches follow them (ApplyObjectEditorDisplay):
// PointEditDisplay is the mesh-editing mode (MeshEditing.on) and
// SubdivisionCageDisplay the subdivision cage (MeshEditing.pointEditing).
struct ObjectEditorDisplay {
    bool pointEdit = false;        // PointEditDisplay: points and edges drawn for editing
    bool pathEdit = false;         // PathEditDisplay
    bool edgeProperty = false;     // EdgePropertyDisplay
    bool subdivisionCage = false;  // SubdivisionCageDisplay; off while rendering
    bool textureUV = false;        // TextureUVDisplay: the texture widget is shown
    bool textureUVMeshMode = false;
    bool textTool = false;         // TextToolDisplay
    bool objectEditorActive = false;
    bool derivedShape = false;     // set while generated shapes are drawn
    // DrawStyle is the current pane's shading (EditKxDisplay.drawStyle);
    // EffectiveDrawStyle the one the views are drawn with.
    int32_t effectiveDrawStyle = 0;
};
extern ObjectEditorDisplay theObjectEditorDisplay;
// Hands the flags on to the drawing's switches.
void ApplyObjectEditorDisplay();

// The topographical knife's state between clicks (KnifeTools.h).

// The axis guide of the CAD annotations: one guide line on one world axis,
// shown in the six orthographic views, placed from a pane's ruler bands,
// dragged by its arrow and snapped to the selected component's box. Its
// operations live in AxisGuide.cpp.
class Draw3D;
class Edit3D;
struct AlignToolState {
    bool visible = false;
    bool snapped = false;
    Point3 position;          // only the coordinate of axis counts
    Point3 screenPosition;    // position in graphics-window pixels and depth
    char axis = 'y';          // 'x', 'y' or 'z'; anything else reads as 'x'
    Point3 boundsMin, boundsMax;  // the recorded box, in its view's frame
    int32_t boundsMode = 0;   // GetMode of the view the box was recorded in
    int32_t boundsView = -1;  // that view's type
    char boundsAxis = 0;      // the axis the box was recorded for
    bool hasBounds = false;

    // 0 not shown in the pane, 1 the axis runs up the pane (a horizontal
    // line, arrow in the left ruler band), 2 it runs across (a vertical line,
    // arrow in the bottom band).
    int32_t GetMode(const ViewPane* view) const;
    void ProjectToScreen(const ViewPane* view);
    // Records the box of the single selected component of the item's object.
    bool UpdateBounds(const ViewPane* view, const Edit3DCurrentItem* item);
    void SnapToBounds();
    // The coordinate the axis names.
    float& Coordinate(Point3& p) const { return axis == 'y' ? p.y : axis == 'z' ? p.z : p.x; }
    float Value() const { return axis == 'y' ? position.y : axis == 'z' ? position.z : position.x; }
    void Draw(Draw3D* drawer, const ViewPane* view);
    // True when the press hit the arrow (and was handled).
    bool MouseDown(Edit3D* editor, ViewPane* view, int32_t x, int32_t y, int32_t button, bool press);
    // True when a double click in a ruler band placed the guide.
    bool PlaceFromRuler(Edit3D* editor, ViewPane* view, int32_t x, int32_t y, int32_t button);
};
using AlignTool = AlignToolState;
// The guide's read-out: "X = 12.5", "Y = 0.2500", "Z = 0.0".
std::string AlignReadout(char axis, float value);

// What the state asks of the window framework. Every operation does nothing
// in the base.
class Edit3DHost {
public:
    virtual ~Edit3DHost() = default;
    // The Morph Targets submenu rebuilt from the object's targets.
    virtual void RebuildMorphTargetMenu(Object* object) { (void)object; }
    // Its check marks: the current target's number, 0 for the base shape.
    virtual void CheckMorphTargetMenu(int32_t number) { (void)number; }
    virtual void SetCaption(const std::string& caption) { (void)caption; }
    virtual void UpdateObjectMenuChecks() {}
    virtual void SetStatusTexts(const char* left, const char* right) { (void)left, (void)right; }
    // The mode's toolbar installed and the toolbar states refreshed.
    virtual void InstallToolbar(int32_t mode) { (void)mode; }
    virtual void RefreshToolbarStates() {}
    virtual void Relayout() {}
    virtual void RedrawToolbar() {}
    virtual void InvalidateFrame() {}
    // The graphics window's editing mode (1 is the object editor's) and its
    // current pane, or null.
    virtual int32_t EditingMode() { return 1; }
    virtual ViewPane* CurrentPane() { return nullptr; }
    virtual void Beep(int frequency, int milliseconds) { (void)frequency, (void)milliseconds; }
    virtual void ReportScriptFailure(const char* name) { (void)name; }
};

// An installed parametric plug-in shape script as the registry lists it.
struct PlugInEntry {
    const char* name = nullptr;
    void* script = nullptr;
};

// The record GetSecondaryItem answers: the edited object, a valid byte and
// two words set to 0.
struct Edit3DCurrentItem {
    Object* object = nullptr;
    uint8_t valid = 0;
    int32_t first = 0, second = 0;
};

class Edit3DState {
public:
    explicit Edit3DState(Edit3DHost* host = nullptr);

    // ---- Object and caption ----
    // Makes the object the project's current one and edits it (null lets go).
    void SetObject(Object* object);
    // The edited meshes' facing for the pane (null: the graphics window's
    // current pane), which picking and rectangle selection read.
    void RefreshPaneMeshes(ViewPane* pane = nullptr);
    // While the graphics window shows the object editor: "Object:" without an
    // object, else "Object: " + name, ", Morph Target: " + the current
    // target's name when one is current, and "*" when modified.
    void UpdateCaption();
    static std::string Caption(const Object* object);
    // Rebuilds the Morph Targets menu (when asked) and its check marks.
    void RebuildDynamicMenu(bool rebuild);
    // Sets the object's modified flag; the caption follows a change.
    void SetScreenFlag(bool flag);

    // ---- Activation ----
    // Edits the project's current object, making one when it has none, and
    // starts in Edit mode. leaving: the editor comes back from a temporary
    // switch and keeps its morph target.
    void Activate(Project* project, bool leaving);
    void Deactivate(bool leaving);

    // ---- Modes and tools ----
    void SetMode(int32_t newMode, bool force);
    void SelectTool(int32_t newTool, bool force);
    void CancelTool();
    // The toolbar's radio commands: the mode's and the tool's (0 when the tool
    // has none; then a beep says so).
    int32_t CurrentModeCommand() const { return ModeCommand(mode); }
    int32_t CurrentToolCommand() const { return ToolCommand(tool, plugInIndex); }
    // Takes the registry's mesh plug-ins (the whole list, in its order) into
    // the plug-in buttons: those past the ones already taken are added, those
    // without a name or script reported.
    void BuildPlugInList(const std::vector<PlugInEntry>& installed);

    Edit3DHost* host;
    Project* project = nullptr;
    // The editor base's fields the object editor uses.
    int32_t mode = MODE_EDIT;
    int32_t tool = ToolSelect;
    int32_t toolOfMode[4] = {ToolSelect, ToolSelect, ToolMove, ToolSelect};
    int32_t primitiveKind = 12;  // the dodecahedron
    int32_t ngonSides = 6;
    bool addsComponents = false;
    bool redrawViews = false, refreshToolbar = false, redrawStatus = false;
    bool pushedSelect = false;  // a temporary switch to Select is pending

    // The object editor's own fields.
    Object* object = nullptr;
    bool pickingExtrudePath = false;
    bool editingMorphTarget = false;
    float mergeDistance = 0.5f;
    bool hoverMeshNormal = false;
    bool hoverMeshFast = false;
    bool hoverComponentNormal = false;
    bool hoverComponentFast = false;
    int32_t hoverElementMask = 7;  // 1 points, 2 edges, 4 faces
    int32_t componentSelectSaved = 0;
    int32_t savedComponentSelectMask = 7;
    int32_t lastHoverX = -1, lastHoverY = -1;
    KnifeState knife;
    int32_t plugInListBuilt = 0;  // registry entries taken so far
    int32_t plugInCount = 0;
    int32_t plugInIndex = 0;
    std::vector<std::string> plugInNames;
    std::vector<void*> plugInScripts;
    Edit3DCurrentItem currentItem;
    AlignToolState alignTool;
    std::string caption;  // the last caption made

private:
    void ClearHoverFlags();
    void DropTextureTarget();
};
