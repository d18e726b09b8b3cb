// The object editor's keyboard: the key map of each mode, the characters a
// selected text takes while the Text tool is current, and the arrow keys that
// nudge the selection by one pixel's worth in the current pane.
#include "edit/object/Edit3D.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/MenuStates.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "app/StatusWindow.h"
#include "anim/curves/Bezier.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/KnotDialogs.h"
#include "dialogs/MeshElementDialogs.h"
#include "model/UndoEditPathCom.h"
#include "model/EditingSettings.h"
#include "model/UndoComRec.h"
#include "mesh/PointTransform.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "model/ComRec.h"
#include "mesh/SimpleSolid.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/TextCom.h"
#include "platform/Constants.h"
#include "platform/Input.h"

#include <cmath>

namespace {

// One row of a key map: a character code and the command id sent for it. Find returns 0 when no
// row matches, so a row whose command is 0 would look the same as an unbound key.
struct KeyBinding {
    int32_t key;
    int32_t command;
};

// Upper and lower case are separate bindings, so 'G' adds an n-gon while 'g' groups. Find stops at
// the first match, so a second row for the same character would never be reached.
constexpr KeyBinding kEditKeys[] = {
    {'C', CMD_TOOL_ADD_CUBE},      {'G', CMD_TOOL_ADD_NGON},      {'M', CMD_TOOL_ADD_PRIMITIVE_MESH},
    {'N', CMD_EDIT_FLIP_NORMALS},  {'S', CMD_TOOL_ADD_SPHERE},    {'T', CMD_TOOL_TEXT},
    {'U', CMD_TOOL_TEXTURE_UV},    {'W', CMD_TOOL_WARP_MODIFIER}, {'X', CMD_EDIT_FIX_NORMALS},
    {'Y', CMD_TOOL_ADD_CYLINDER},  {'g', CMD_BUILD_GROUP},        {'i', CMD_SELECT_INVERT},
    {'l', CMD_TOOL_STRAIGHT_PATH}, {'p', CMD_TOOL_CURVED_PATH},   {'u', CMD_BUILD_UNGROUP},
};

// The same character may mean something else than in edit mode: 'C' cuts faces here but adds a
// cube there. Only the table of the current mode is searched, so the two need not agree.
constexpr KeyBinding kPointEditKeys[] = {
    {'/', CMD_EDIT_SPIN_QUADS},
    {'=', CMD_EDIT_BRIDGE},
    {'B', CMD_TOOL_BUMP},
    {'C', CMD_TOOL_CUT_FACES},
    {'D', CMD_EDIT_DETACH_FACES},
    {'E', CMD_TOOL_EXTRUDE_EDGES},
    {'G', CMD_SELECT_GROW_FACES},
    {'I', CMD_TOOL_INSET},
    {'J', CMD_EDIT_FILL_HOLES},
    {'L', CMD_EDIT_MERGE_POINTS},
    {'M', CMD_EDIT_MERGE_FACES},
    {'N', CMD_EDIT_FLIP_NORMALS},
    {'P', CMD_TOOL_PEAK_FACES},
    {'Q', CMD_SELECT_QUAD_RING},
    {'S', CMD_TOOL_SLIDE},
    {'T', CMD_FILTER_STEP},
    {'U', CMD_EDIT_SUBDIVIDE_FACES},
    {'X', CMD_TOOL_EXTRUDE_FACES},
    {'Y', CMD_TOOL_EXTRUDE_FACES_CONNECTED},
    {'Z', CMD_EDIT_CUT_EDGES},
    {'[', CMD_SELECT_FRONT_FACING},
    {']', CMD_SELECT_BACK_FACING},
    {'b', CMD_TOOL_BEVEL},
    {'c', CMD_SELECT_CONNECTED},
    {'e', CMD_SELECT_EDGES},
    {'g', CMD_SELECT_FACES},
    {'i', CMD_SELECT_INVERT},
    {'j', CMD_EDIT_CONNECT_EDGES},
    {'k', CMD_TOOL_TOPO_KNIFE},
    {'l', CMD_EDIT_LOOP_CUT},
    {'q', CMD_SELECT_QUAD_LOOP},
    {'t', CMD_SELECT_FACE_EDGES},
    {'u', CMD_TOOL_SHELL},
    {'v', CMD_SELECT_VERTICES},
};

template <size_t N> int32_t Find(const KeyBinding (&table)[N], int32_t key)
{
    for (const KeyBinding& b : table)
        if (b.key == key) return b.command;
    return 0;
}


// The selected text components of the object, groups' members included.
template <typename F> void ForSelectedTexts(ComRec* first, F&& f)
{
    // The next component is read only after the callback returns, so a callback must not remove or
    // free the component it is given.
    for (ComRec* c = first; c; c = c->NextComponent()) {
        if (c->kind == SHAPE_TEXT && c->selected) {
            if (auto* text = dynamic_cast<TextCom*>(c)) f(text);
        }
    }
}

} // namespace

// Maps a key without side effects: a command id, 0 for an unbound key, or kKeySwallowed for a key
// that counts as used but sends nothing. A mode without a case, such as MODE_AXIS, has no
// bindings, and its keys go on to the nudge and the base editor.
int32_t Edit3DKeyCommand(int32_t mode, int32_t key)
{
    switch (mode) {
    case MODE_EDIT: return Find(kEditKeys, key);
    case MODE_VIEWPOINT:
        if (key == 'n') return kKeySwallowed;
        return key == 's' ? CMD_TOOL_NON_UNIFORM_SCALE : 0;
    case MODE_POINT_EDIT: return Find(kPointEditKeys, key);
    default: return 0;
    }
}

// Offers the key to one taker after another: the path pick, the selected text, the mode's key map,
// the arrow nudge and last the base editor. The order matters, because with the Text tool and a
// selected text 'C' must be typed, not add a cube. True means the key was used.
bool Edit3D::KeyPress(ViewPane* pane, int32_t key, int32_t flags)
{
    Object* obj = state.object;
    bool mapped = true;
    if (mode == MODE_EDIT && state.pickingExtrudePath) {
        // The path pick takes no letters; Esc gives it up.
        if (key == KEY_ESCAPE) {
            state.pickingExtrudePath = false;
            SetStatusLeft("%s", "");
            SetStatusRight("%s", "");
        }
        // Only the key map is skipped. Arrow keys can still nudge during the pick, and the Esc
        // that ends it still reaches the base editor.
        mapped = false;
    } else if (mode == MODE_EDIT && tool == ToolText && obj && HasSelectedText()) {
        CharToText(pane, key, flags);
        return true;
    }
    if (mapped) {
        const int32_t command = Edit3DKeyCommand(mode, key);
        // This must come before the test below, which would send the marker as if it were a
        // command.
        if (command == kKeySwallowed) return true;
        if (command) {
            SendAcceleratorCommand(command);
            return true;
        }
    }
    if (ArrowKeyNudge(pane, key)) return true;
    return EditKx::KeyPress(pane, key, flags);
}

bool Edit3D::HasSelectedText() const
{
    bool any = false;
    if (state.object) ForSelectedTexts(state.object->FirstComponent(), [&](TextCom*) { any = true; });
    return any;
}

// Turns an arrow key into a one-step edit of the selection, with the current tool deciding between
// move, rotate and scale. Every test that can refuse the key comes before BeginUndo, so a refused
// key leaves no undo step and KeyPress can hand it on.
bool Edit3D::ArrowKeyNudge(ViewPane* pane, int32_t key)
{
    const char* name = nullptr;
    float sx = 0.0f, sy = 0.0f;
    switch (key) {
    case KEY_LEFT: name = "left arrow key", sx = -1.0f; break;
    case KEY_RIGHT: name = "right arrow key", sx = 1.0f; break;
    case KEY_UP: name = "up arrow key", sy = 1.0f; break;
    case KEY_DOWN: name = "down arrow key", sy = -1.0f; break;
    default: return false;
    }
    // The lock follows the arrow's direction in the pane: left and right need AxisEnabledX, up and
    // down need AxisEnabledY.
    if (sx != 0.0f ? !AxisEnabledX : !AxisEnabledY) return false;
    if (mode != MODE_EDIT && mode != MODE_POINT_EDIT) return false;
    Object* obj = state.object;
    // Nothing to nudge: the key is not used.
    if (!pane || !obj) return false;
    const bool points = mode == MODE_POINT_EDIT;
    if (points ? obj->CountSelectedPoints() == 0 : obj->FirstSelected() == nullptr) return false;

    // One pixel's step in the pane; snapping stretches it to the grid.
    Point3 unsnapped;
    pane->DragPoint(unsnapped, sx, sy, 1);
    Point3 step = unsnapped;
    // The direction is kept and the length becomes GridSpacing: a step 0.02 long with a spacing of
    // 0.5 is multiplied by 25. A step of 0.01 or less stays as it is, which also keeps a zero
    // length out of the division.
    if (GridSnap && step.Length() > 0.01f) step = step * (GridSpacing / step.Length());
    // Scaling reads the unsnapped step: a stretched one would give a factor
    // of 0 or below on a coarse grid.
    Float4x4 scale;
    // Each axis grows by a hundredth of its share of the step: an x of 0.5 gives the factor 1.005,
    // an x of -0.5 gives 0.995. Only the diagonal is written, so this relies on a new Float4x4
    // being the identity.
    if (tool == ToolNonUniformScale) {
        scale.At(0, 0) = 1.0f + 0.01f * unsnapped.x;
        scale.At(1, 1) = 1.0f + 0.01f * unsnapped.y;
        scale.At(2, 2) = 1.0f + 0.01f * unsnapped.z;
    } else if (tool == ToolScale) {
        // The two factors are reciprocals (1 / 1.01 is about 0.990099), so a press of right or up
        // followed by left or down brings the size back, apart from rounding.
        const float f = (sx > 0.0f || sy > 0.0f) ? 1.01f : 0.990099f;
        scale.At(0, 0) = scale.At(1, 1) = scale.At(2, 2) = f;
    }
    PointSnap snap(GridSpacing);
    // Shift drops the snapper for this press, but the step above keeps its grid length. Only point
    // transforms and component moves receive the snapper; rotating or scaling components ignores
    // it.
    PointSnap* snapper = GridSnap && !theKeyState.shift ? &snap : nullptr;

    BeginUndo(name);
    if (points) {
        Float4x4 matrix;
        if (tool == ToolRotate) {
            // Left and right turn about Y, up and down about X, a degree a press.
            const float degrees = sx != 0.0f ? sx : sy;
            // degrees is 1 or -1, so a press turns the points by about 0.01745 radians either way.
            matrix.RotateAboutAxis(sx != 0.0f ? 'Y' : 'X', degrees * float(M_PI) / 180.0f);
        } else if (tool == ToolNonUniformScale || tool == ToolScale) {
            matrix = scale;
        } else {
            // The translation sits in row 3, columns 0 to 2, the layout for points multiplied as
            // row vectors. Writing it to column 3 instead would not move the points.
            matrix.At(3, 0) = step.x;
            matrix.At(3, 1) = step.y;
            matrix.At(3, 2) = step.z;
        }
        obj->TransformSelectedPoints(matrix, snapper);
        obj->RecomputeEditedNormals();
    } else if (tool == ToolRotate) {
        Point3 axis1, axis2;
        // Components turn about the pane's own axes, unlike the fixed X and Y used for points. The
        // press goes in as a drag of one unit along sx or sy, and the resulting orientation comes
        // back for the read-out.
        pane->GetRotateAxes(axis1, axis2, 1, true, Quaternion{});
        Quaternion q, orientation;
        DragRotationQuaternion(q, axis1, axis2, sx, sy);
        obj->RotateSelectedComponents(q, &orientation);
        ShowStatusOrientation(orientation);
    } else if (tool == ToolNonUniformScale || tool == ToolScale) {
        obj->ScaleSelectedComponents(scale);
    } else {
        Point3 position;
        // Nothing moved (every selected component is locked): the read-out
        // keeps what it showed rather than a position nobody reached.
        if (obj->MoveSelected(step, &position, snapper) > 0)
            ShowStatusPoint("Position", position.x, position.y, position.z);
    }
    SetScreenFlag(true);
    // The read-out changed with the press: the status line is drawn again,
    // or it would go on showing what an earlier press or the pointer left.
    redrawViews = redrawStatus = true;
    EndUndo();
    return true;
}

// Opens the editor for whatever lies under the pointer, chosen by mode and tool. The ruler gets
// the first chance while CAD annotations are on, even when there is no object. Each path returns
// 1.
int32_t Edit3D::DoubleClick(ViewPane* pane, int32_t x, int32_t y, int32_t button)
{
    if (!pane) return 1;
    if (CadAnnotations && state.alignTool.PlaceFromRuler(this, pane, x, y, button)) {
        redrawViews = true;
        return 1;
    }
    Object* obj = state.object;
    if (!obj) return 1;
    auto editTexGen = [&](ComRec* c) {
        if (!c) return;
        if (!c->SupportsTexGen()) {
            ShowMessage3("Shapes of type:", c->GetClassName(), "do not support texgen widgets");
            return;
        }
        // The undo step has to be open before the edit, because EditTexGen is handed the active
        // undo list. It is closed whether or not anything changed.
        BeginUndo("edit texgen");
        const int changed = c->EditTexGen(pane, obj->GetActiveUndoList(), obj);
        EndUndo();
        if (changed) {
            SetScreenFlag(true);
            redrawViews = true;
        }
    };
    if (mode == MODE_EDIT) {
        if (tool == ToolTextureUV) {
            editTexGen(obj->FirstSelected());
            return 1;
        }
        if (tool == ToolStraightPath || tool == ToolCurvedPath) {
            EditPathElement(pane, x, y);
            return 1;
        }
        ComRec* hit = obj->PickComponent(pane, x, y, 0);
        // Only a component that is already selected opens its settings; a double-click on any
        // other one, or on empty space, does nothing.
        if (!hit || !hit->selected) return 1;
        ClearHighlight();
        BeginUndo("edit settings");
        const int changed = hit->EditProperties(obj->GetActiveUndoList());
        if (changed) {
            SetScreenFlag(true);
            obj->UpdateUsedLayers();
            redrawViews = true;
        }
        EndUndo();
    } else if (mode == MODE_POINT_EDIT && tool != ToolTextureUV) {
        EditMeshElement(pane, x, y);
    }
    return 1;
}

// Edits the knot or segment under the pointer, on a selected path only. Knots are tried first,
// since a knot also lies on the segments it joins and could not be reached if segments were tested
// before it.
void Edit3D::EditPathElement(ViewPane* pane, int32_t x, int32_t y)
{
    Object* obj = state.object;
    auto* path = dynamic_cast<PathCom*>(obj ? obj->PickComponent(pane, x, y, 0) : nullptr);
    if (!path || !path->selected) return;
    int32_t s = 0, index = 0;
    int result = 0;
    const char* step = nullptr;
    // The path before the dialog, kept as the step when the dialog changed it.
    auto record = std::make_unique<UndoEditPathCom>(path);
    if (path->PickKnot(pane, x, y, s, index)) {
        Bezier* spline = path->GetSpline(s);
        if (spline) result = RunKnotDialog(spline->GetKnot(index), spline);
        step = "edit knot";
    } else if (path->PickSegment(pane, x, y, s, index)) {
        Bezier* spline = path->GetSpline(s);
        if (spline) result = RunKnotSegmentDialog(spline->GetKnot(index), spline);
        step = "edit segment";
    } else {
        return;
    }
    // Any result but OK drops the record here, and so does a missing spline, which leaves result
    // at 0. No undo step has been opened yet, so none needs closing.
    if (result != DIALOG_OK) return;
    path->RecomputeSplines(s);
    record->Finish(path);
    // The splines are recomputed before Finish, so the record compares finished states. OK without
    // a real change adds no undo step, though the views are still redrawn.
    if (record->Changed()) {
        BeginUndo(step);
        AddUndoRecord(std::move(record));
        EndUndo();
    }
    SetScreenFlag(true);
    redrawViews = true;
}

void Edit3D::EditMeshElement(ViewPane* pane, int32_t x, int32_t y)
{
    Object* obj = state.object;
    if (!obj) return;
    // Bit 1 allows points, 2 edges and 4 faces, tried in that order. A mask of 5 tries a point,
    // then a face, and never an edge; a miss falls through to the next allowed kind.
    const int32_t mask = ComponentSelectMask();
    SimpleSolid* mesh = nullptr;
    int32_t index = 0;
    float depth = 0.0f, distance = 0.0f;
    if ((mask & 1) && obj->PickPoint(pane, x, y, &mesh, &index, &depth, &distance, 0, -1, -1) && mesh) {
        ComRec* owner = obj->FindComponentByMesh(mesh);
        if (!owner) return;
        // The mesh before the dialog, kept only when the dialog moved a point.
        auto record = std::make_unique<UndoEditSimpleSolid>(owner, mesh);
        if (RunEditPointPropertiesDialog(owner, mesh, index) != DIALOG_OK) return;
        // A moved point changes the normals and may change the extent of the mesh, so both are
        // rebuilt before the redraw. The edge branch below does not rebuild them.
        mesh->ComputeNormals();
        mesh->ComputeBounds();
        SetScreenFlag(true);
        redrawViews = true;
        BeginUndo("edit point");
        AddUndoRecord(std::move(record));
        // Index 0 does not count as an edge hit, so such a pick falls through to the face test;
        // the point branch has no such rule.
        EndUndo();
    } else if ((mask & 2) && obj->PickEdge(pane, x, y, &mesh, &index, &depth, &distance, 0) && mesh && index != 0) {
        ComRec* owner = obj->FindComponentByMesh(mesh);
        if (!owner) return;
        // The mesh before the dialog, kept only when the dialog changed an edge.
        auto record = std::make_unique<UndoEditSimpleSolid>(owner, mesh);
        if (RunEditEdgePropertiesDialog(mesh, index) != DIALOG_OK) return;
        SetScreenFlag(true);
        redrawViews = true;
        BeginUndo("edit edge");
        AddUndoRecord(std::move(record));
        EndUndo();
    } else if ((mask & 4) && obj->PickFace(pane, x, y, &mesh, &index, &depth) && mesh) {
        RunEditFacePropertiesDialog(mesh, index);
    }
}

// Scales the selected components by the wheel when a scale tool is current in edit mode; otherwise
// the base editor takes the wheel. Each call that scales is an undo step of its own.
int32_t Edit3D::MouseWheel(ViewPane* pane, int32_t steps, int32_t y, int32_t held)
{
    Object* obj = state.object;
    if (widgetMode || mode != MODE_EDIT || (tool != ToolScale && tool != ToolNonUniformScale) || !obj)
        return EditKx::MouseWheel(pane, steps, y, held);
    // Eight steps double the size and eight back halve it; one step gives about 1.09. The power
    // keeps the factor above zero for negative steps, and equal turns in opposite directions
    // cancel out.
    const float f = std::pow(2.0f, float(steps) * 0.125f);
    Float4x4 scale;
    if (tool == ToolScale) {
        scale.At(0, 0) = scale.At(1, 1) = scale.At(2, 2) = f;
    } else {
        // The held button picks the axis: left scales x, right scales y, and left wins when both
        // are down. With neither held the wheel is used up without any change, before an undo step
        // is opened.
        const bool left = plat::GetAsyncKeyState(plat::VK_LBUTTON) < 0;
        const bool right = plat::GetAsyncKeyState(plat::VK_RBUTTON) < 0;
        if (!left && !right) return 1;
        if (left) scale.At(0, 0) = f;
        else scale.At(1, 1) = f;
    }
    BeginUndo(tool == ToolScale ? "scale" : "non-uniform scale");
    obj->ScaleSelectedComponents(scale);
    EndUndo();
    SetScreenFlag(true);
    redrawViews = true;
    return 1;
}
