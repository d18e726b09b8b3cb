// The object's selection queries and the operations it hands to each of its
// top-level components.
#include "model/Object.h"

#include "draw/ViewProjection.h"
#include "model/ComRec.h"

namespace {

// f's results over the top-level list, in list order.
template <class F>
int SumTopLevel(ComRec* first, F&& f)
{
    int sum = 0;
    for (ComRec* c = first; c;) {
        ComRec* following = c->NextComponent();  // taken first: f may unlink c
        sum += f(c);
        c = following;
    }
    return sum;
}

// Unlike SumTopLevel, this walk reads the next link after f has run, so f must leave c in the
// list. The first non-null answer ends the walk and later components are not asked.
template <class F>
ComRec* FirstAnswer(ComRec* first, F&& f)
{
    for (ComRec* c = first; c; c = c->NextComponent())
        if (ComRec* found = f(c)) return found;
    return nullptr;
}

// The pane's band becomes the rectangle for the call and is put back after.
class BandScope {
public:
    // A null rectangle leaves the member pane null, so neither the constructor nor the destructor
    // touches the band, and the operation works with whatever band the pane already holds. Inside
    // the body the plain name is the parameter, which can still be set in that case; the test
    // therefore goes through this->pane.
    BandScope(ViewProjection* pane, const int32_t* rect) : pane(rect ? pane : nullptr)
    {
        if (!this->pane) return;
        for (int i = 0; i < 4; i++) {
            saved[i] = pane->rubberBand[i];
            pane->rubberBand[i] = rect[i];
        }
    }
    // Runs on each way out of the enclosing scope, so an early return cannot leave the borrowed
    // rectangle in the pane.
    ~BandScope()
    {
        if (pane)
            for (int i = 0; i < 4; i++) pane->rubberBand[i] = saved[i];
    }
    // A copy would restore the band a second time from its own destructor, so copying is ruled
    // out.
    BandScope(const BandScope&) = delete;
    BandScope& operator=(const BandScope&) = delete;

private:
    ViewProjection* pane;
    int32_t saved[4] = {};
};

using RectSelection = int (ComRec::*)(ViewProjection* view, const Float4x4& matrix, bool select, Object* object);

} // namespace

// The component takes the mode before the flag, the reverse of this method's own parameter order.
// Both convert to each other silently, so a swap would compile.
int Object::CountSelected(int32_t kind, bool includeUnselected, int mode)
{
    return SumTopLevel(FirstComponent(), [&](ComRec* c) { return c->IsSelectableOfKind(kind, mode, includeUnselected); });
}

// The same query as CountSelected with kind 0, mode ELEMENT_FACES and unselected components left
// out.
int Object::CountWithSelectedFaces()
{
    return SumTopLevel(FirstComponent(), [](ComRec* c) { return c->IsSelectableOfKind(0, ELEMENT_FACES, false); });
}

// List order decides between several selected components. The pointer is the one the component
// answered with, which need not be the top-level entry itself.
ComRec* Object::FirstSelected()
{
    return FirstAnswer(FirstComponent(), [](ComRec* c) { return c->GetIfSelectedOfKind(0); });
}

// A null mesh is answered here, so it does not reach the components as a search key.
ComRec* Object::FindComponentByMesh(const SimpleSolid* mesh)
{
    if (!mesh) return nullptr;
    return FirstAnswer(FirstComponent(), [&](ComRec* c) { return c->FindByMesh(mesh); });
}

int Object::CountSelectedPoints()
{
    return SumTopLevel(FirstComponent(), [](ComRec* c) { return c->CountSelectedPoints(); });
}

int Object::RecomputeNormals()
{
    return SumTopLevel(FirstComponent(), [](ComRec* c) { return c->RecomputeNormals(false); });
}

// Counts components, not normals: the result of RecomputeNormals is dropped and each component
// with a selected point adds 1. Three components with 0, 5 and 2 selected points give 2.
int Object::RecomputeEditedNormals()
{
    return SumTopLevel(FirstComponent(), [](ComRec* c) {
        if (c->CountSelectedPoints() == 0) return 0;
        c->RecomputeNormals(true);
        return 1;
    });
}

// The active undo list is looked up once before the walk, so the components all record into the
// same list. The scaling, rotating, aligning, flipping and deleting methods below do likewise.
int Object::MoveSelected(const Point3& offset, Point3* newPosition, PointTransform* snapper)
{
    UndoList* undo = GetActiveUndoList();
    return SumTopLevel(FirstComponent(), [&](ComRec* c) { return c->MoveSelected(offset, undo, newPosition, snapper); });
}

int Object::ScaleSelectedComponents(const Float4x4& scale)
{
    UndoList* undo = GetActiveUndoList();
    return SumTopLevel(FirstComponent(), [&](ComRec* c) { return c->ScaleSelected(scale, undo); });
}

int Object::RotateSelectedComponents(const Quaternion& rotation, Quaternion* newOrientation)
{
    UndoList* undo = GetActiveUndoList();
    return SumTopLevel(FirstComponent(),
                       [&](ComRec* c) { return c->RotateIfSelected(rotation, undo, newOrientation); });
}

// The head of the list goes to the helper in one call, so walking the components is the helper's
// task here and not SumTopLevel's.
void Object::TransformSelectedPoints(const Float4x4& matrix, PointTransform* snapper)
{
    TransformPointsComRecList(FirstComponent(), matrix, false, snapper, GetActiveUndoList());
}

int Object::MergeSelectedPoints(float distance)
{
    return MergePointsComRecList(FirstComponent(), distance, GetActiveUndoList());
}

int Object::MoveSelectedPointsBy(const Point3& offset)
{
    return MovePointsComRecList(FirstComponent(), offset.x, offset.y, offset.z, GetActiveUndoList());
}

int Object::PlaceSelected(int mode)
{
    UndoList* undo = GetActiveUndoList();
    return SumTopLevel(FirstComponent(), [&](ComRec* c) { return c->Align(mode, undo); });
}

// The target is a default-constructed Quaternion, and choosing the selected components is left to
// SetBaseOrientationOfSelected.
int Object::ResetSelectedOrientation()
{
    return ComRec::SetBaseOrientationOfSelected(FirstComponent(), Quaternion{}, GetActiveUndoList());
}

int Object::FlipNormals(bool selectedFacesOnly)
{
    UndoList* undo = GetActiveUndoList();
    return SumTopLevel(FirstComponent(), [&](ComRec* c) { return c->FlipNormals(undo, selectedFacesOnly); });
}

int Object::FixNormals()
{
    UndoList* undo = GetActiveUndoList();
    return SumTopLevel(FirstComponent(), [&](ComRec* c) { return c->FixNormals(undo); });
}

int Object::BuildSilhouettes(ShapeDrawList* list, const Float4x4& matrix, const Point3& light,
                             const LightParameters* lightRecord)
{
    return SumTopLevel(FirstComponent(),
                       [&](ComRec* c) { return c->BuildSilhouette(list, matrix, light, lightRecord); });
}

int Object::DeselectAllPoints()
{
    return SumTopLevel(FirstComponent(), [](ComRec* c) { return c->DeselectAllPoints(); });
}

int Object::DeselectAllEdges()
{
    return SumTopLevel(FirstComponent(), [](ComRec* c) { return c->DeselectAllEdges(); });
}

int Object::DeselectAllFaces()
{
    return SumTopLevel(FirstComponent(), [](ComRec* c) { return c->DeselectAllFaces(); });
}

namespace {

// Shared body of the three rectangle selections; the member pointer names the component operation
// to run. Without a pane nothing is selected and the result is 0. Components that are not editable
// add 0 and are not called.
int SelectInRect(Object* object, RectSelection operation, ViewProjection* pane, const int32_t* rect, bool select)
{
    if (!pane) return 0;
    // Declared before the walk so that the replaced band lasts for the components' calls and is
    // put back once the sum has been worked out.
    BandScope band(pane, rect);
    return SumTopLevel(object->FirstComponent(), [&](ComRec* c) {
        if (!c->IsEditable()) return 0;
        // A copy taken anew for each component, so the operation gets a matrix that does not alias
        // the pane it is also given.
        const Float4x4 matrix = pane->modelView;
        return (c->*operation)(pane, matrix, select, object);
    });
}

} // namespace

// The rectangle may be null, in which case the pane's current band is used; the same holds for
// edges and faces.
int Object::SelectPointsInRect(ViewProjection* pane, const int32_t* rect, bool select)
{
    return SelectInRect(this, &ComRec::SelectPointsInRect, pane, rect, select);
}

int Object::SelectEdgesInRect(ViewProjection* pane, const int32_t* rect, bool select)
{
    return SelectInRect(this, &ComRec::SelectEdgesInRect, pane, rect, select);
}

int Object::SelectFacesInRect(ViewProjection* pane, const int32_t* rect, bool select)
{
    return SelectInRect(this, &ComRec::SelectFacesInRect, pane, rect, select);
}

int Object::DeleteSelectedMeshElements(int command)
{
    UndoList* undo = GetActiveUndoList();
    return SumTopLevel(FirstComponent(), [&](ComRec* c) { return c->DeleteSelected(command, undo); });
}

int Object::SelectAllMeshElements(int command)
{
    return SumTopLevel(FirstComponent(), [&](ComRec* c) { return c->SelectAll(command); });
}

void Object::TransformMeshesForView(ViewProjection* pane)
{
    if (!pane) return;
    // Faces run clockwise seen from the side they face, while the facing
    // pass takes a positive turn in its y-up coordinates as back-facing:
    // mirrored in y, the faces that look at the eye come out front-facing.
    Float4x4 mirror;
    // Only the y entry of the default matrix changes, so a projected y of 0.5 becomes -0.5 while x
    // and z stay as they are.
    mirror.At(1, 1) = -1.0f;
    // The mirror is the last factor, so it acts on the projected coordinates and not on the
    // model's own.
    const Float4x4 matrix = Float4x4::Multiply(Float4x4::Multiply(pane->modelView, pane->projection), mirror);
    // SumTopLevel serves only as the list walk here; its sum is dropped.
    SumTopLevel(FirstComponent(), [&](ComRec* c) { return c->ComputeFacing(matrix, pane->perspective); });
}
