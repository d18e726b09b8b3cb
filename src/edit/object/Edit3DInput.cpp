// The object editor's pointer input: the press dispatched by mode and tool to
// the tools' starters, and the hover highlight of what the tool would act on.
#include "edit/object/Edit3D.h"

#include "app/AppState.h"
#include "model/EditingSettings.h"
#include "edit/base/HoverItem.h"
#include "edit/base/ViewPane.h"
#include "model/ComRec.h"
#include "model/Object.h"
#include "platform/Constants.h"
#include "platform/Input.h"

#include <memory>

namespace {

// A press and release this close together is a click, not a band.
constexpr int kClickSpan = 4;

} // namespace

bool Edit3D::ClearHighlight()
{
    if (!hover || !hover->highlighted) return false;
    hover->identity.Unhighlight();
    hover->Clear();
    return true;
}

bool Edit3D::PickComponentIdentity(ViewPane* pane, int32_t x, int32_t y, PickIdentity& pick)
{
    ComRec* hit = state.object && pane ? state.object->PickComponent(pane, x, y, 0) : nullptr;
    if (hit) pick.SetComponent(hit);
    else pick.SetNothing();
    return hit != nullptr;
}

int32_t Edit3D::MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pane) return 1;
    // The base's navigation toggle: every press drags the view.
    if (widgetMode) return EditKx::MouseDown(pane, x, y, button, pressed);
    // The axis guide takes presses on its arrow first.
    if (CadAnnotations && state.alignTool.MouseDown(this, pane, x, y, button, pressed)) {
        redrawViews = true;
        return 1;
    }
    if (tool == ToolTextureUV && (mode == MODE_EDIT || mode == MODE_POINT_EDIT))
        return pressed ? StartTextureUV(pane, x, y, button, mode == MODE_POINT_EDIT) : 1;
    switch (mode) {
    case MODE_EDIT:
    case MODE_AXIS:
        if (mode == MODE_EDIT && state.pickingExtrudePath && pressed && PickExtrudePath(pane, x, y)) break;
        if (mode == MODE_EDIT && (tool == ToolStraightPath || tool == ToolCurvedPath))
            StartPathTool(pane, x, y, button, pressed, tool == ToolStraightPath);
        else if (mode == MODE_EDIT && tool == ToolText) PlaceText(pane, x, y, button, pressed);
        else if (tool == ToolSelect) ClickSelectComponents(pane, x, y, button, pressed);
        else if (tool == ToolDragSelect) DragSelectComponentsRect(pane, x, y, button, pressed);
        else if (mode == MODE_EDIT && (tool == ToolAddSphere || tool == ToolAddCube || tool == ToolAddCylinder ||
                                       tool == ToolWarpModifier)) {
            const int32_t kind = tool == ToolAddCube ? SHAPE_CUBE : tool == ToolAddCylinder ? SHAPE_CYLINDER
                                 : tool == ToolWarpModifier ? SHAPE_MODIFIER : SHAPE_SPHERE;
            // The right button adds several shapes in a row.
            if (StartAddShape(pane, x, y, button, pressed, kind) == 1 && button != 3) SelectTool(ToolSelect, true);
        } else if (mode == MODE_EDIT && tool == ToolAddPrimitiveMesh) {
            if (pressed && StartAddPrimitive(pane, x, y, button, primitiveKind) == 1 && button != 3)
                SelectTool(ToolSelect, true);
        } else if (mode == MODE_EDIT && tool == ToolAddPlugInShape) {
            if (pressed) StartAddPlugInShape(pane, x, y, button);
        } else if (mode == MODE_EDIT && tool == ToolAddNGon) {
            if (StartAddNGon(pane, x, y, button, pressed, ngonSides) == 1 && button != 3) SelectTool(ToolSelect, true);
        } else StartTransformTool(pane, x, y, button, pressed);
        break;
    case MODE_VIEWPOINT:
        if (tool == ToolMove) DragMoveView(pane, x, y, button, pressed);
        else if (tool == ToolRotate) DragRotateView(pane, x, y, button, pressed);
        else if (tool == ToolNonUniformScale) DragZoomView(pane, x, y, button, pressed);
        break;
    case MODE_POINT_EDIT:
        if (tool == ToolSelect) ClickSelectPoints(pane, x, y, button, pressed);
        else if (tool == ToolDragSelect) DragSelectPointsRect(pane, x, y, button, pressed);
        else if (tool == ToolMove) StartMovePoints(pane, x, y, button, pressed);
        else if (tool == ToolRotate) StartRotatePoints(pane, x, y, button, pressed);
        else if (tool == ToolNonUniformScale) StartScalePoints(pane, x, y, button, pressed, false);
        else if (tool == ToolScale) StartScalePoints(pane, x, y, button, pressed, true);
        else if (tool >= ToolExtrudeFaces && tool <= ToolShell) StartFaceOperation(pane, x, y, button, pressed, tool);
        else if (tool == ToolSlide || tool == ToolExtrudeEdges) StartFaceOperation(pane, x, y, button, pressed, tool);
        else if (tool == ToolTopoKnife) KnifeClick(pane, x, y, button, pressed);
        else if (tool == ToolCutFaces) StartCutFaces(pane, x, y, button, pressed);
        else if (tool == ToolAddEdge) StartAddEdge(pane, x, y, button, pressed);
        break;
    default: break;
    }
    return 1;
}

int32_t Edit3D::MouseMove(ViewPane* pane, int32_t x, int32_t y, int32_t held)
{
    const bool meshHover = FastSelect ? state.hoverMeshFast : state.hoverMeshNormal;
    const bool componentHover = FastSelect ? state.hoverComponentFast : state.hoverComponentNormal;
    if ((!meshHover && !componentHover) || widgetMode || !state.object || !pane)
        return EditKx::MouseMove(pane, x, y, held);
    // The same pixel picks the same thing.
    if (x == state.lastHoverX && y == state.lastHoverY) return 1;
    state.lastHoverX = x;
    state.lastHoverY = y;

    PickIdentity pick;
    const bool pathTool = mode == MODE_EDIT && (tool == ToolStraightPath || tool == ToolCurvedPath);
    if (componentHover) {
        ComRec* hit = state.object->PickComponent(pane, x, y, 0);
        // A path tool hovers over paths only while they are not selected.
        if (hit && (!pathTool || (hit->kind == SHAPE_PATH && !hit->IsSelected()))) pick.SetComponent(hit);
    }

    // Mesh elements: the hover runs the very pick the tool's click runs, with
    // the tool's hover mask, so what lights up is what a click then takes.
    // The knife and the path tools pick points and edges as their clicks do;
    // the knife hovers only where it may cut next.
    const bool knifeTool = mode == MODE_POINT_EDIT && tool == ToolTopoKnife;
    if (meshHover && pick.kind == PICK_NOTHING && mode == MODE_POINT_EDIT && !knifeTool) {
        // The pick brings the facing up to date itself while one face side
        // only takes part; once a step is enough.
        if (!FaceSideFilter()) UpdateFacingForPick(pane);
        PickMeshElement(pane, x, y, &pick);
    } else if (meshHover && pick.kind == PICK_NOTHING && (state.hoverElementMask & 3)) {
        PickMeshPointOrEdge(state.object, pane, x, y, nullptr, pick, state.hoverElementMask & 3);
        KnifeState& knife = state.knife;
        if (knifeTool && knife.active && pick.kind != PICK_NOTHING) {
            if (!knife.StillCuts(state.object)) knife.Reset();
            else if (!knife.CanCutTo(pane, pick, x, y, theKeyState.ctrl && !theKeyState.shift)) pick.SetNothing();
        }
    }

    TakeHover(pick);
    return 1;
}

void Edit3D::TakeHover(const PickIdentity& pick)
{
    bool changed = false;
    ComRec* before = hover->highlighted && hover->identity.kind == PICK_COMPONENT ? hover->identity.component : nullptr;
    // Whether only mesh elements drawn apart lose or take the highlight.
    bool onlyApart = DrawsHoverApart() && (!hover->highlighted || HoverMeshComponent(hover->identity));
    if (hover->highlighted && !hover->identity.Equals(pick)) {
        hover->identity.Unhighlight();
        hover->Clear();
        changed = true;
    }
    if (pick.kind != PICK_NOTHING && !hover->highlighted) {
        hover->identity = pick;
        hover->highlighted = true;
        hover->identity.Highlight();
        changed = true;
        onlyApart = onlyApart && HoverMeshComponent(pick);
    }
    ComRec* now = hover->highlighted && hover->identity.kind == PICK_COMPONENT ? hover->identity.component : nullptr;
    if (now && now != before) {
        SetStatusLeft("%s: %s", now->GetKindName(), now->GetName());
        SetStatusRight("%s", "");
        redrawStatus = true;
    }
    if (changed && onlyApart)
        redrawHighlight = true;
    else if (changed)
        redrawViews = true;
}

namespace {

// Applies the band's button to what lies inside the rectangle: the left
// button selects only that, the right adds it, the middle removes it. The
// status line names a single component.
void SelectInsideRectangle(Edit3D* editor, ViewPane* pane, const int32_t rect[4], int32_t button)
{
    Object* object = editor->state.object;
    if (!object) return;
    if (button == 1) {
        editor->redrawViews = true;
        object->DeselectAll();
    }
    std::unique_ptr<ComRec*[]> inside = object->PickComponentsInRect(pane, rect);
    std::string left;
    if (inside) {
        editor->redrawViews = true;
        int count = 0;
        for (ComRec** c = inside.get(); *c; c++, count++) {
            if (button == 2) (*c)->Deselect();
            else (*c)->Select();
        }
        if (count == 1) left = std::string(inside[0]->GetKindName()) + ": " + inside[0]->GetName();
    }
    editor->SetStatusLeft("%s", left.c_str());
    editor->SetStatusRight("%s", "");
    editor->redrawStatus = true;
}

} // namespace

int32_t Edit3D::ClickSelectComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    if (!down) return 0;
    PickIdentity pick;
    PickComponentIdentity(pane, x, y, pick);
    if (theKeyState.ctrl) return SweepSelectComponents(pane, x, y, button, pick);
    // On empty space the left button sweeps a band while it is held; one
    // already up again (a quick click) is only a click.
    if (pick.kind == PICK_NOTHING && button == 1 && pane && plat::GetAsyncKeyState(plat::VK_LBUTTON) < 0) {
        int32_t rect[4] = {x, y, x, y};
        if (!pane->TrackSelectRectangle(x, y, button, rect)) {
            redrawViews = true;
            return 1;
        }
        if ((rect[2] - rect[0]) + (rect[3] - rect[1]) >= kClickSpan) {
            ClearHighlight();
            SelectInsideRectangle(this, pane, rect, button);
            return 1;
        }
    }
    redrawViews = SelectPickedItemWithStatus(button, pick, 0) || redrawViews;
    return 1;
}

int32_t Edit3D::DragSelectComponentsRect(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    if (!down) return 0;
    int32_t rect[4] = {x, y, x, y};
    if (!pane || !pane->TrackSelectRectangle(x, y, button, rect)) {
        redrawViews = true;
        return 1;
    }
    SelectInsideRectangle(this, pane, rect, button);
    return 1;
}

int32_t Edit3D::StartTransformTool(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    if (mode == MODE_AXIS) {
        if (tool == ToolMove) return StartMovePivot(pane, x, y, button, down);
        if (tool == ToolRotate) return StartRotatePivot(pane, x, y, button, down);
        return 0;
    }
    switch (tool) {
    case ToolMove: return StartMoveComponents(pane, x, y, button, down);
    case ToolRotate: return StartRotateComponents(pane, x, y, button, down);
    case ToolNonUniformScale: return StartScaleComponents(pane, x, y, button, down, false);
    case ToolScale: return StartScaleComponents(pane, x, y, button, down, true);
    default: return 0;
    }
}
