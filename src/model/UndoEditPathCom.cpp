/*
 * Keeps two cloned paths and copies the splines of one back into the component, after the common
 * state has been restored. The editor must call Finish once the change is made, because the
 * inherited CaptureAfter takes only the common state and would leave pathAfter as it was at
 * construction. Changed then tells whether the edit altered anything.
 */
#include "model/UndoEditPathCom.h"

#include "anim/curves/Bezier.h"
#include "model/UndoEditPrimitives.h"
#include "model/PathCom.h"

UndoEditPathCom::UndoEditPathCom(PathCom* path)
    : UndoEditComRec(path), pathBefore(path->Clone()), pathAfter(path->Clone())
{
    size = 156;
}

UndoEditPathCom::~UndoEditPathCom() = default;

int32_t UndoEditPathCom::Undo(Project* project)
{
    UndoEditComRec::Undo(project);
    if (pathBefore) static_cast<PathCom*>(component)->CopySplines(*pathBefore);
    return 1;
}

int32_t UndoEditPathCom::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    if (pathAfter) static_cast<PathCom*>(component)->CopySplines(*pathAfter);
    return 1;
}

void UndoEditPathCom::Finish(PathCom* path)
{
    UndoEditComRec::CaptureAfter(path);
    pathAfter.reset(path->Clone());
}

bool UndoEditPathCom::Changed() const
{
    if (CommonStateChanged(*this)) return true;
    // A missing clone cannot be compared, so it counts as a change.
    if (!pathBefore || !pathAfter) return true;
    return !SameSplines(*pathBefore, *pathAfter);
}

namespace {

// Exact comparison without tolerance, so the smallest move counts as a change.
bool SamePoint(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

bool SameSplines(const PathCom& a, const PathCom& b)
{
    // Equal counts are checked before the loops, so indexing b by a's range stays in bounds. Order
    // matters too: the same splines in another sequence compare as different.
    if (a.splineCount != b.splineCount || a.Extendable != b.Extendable) return false;
    for (int32_t s = 0; s < a.splineCount; s++) {
        const Bezier& x = *a.splines[size_t(s)];
        const Bezier& y = *b.splines[size_t(s)];
        if (x.knotCount != y.knotCount || x.closed != y.closed || x.startFrame != y.startFrame) return false;
        for (int32_t k = 0; k < x.knotCount; k++) {
            const PKnot& p = x.knots[size_t(k)];
            const PKnot& q = y.knots[size_t(k)];
            if (!SamePoint(p.value, q.value) || !SamePoint(p.outTangent, q.outTangent) ||
                !SamePoint(p.inTangent, q.inTangent) || p.mode != q.mode ||
                p.userSegmentLength != q.userSegmentLength || p.segmentLength != q.segmentLength)
                return false;
        }
    }
    return true;
}
