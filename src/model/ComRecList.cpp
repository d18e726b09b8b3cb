// Operations over a sibling list of components: how the object and the
// editors reach every component of a level, and those marked recursive every
// component below it too.
#include "model/ComRec.h"

#include "model/GroupCom.h"

#include <algorithm>

namespace {

// The rotation of q, its inverse, and R(q) M R(q) inverse: M carried into the
// frame that q turns.
Float4x4 CarriedInto(const Quaternion& q, const Float4x4& m)
{
    Float4x4 r, inverse;
    RotationMatrixOf(q, r);
    RotationMatrixOf(q.Inverse(), inverse);
    // The first factor acts first, as in GetComRecListBoundingBox(): a point is turned by r,
    // transformed by m and turned back. Only the rotation of the frame enters, not its origin.
    return Float4x4::Multiply(Float4x4::Multiply(r, m), inverse);
}

template <class F>
int SumList(ComRec* list, F&& f)
{
    int sum = 0;
    for (ComRec* c = list; c;) {
        // The successor is read before f runs, so f may unlink or delete c itself, but it must
        // leave the successor in place.
        ComRec* following = c->NextComponent();
        sum += f(c);
        c = following;
    }
    return sum;
}

// The same over the whole tree below the list, each component before its children.
template <class F>
int SumTree(ComRec* list, F&& f)
{
    // f must leave c alive here, because its children are read in the same expression. An empty
    // child list adds 0 and ends the recursion.
    return SumList(list, [&](ComRec* c) { return f(c) + SumTree(c->GetChildComponents(), f); });
}

// f's result; a component whose result is not 0 is flagged for rebuilding.
template <class F>
int SumFlaggingChanged(ComRec* list, F&& f)
{
    return SumList(list, [&](ComRec* c) {
        const int result = f(c);
        // Any result other than 0 counts as a change, a negative one too.
        if (result) c->rebuild = 1;
        return result;
    });
}

} // namespace

// Reaches group members at any depth; the result is the sum of what the calls return, so it is a
// count only if the operation returns counts.
int ForEachComRec(ComRec* list, ComRec::MemberOperation operation)
{
    return SumTree(list, [&](ComRec* c) { return c->CallMethod(operation); });
}

int ForEachComRecArgs(ComRec* list, ComRec::MemberOperation2 operation, void* a, void* b)
{
    return SumTree(list, [&](ComRec* c) { return c->CallMethod2(operation, a, b); });
}

int ForEachComRecMeshOperation(ComRec* list, SSMeshOperation operation, intptr_t a, intptr_t b, intptr_t c)
{
    return SumTree(list, [&](ComRec* x) { return x->ApplyMeshOperation(operation, a, b, c); });
}

int ForEachComRecMeshOperationIfEditable(ComRec* list, SSMeshOperation operation, intptr_t a, intptr_t b,
                                         intptr_t c)
{
    // The walk itself does not test for editable components; each component decides for itself and
    // adds its own result.
    return SumTree(list, [&](ComRec* x) { return x->ApplyMeshOperationIfEditable(operation, a, b, c); });
}

int ForEachComRecRemoveWeights(ComRec* list, Bone* bone)
{
    return SumTree(list, [&](ComRec* c) { return c->RemoveWeightsOf(bone); });
}

int SelectComRecList(ComRec* list)
{
    // A group counts itself and each member that changed.
    return SumList(list, [](ComRec* c) {
        // The list is walked without descending, since a group's own count already covers its
        // members and a tree walk would count them again. The cast relies on kind being
        // SHAPE_GROUP for GroupCom objects only.
        return c->kind == SHAPE_GROUP ? static_cast<GroupCom*>(c)->SelectCounting() : (c->Select() ? 1 : 0);
    });
}

int TranslateComRecList(ComRec* list, const Point3& vector)
{
    // Moves each component of this level, selected or not, so the result is the length of the
    // list.
    return SumList(list, [&](ComRec* c) {
        c->Translate(vector);
        return 1;
    });
}

int TransformShapeComRecList(ComRec* list, const Float4x4& matrix, float xScale, float yScale, int flag,
                             UndoList* undo)
{
    return SumList(list, [&](ComRec* c) { return c->TransformShape(matrix, xScale, yScale, flag, undo); });
}

int TransformPointsComRecList(ComRec* list, const Float4x4& matrix, bool allPoints, PointTransform* hook,
                              UndoList* undo)
{
    return SumList(list, [&](ComRec* c) {
        // The points are held in the component's own frame, so the matrix is converted for each
        // component by its base orientation. TransformShapeComRecList() passes the matrix on as it
        // is.
        return c->TransformPoints(CarriedInto(c->base.orientation, matrix), allPoints, hook, undo);
    });
}

int SetMaterialOfSelectedComRecs(ComRec* list, Material* material, UndoList* undo)
{
    return SumList(list, [&](ComRec* c) {
        // The result counts the selected components, whether or not the material differed from the
        // one they had.
        if (!c->selected) return 0;
        c->SetMaterial(material, undo, false);
        return 1;
    });
}

int CollectSelectedComRecs(ComRec* list, ComRec** array, int32_t kind, int mode, bool includeUnselected)
{
    int count = 0;
    // One count runs through the whole list, so what is returned is the total over its components
    // and not that of the last one.
    for (ComRec* c = list; c; c = c->NextComponent()) c->CollectSelected(array, &count, kind, mode, includeUnselected);
    return count;
}

int SetSelectedFacesMaterialComRecList(ComRec* list, Material* material, UndoList* undo)
{
    return SumFlaggingChanged(list, [&](ComRec* c) { return c->SetSelectedFacesMaterial(material, undo); });
}

int MergePointsComRecList(ComRec* list, float distance, UndoList* undo)
{
    return SumFlaggingChanged(list, [&](ComRec* c) { return c->MergePoints(distance, undo); });
}

int MovePointsComRecList(ComRec* list, float dx, float dy, float dz, UndoList* undo)
{
    return SumFlaggingChanged(list, [&](ComRec* c) { return c->MovePoints(dx, dy, dz, undo); });
}

int SetEdgePropertiesComRecList(ComRec* list, int value, bool allEdges)
{
    return SumFlaggingChanged(list, [&](ComRec* c) { return c->SetEdgeProperties(value, allEdges); });
}

int GetEdgePropertiesComRecList(ComRec* list, int* value, bool allEdges)
{
    int total = 0;
    bool found = false, differ = false;
    int common = 0;
    for (ComRec* c = list; c; c = c->NextComponent()) {
        int v = 0;
        const int count = c->GetEdgeProperties(&v, allEdges);
        // Components that report no edges take no part, so their v cannot make the values look
        // mixed.
        if (count <= 0) continue;
        total += count;
        if (!found) {
            common = v;
            found = true;
        } else if (v != common) {
            differ = true;
        }
    }
    // Values 2, 2 and 3 give 0, and so does a list without edges; the returned total, 0 only when
    // no component reported edges, tells the two apart. A common value of 0 reads the same as a
    // mixed one.
    if (value) *value = differ ? 0 : common;
    return total;
}

int FlipNormalsComRecList(ComRec* list, UndoList* undo, bool selectedFacesOnly)
{
    // Unlike the point and edge edits above, this sets no rebuild flag on the components.
    return SumList(list, [&](ComRec* c) { return c->FlipNormals(undo, selectedFacesOnly); });
}

int FixNormalsComRecList(ComRec* list, UndoList* undo)
{
    return SumList(list, [&](ComRec* c) { return c->FixNormals(undo); });
}

ComRec* CloneComRecList(ComRec* list, bool selectedOnly)
{
    ComRec* first = nullptr;
    ComRec* last = nullptr;
    for (ComRec* c = list; c; c = c->NextComponent()) {
        if (selectedOnly && !c->IsSelectedAndEditable()) continue;
        ComRec* copy = c->Clone();
        if (!copy) continue;
        // Cuts any link the copy may carry, so the new chain holds copies only and its last one
        // ends it. The order of the list is kept; null comes back when nothing was copied.
        copy->next = nullptr;
        if (last)
            last->next = copy;
        else
            first = copy;
        last = copy;
    }
    return first;
}

int GetComRecListBoundingBox(ComRec* list, float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                             bool selectedElementsOnly)
{
    // The box is written only once a component has bounds, so on a result of 0 the caller must not
    // read it.
    int count = 0;
    for (ComRec* c = list; c; c = c->NextComponent()) {
        // Scale in the component's own frame, then its base transform, then the matrix.
        Float4x4 m;
        c->GetBaseTransform(m);
        const float scale = c->GetScale();
        if (scale != 1.0f) {
            Float4x4 s;
            s.m[0] = s.m[5] = s.m[10] = scale;
            // Scaling has to be the first factor: the other way round it would scale the base
            // origin too and shift the component.
            m = Float4x4::Multiply(s, m);
        }
        if (matrix) m = Float4x4::Multiply(m, *matrix);
        float part[6];
        if (c->GetBoundsUnderMatrix(part, &m, skipHidden, onlySelected, selectedElementsOnly) <= 0) continue;
        for (int k = 0; k < 3; k++) {
            // The first box found seeds the result, so its old content never counts. Boxes with x
            // from 1 to 4 and from -2 to 3 join to -2 to 4.
            if (count == 0 || part[k] < box[k]) box[k] = part[k];
            if (count == 0 || part[3 + k] > box[3 + k]) box[3 + k] = part[3 + k];
        }
        count++;
    }
    return count;
}
