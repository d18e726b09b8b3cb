/*
 * Fills, compares and acts on a record that names one pickable thing. Setters reset the whole
 * record before writing, so pointers the new kind does not use are null, and the other methods
 * switch on kind to pick the pointer and the meaning of index. Selection and highlight state live
 * in the named objects, not here, so each query reads them afresh. SetHighlight and
 * GetHighlightedElements both pair an element of a mirrored mesh with its twin, so a change to
 * that pairing concerns both.
 */
#include "edit/base/PickIdentity.h"

#include "mesh/MeshDraw.h"

#include <cstdlib>

#include "anim/curves/Bezier.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/IKChain.h"
#include "anim/curves/Knots.h"
#include "anim/scene/Element.h"
#include "draw/Widget.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"

PickIdentity PickIdentity::SetNothing()
{
    *this = PickIdentity{};
    return *this;
}

PickIdentity PickIdentity::SetMeshElement(int32_t k, SimpleSolid* m, int32_t i)
{
    *this = PickIdentity{};
    mesh = m, kind = k, index = i;
    return *this;
}

PickIdentity PickIdentity::SetSplineElement(int32_t k, Bezier* s, ComRec* c, int32_t i)
{
    *this = PickIdentity{};
    spline = s, component = c, kind = k, index = i;
    return *this;
}

PickIdentity PickIdentity::SetComponent(ComRec* c)
{
    *this = PickIdentity{};
    // The reset leaves index and extra at 0, so two records of the same component compare equal.
    component = c, kind = PICK_COMPONENT;
    return *this;
}

PickIdentity PickIdentity::MakeBone(int32_t k, Bone* b, int32_t i)
{
    *this = PickIdentity{};
    bone = b, kind = k, index = i;
    return *this;
}

PickIdentity PickIdentity::MakeElement(int32_t k, Element* e, int32_t part)
{
    *this = PickIdentity{};
    element = e, kind = k, index = part;
    return *this;
}

PickIdentity PickIdentity::SetWidgetPart(Widget* w, int32_t part, int32_t segment)
{
    *this = PickIdentity{};
    widget = w, kind = PICK_WIDGET_PART, index = part, extra = segment;
    return *this;
}

PickIdentity PickIdentity::Assign(const PickIdentity& other)
{
    *this = other;
    return *this;
}

bool PickIdentity::Equals(const PickIdentity& o) const
{
    // Since extra counts, part 2 with segment 5 and part 2 with segment 6 of one widget are
    // different items.
    if (kind != o.kind || index != o.index || extra != o.extra) return false;
    switch (kind) {
    case PICK_COMPONENT: return component == o.component;
    case PICK_KNOT:
    case PICK_SEGMENT: return spline == o.spline && component == o.component;
    case PICK_BONE:
    case PICK_TRACKBALL_PART:
    case PICK_BONE_HANDLE: return bone == o.bone;
    // An element part keeps its element in `element`: comparing meshes would
    // make the parts of any two elements equal.
    case PICK_ELEMENT:
    case PICK_ELEMENT_PART: return element == o.element;
    case PICK_WIDGET_PART: return widget == o.widget;
    // Serves the mesh kinds and also PICK_NOTHING: two cleared records both hold a null mesh and
    // are equal.
    default: return mesh == o.mesh;
    }
}

// ---- Selection and highlight by kind ----
// Scene elements are not pickable items yet: their kinds report no selection
// and change nothing. A segment is named by the knot it starts at. A bone and
// a part of its track ball select the bone; a bone handle (an IK handle of
// the chain ending at the bone) selects the chain.

void* PickIdentity::GetItem() const
{
    switch (kind) {
    case PICK_COMPONENT: return component;
    case PICK_BONE:
    case PICK_TRACKBALL_PART:
    // Three kinds answer the bone itself, so a caller must look at kind before casting the
    // pointer, and cannot tell the part from it.
    case PICK_BONE_HANDLE: return bone;
    case PICK_ELEMENT:
    case PICK_ELEMENT_PART: return element;
    default: return nullptr;
    }
}

bool PickIdentity::IsSelected() const
{
    switch (kind) {
    case PICK_POINT: return mesh && mesh->IsPointSelected(index);
    case PICK_EDGE: return mesh && mesh->IsEdgeSelected(index);
    case PICK_FACE: return mesh && mesh->IsFaceSelected(index);
    case PICK_KNOT:
        // A knot number for which GetKnot answers null counts as not selected, as a null spline
        // does.
        if (const PKnot* knot = spline ? spline->GetKnot(index) : nullptr) return knot->selected;
        return false;
    case PICK_SEGMENT:
        if (const PKnot* knot = spline ? spline->GetKnot(index) : nullptr) return knot->segmentSelected;
        return false;
    case PICK_COMPONENT: return component && component->selected;
    case PICK_BONE:
    case PICK_TRACKBALL_PART: return bone && bone->selected;
    case PICK_BONE_HANDLE: return bone && bone->ikChain && bone->ikChain->selected;
    case PICK_ELEMENT:
    case PICK_ELEMENT_PART: return element && element->selected;
    default: return false;
    }
}

bool PickIdentity::Select(bool deselect)
{
    switch (kind) {
    case PICK_POINT:
        if (!mesh) return false;
        // The mesh calls answer a number; only a result above 0 is reported as a change.
        return (deselect ? mesh->DeselectPoint(index) : mesh->SelectPoint(index)) > 0;
    case PICK_EDGE:
        if (!mesh) return false;
        return (deselect ? mesh->DeselectEdge(index) : mesh->SelectEdge(index, true)) > 0;
    case PICK_FACE:
        if (!mesh) return false;
        return (deselect ? mesh->DeselectFace(index) : mesh->SelectFace(index)) > 0;
    case PICK_KNOT: {
        PKnot* knot = spline ? spline->GetKnot(index) : nullptr;
        if (!knot) return false;
        // Selecting goes through the spline, while deselecting clears the knot's own flag here and
        // answers whether it had been set.
        if (!deselect) return spline->SelectKnot(index);
        const bool was = knot->selected;
        knot->selected = false;
        return was;
    }
    case PICK_SEGMENT:
        if (!spline) return false;
        return deselect ? spline->DeselectSegment(index) : spline->SelectSegment(index);
    case PICK_COMPONENT:
        if (!component) return false;
        return deselect ? component->Deselect() : component->Select();
    case PICK_BONE:
    case PICK_TRACKBALL_PART:
        return bone && bone->SetSelected(!deselect, false, false) > 0;
    case PICK_BONE_HANDLE: {
        IKChain* chain = bone ? bone->ikChain : nullptr;
        // Both sides are the wanted state: selecting (deselect false) a chain already selected
        // compares true with true and reports no change.
        if (!chain || chain->selected == !deselect) return false;
        chain->selected = !deselect;
        return true;
    }
    // An element goes alone, its channels with it; its children stay.
    case PICK_ELEMENT:
    case PICK_ELEMENT_PART: return element && element->SetSelectedTree(!deselect, false, true) > 0;
    default: return false;
    }
}

bool PickIdentity::GetHighlightedElements(MeshElementList& out) const
{
    // Emptied before any test, so a caller that reuses its list never sees old elements after a
    // false result.
    out = MeshElementList{};
    // The range test relies on point, edge and face having consecutive values, 1 to 3.
    if (!mesh || kind < PICK_POINT || kind > PICK_FACE) return false;
    // The twin of a mirrored mesh lights up with it, as SetHighlight does.
    auto withTwin = [&](std::vector<int32_t>& list, int32_t element, int32_t twin, int32_t none) {
        // The argument none is the value that means "no twin": -1 for points and faces, 0 for
        // edges. An element that is its own twin is listed once.
        list.push_back(element);
        if (mesh->mirrored && twin != none && twin != element) list.push_back(twin);
    };
    if (kind == PICK_POINT) {
        withTwin(out.points, index, mesh->mirrored ? mesh->GetMirrorPoint(index) : -1, -1);
    } else if (kind == PICK_EDGE) {
        // An edge number names the edge either way round.
        auto edgeOf = [&](int32_t e) { return std::abs(e) < mesh->edgeCount ? std::abs(e) : 0; };
        // With an edgeCount of 10, -7 becomes 7, while 12 becomes 0, which stands for no edge and
        // ends the call with an empty list.
        const int32_t edge = edgeOf(index);
        if (edge == 0) return false;
        // The twin's sign is dropped too, so a twin given as -7 for edge 7 is recognised as the
        // same edge and not added again.
        withTwin(out.edges, edge, mesh->mirrored ? edgeOf(mesh->GetMirrorEdge(index)) : 0, 0);
        // Points are not checked for repeats: when an edge and its twin share an end point, that
        // point is listed twice.
        for (int32_t e : out.edges)
            for (int32_t p : {mesh->edges[e].p, mesh->edges[e].q}) out.points.push_back(p);
    } else {
        withTwin(out.faces, index, mesh->mirrored ? mesh->GetMirrorFace(index) : -1, -1);
    }
    return !out.Empty();
}

bool PickIdentity::SetHighlight(bool on)
{
    bool changed = false;
    switch (kind) {
    case PICK_POINT:
        if (mesh) changed = mesh->SetPointHighlight(index, on);
        break;
    case PICK_EDGE:
        if (mesh) changed = mesh->SetEdgeHighlight(index, on);
        break;
    case PICK_FACE:
        if (mesh) changed = mesh->SetFaceHighlight(index, on);
        break;
    case PICK_KNOT:
        if (PKnot* knot = spline ? spline->GetKnot(index) : nullptr) {
            // Compared before the write, because afterwards the old state is lost and the change
            // could not be reported.
            changed = knot->highlighted != on;
            knot->highlighted = on;
        }
        break;
    case PICK_SEGMENT:
        if (PKnot* knot = spline ? spline->GetKnot(index) : nullptr) {
            changed = knot->segmentHighlighted != on;
            knot->segmentHighlighted = on;
        }
        break;
    case PICK_COMPONENT:
        if (component) changed = component->SetDisplayFlag(on ? 1 : 0);
        break;
    case PICK_BONE:
        if (bone) changed = bone->SetHighlighted(on);
        break;
    case PICK_TRACKBALL_PART:
        if (bone) changed = bone->SetTrackBallPartFlag(index, on);
        break;
    case PICK_BONE_HANDLE:
        if (bone) changed = bone->SetIKHandleHighlight(index, on);
        break;
    case PICK_WIDGET_PART:
        // SetPartFlag runs only when the flag differs, and its own answer then decides whether a
        // change is reported.
        if (widget) changed = widget->GetPartFlag(index) != on && widget->SetPartFlag(index, on);
        break;
    case PICK_ELEMENT:
        if (element) {
            changed = element->highlighted != on;
            element->highlighted = on;
        }
        break;
    // A part of an element's control (a camera's axis handle).
    case PICK_ELEMENT_PART:
        if (element) changed = element->SetOption(index, on);
        break;
    default: break;
    }
    // The twin of a mirrored mesh lights up with it.
    if (mesh && mesh->mirrored && kind >= PICK_POINT && kind <= PICK_FACE) {
        if (kind == PICK_POINT) {
            const int twin = mesh->GetMirrorPoint(index);
            // The call must stay to the left of ||. With changed first, a change to the element
            // itself would short-circuit the expression and leave the twin's highlight as it was.
            if (twin >= 0 && twin != index) changed = mesh->SetPointHighlight(twin, on) || changed;
        } else if (kind == PICK_EDGE) {
            const int twin = mesh->GetMirrorEdge(index);
            // Edge numbers may be negative, so only 0 means no twin here, where points and faces
            // test for >= 0.
            if (twin != 0 && twin != index) changed = mesh->SetEdgeHighlight(twin, on) || changed;
        } else {
            const int twin = mesh->GetMirrorFace(index);
            if (twin >= 0 && twin != index) changed = mesh->SetFaceHighlight(twin, on) || changed;
        }
    }
    return changed;
}
