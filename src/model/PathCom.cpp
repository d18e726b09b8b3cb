/*
 * Keeps a path as a list of Bezier splines and carries out selection, drawing, picking,
 * transforming, joining and conversion to a polyline mesh by looping over those splines and their
 * knots. The list and splineCount are separate state read by different methods, so whatever adds
 * or removes splines must update both. Edits that move knot values directly follow up with
 * Recompute on the spline concerned. Undoable edits share one order: build the record from the
 * untouched path, change it, call Finish, then hand the record to AppendIfChanged.
 */
#include "model/PathCom.h"

#include "anim/curves/Bezier.h"
#include "model/ComponentDialogs.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "model/UndoEditPathCom.h"
#include "model/UndoEditPrimitives.h"
#include "mesh/SimpleSolid.h"
#include "draw/ViewProjection.h"
#include "draw/ComponentDrawContext.h"
#include "model/ComponentDrawOptions.h"
#include "model/EditableScreen.h"
#include "foundation/LayerTable.h"
#include "model/MeshCom.h"

#include <algorithm>

namespace {

// Gives a new path its starting spline. The spatial flag is set here, as it is on splines the path
// copies from a caller or appends.
std::unique_ptr<Bezier> NewEmptySpline()
{
    auto spline = std::make_unique<Bezier>();
    spline->spatial = true;
    return spline;
}

// B · T(O): the base rotation, then the base origin.
void BaseMatrix(const Placement& base, Float4x4& out) { base.ToMatrix(out); }

} // namespace

PathCom::PathCom()
{
    kind = SHAPE_PATH;
    splines.push_back(NewEmptySpline());
    splineCount = 1;
}

// Delegates first so that kind is set and one empty spline exists; a null source or n below 1
// returns with that state intact. The first n entries of source are dereferenced, so none of them
// may be null.
PathCom::PathCom(Bezier* const* source, int32_t n) : PathCom()
{
    if (n < 1 || !source) return;
    // Drops the empty spline from the delegated constructor, otherwise n copies would give n + 1
    // splines.
    splines.clear();
    for (int32_t s = 0; s < n; s++) {
        auto copy = std::make_unique<Bezier>(*source[s]);
        copy->spatial = true;
        splines.push_back(std::move(copy));
    }
    splineCount = n;
}

// Defined here rather than in the header because the header only forward-declares Bezier, and
// unique_ptr needs the complete type to delete it.
PathCom::~PathCom() { FreeSplines(); }

// The result is a raw allocation that the caller must own. Its splines are separate Bezier copies,
// so editing the clone leaves this path's list alone.
PathCom* PathCom::Clone()
{
    auto* copy = new PathCom();
    CopyCommon(copy);
    // The new path was constructed with one empty spline, which must go before the real ones are
    // copied in.
    copy->splines.clear();
    for (int32_t s = 0; s < splineCount; s++) copy->splines.push_back(std::make_unique<Bezier>(*splines[size_t(s)]));
    copy->splineCount = splineCount;
    copy->Extendable = Extendable;
    return copy;
}

// Clears the path's own flag and the knot selection of each spline, and returns true if either
// held anything. The loop finishes before the result is formed, so a path that was itself selected
// still gets its knots cleared.
bool PathCom::Deselect()
{
    const bool old = selected;
    selected = 0;
    uint32_t count = 0;
    for (auto& spline : splines) count += spline->DeselectAllKnots();
    return old || count > 0;
}

void PathCom::Draw(Draw3D* drawer, int passKind, int pass)
{
    if (!drawer || hidden) return;
    const PassLayers layers(drawer);
    if (!layers.Shows(GetLayer())) return;
    if (pass != 31) return;
    if (rebuild) Build();
    // From here on, each way out must call PopMatrix to balance the setup.
    if (!DrawSetup(drawer, passKind)) return;

    const int mode = theDrawers.pickMode;
    bool pickSet = false;
    // In component picking the whole path is one pick target. On a locked layer the pick is opened
    // and closed again with nothing drawn between, so there is no geometry to hit.
    if (mode == kPickComponents) {
        if (BeginComponentPick(drawer, this, SHAPE_PATH)) {
            pickSet = true;
            if (layers.Locked(GetLayer())) {
                EndComponentPick(drawer);
                drawer->PopMatrix();
                return;
            }
        }
    }
    drawer->SetLineWidth(1.0f);
    // For knot, segment and handle picking the shared context names this path as the owner while
    // its knots draw. The previous value is restored afterwards so that later components do not
    // inherit it.
    ComRec* const savedPickComponent = theComponentDrawContext.pickComponent;
    if (mode == kPickKnots || mode == kPickSegments || mode == kPickHandles)
        theComponentDrawContext.pickComponent = this;
    for (auto& spline : splines)
        for (int32_t k = 0; k < spline->knotCount; k++)
            spline->knots[size_t(k)].Draw(drawer, selected, selected, highlight, theComponentDrawContext.knotPointStyle,
                                          Extendable, spline.get());
    theComponentDrawContext.pickComponent = savedPickComponent;
    drawer->SetLineWidth(1.0f);
    if (pickSet) EndComponentPick(drawer);
    drawer->PopMatrix();
}

void PathCom::DrawLabels(Draw3D* drawer, ViewProjection* view) { DrawSelectedKnotLabels(drawer, view); }

void PathCom::DrawSelectedKnotLabels(Draw3D* drawer, ViewProjection* view)
{
    if (!drawer || !view) return;
    Float4x4 m;
    GetGlobalTransform(m);
    for (auto& spline : splines) spline->DrawLabels(view, drawer, m);
}

int PathCom::EditProperties(UndoList* undo)
{
    // The record has to capture the path before the dialog can change it. If the dialog returns
    // false, the record is simply destroyed and the undo list stays as it was.
    auto record = undo ? std::make_unique<UndoEditPathCom>(this) : nullptr;
    if (!theComponentDialogs->EditPath(this)) return 0;
    if (record) {
        record->Finish(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}

// Merges the bounds of the knots, minimums in box[0..2] and maximums in box[3..5]. The first knot
// with bounds overwrites box, so the caller need not initialise it; when 0 is returned box has not
// been written.
int PathCom::GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                                  bool /*selectedElementsOnly*/)
{
    if (splineCount < 1) return 0;
    if (skipHidden && (hidden || layerHidden)) return 0;
    if (onlySelected && !selected) return 0;
    bool found = false;
    for (auto& spline : splines) {
        for (int32_t k = 0; k < spline->knotCount; k++) {
            float b[6];
            if (!spline->knots[size_t(k)].GetBounds(b, matrix, false)) continue;
            for (int a = 0; a < 3; a++) {
                box[a] = found ? std::min(box[a], b[a]) : b[a];
                box[a + 3] = found ? std::max(box[a + 3], b[a + 3]) : b[a + 3];
            }
            found = true;
        }
    }
    return found ? 1 : 0;
}

// Puts the pivot at the middle of the box around the knot values, not at their average: knots at x
// 2, 4 and 9 give 5.5, not 5. Tangents play no part, and a path without knots gets a zero origin.
// The return value is the rebuild flag.
int PathCom::CenterPivot()
{
    pivot.orientation = Quaternion();
    Point3 lo, hi;
    bool any = false;
    for (auto& spline : splines) {
        for (int32_t k = 0; k < spline->knotCount; k++) {
            const Point3& v = spline->knots[size_t(k)].value;
            if (!any) lo = hi = v;
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
            any = true;
        }
    }
    pivot.origin = any ? (lo + hi) * 0.5f : Point3{};
    return rebuild;
}

bool PathCom::Qualifies() { return IsEditable(); }

// Mode 0 asks about the component as a whole and goes to the base class. Otherwise mode is a bit
// mask, and one selected segment or knot of a requested sort is enough; wantedKind and
// includeUnselected are then not consulted.
int PathCom::IsSelectableOfKind(int32_t wantedKind, int mode, bool includeUnselected)
{
    if (!Qualifies()) return 0;
    if (mode == 0) return ComRec::IsSelectableOfKind(wantedKind, mode, includeUnselected);
    for (auto& spline : splines) {
        for (int32_t k = 0; k < spline->knotCount; k++) {
            const PKnot& knot = spline->knots[size_t(k)];
            if ((mode & ELEMENT_EDGES) && knot.segmentSelected) return 1;
            if ((mode & ELEMENT_POINTS) && knot.selected) return 1;
        }
    }
    return 0;
}

void PathCom::CollectSelected(ComRec** array, int* count, int32_t wantedKind, int mode, bool includeUnselected)
{
    if (!Qualifies()) return;
    if (mode == 0) {
        ComRec::CollectSelected(array, count, wantedKind, mode, includeUnselected);
        return;
    }
    if (!IsSelectableOfKind(wantedKind, mode, includeUnselected)) return;
    // count is a running total that also serves as the next free slot. A null array still advances
    // it, so callers can count elements before allocating.
    if (array) array[*count] = this;
    ++*count;
}

// Applies matrix to the splines as given, directly in the path's local frame, whereas
// TransformShape first converts it for the base rotation.
int PathCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    auto record = undo ? std::make_unique<UndoEditPathCom>(this) : nullptr;
    TransformAboutPivot(matrix);
    for (auto& spline : splines) spline->Transform(matrix);
    if (record) {
        record->Finish(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}

int PathCom::TransformShape(const Float4x4& matrix, float /*xScale*/, float /*yScale*/, int /*flag*/,
                            UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    auto record = undo ? std::make_unique<UndoEditPathCom>(this) : nullptr;
    TransformAboutPivot(matrix);
    // Knots are stored before the base rotation, so the matrix is wrapped: rotate by the base,
    // apply it, rotate back. With a base turned 90 degrees about z, a matrix doubling x ends up
    // doubling the knots' local y, which is the direction that appears along x.
    Float4x4 b, bInverse;
    RotationMatrixOf(base.orientation, b);
    RotationMatrixOf(base.orientation.Inverse(), bInverse);
    const Float4x4 m = Float4x4::Multiply(Float4x4::Multiply(b, matrix), bInverse);
    for (auto& spline : splines) spline->Transform(m);
    if (record) {
        record->Finish(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}

// Moves the selected knots, or all of them with allPoints, and returns how many were moved. Only
// knot values go through the matrix; each spline that had a knot moved is then recomputed once,
// after its last knot.
int PathCom::TransformPoints(const Float4x4& matrix, bool allPoints, PointTransform* /*hook*/, UndoList* undo)
{
    // Knots of a hidden or locked path, or of one on a hidden or locked
    // layer, stay where they are.
    if (!IsEditable()) return 0;
    auto record = undo ? std::make_unique<UndoEditPathCom>(this) : nullptr;
    int moved = 0;
    for (auto& spline : splines) {
        bool any = false;
        for (int32_t k = 0; k < spline->knotCount; k++) {
            PKnot& knot = spline->knots[size_t(k)];
            if (!allPoints && !knot.selected) continue;
            knot.value = matrix.TransformPoint(knot.value);
            any = true;
            moved++;
        }
        if (any) spline->Recompute();
    }
    if (record) {
        record->Finish(this);
        AppendIfChanged(undo, std::move(record));
    }
    return moved;
}

// Samples each spline frame by frame into points joined by edges. Without force the path must be
// selected and editable. A null out still returns 1, but the mesh is deleted.
int PathCom::ConvertToMesh(Object* /*object*/, ComRec** out, bool force)
{
    if (out) *out = nullptr;
    if (!force && (!selected || !IsEditable())) return 0;
    auto* made = new MeshCom();
    auto* solid = new SimpleSolid();
    for (auto& spline : splines) {
        // Each knot adds segmentLength - 1 frames, and an open spline one more for its end point.
        // With startFrame 0 and lengths 11, 11 and 1, an open spline gives 1 + 10 + 10 + 0 = 21
        // samples and a closed one 20.
        int32_t frames = spline->startFrame + (spline->closed ? 0 : 1);
        for (int32_t k = 0; k < spline->knotCount; k++) frames += spline->knots[size_t(k)].segmentLength - 1;
        int first = -1, previous = -1;
        for (int32_t f = 0; f < frames; f++) {
            const int p = solid->AddPoint(spline->GetValueAtFrame(f));
            if (previous >= 0) solid->FindOrAddEdge(previous, p);
            else first = p;
            previous = p;
        }
        // A closed spline has no repeated end sample, so the last point is linked back to the
        // first. The comparison keeps a single-sample spline from getting an edge to itself.
        if (spline->closed && first >= 0 && previous != first) solid->FindOrAddEdge(previous, first);
    }
    made->SetMesh(solid);
    made->base = base;
    made->Select();
    made->UpdateBounds();
    if (material) made->SetMaterial(material, nullptr, false);
    if (!materialName.empty()) made->SetMaterialName(materialName.c_str());
    // The mesh's layer is forced into 0 to 7 whatever GetLayer returns.
    made->layer = std::clamp(GetLayer(), 0, 7);
    if (out) *out = made;
    else delete made;
    return 1;
}

// Places the knots by the base and then by the caller's matrix before testing them against the
// rubber band. The flag passed down has the opposite sense of select.
int PathCom::SelectPointsInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* /*object*/)
{
    if (hidden || !view) return 0;
    Float4x4 placed;
    BaseMatrix(base, placed);
    const Float4x4 m = Float4x4::Multiply(placed, matrix);
    int32_t rect[4];
    view->GetRubberBandRect(rect);
    int count = 0;
    for (auto& spline : splines) count += spline->SelectKnotsInRect(view, m.m, rect, !select);
    return count;
}

int PathCom::DeselectAllPoints()
{
    int count = 0;
    for (auto& spline : splines) count += int(spline->DeselectAllKnots());
    return count;
}

// Leaves the path with no spline at all, unlike the constructors, which leave at least one.
void PathCom::FreeSplines()
{
    splines.clear();
    splineCount = 0;
}

// other must be a different path, because this one's splines are freed before the copying starts.
void PathCom::CopySplines(const PathCom& other)
{
    FreeSplines();
    Extendable = other.Extendable;
    for (int32_t s = 0; s < other.splineCount; s++)
        splines.push_back(std::make_unique<Bezier>(*other.splines[size_t(s)]));
    splineCount = other.splineCount;
    RecomputeSplines(-1);
}

// The spline index is tested before it is used to reach knotCount, so any pair of integers may be
// passed.
bool PathCom::ValidKnot(int32_t s, int32_t k) const
{
    return s >= 0 && s < splineCount && k >= 0 && k < splines[size_t(s)]->knotCount;
}

int32_t PathCom::AddKnot(int32_t s, const Point3& point)
{
    if (s < 0 || s >= splineCount) return 0;
    return splines[size_t(s)]->AddKnot(point);
}

bool PathCom::SetKnotValue(int32_t s, int32_t k, const Point3& point)
{
    if (!ValidKnot(s, k)) return false;
    splines[size_t(s)]->knots[size_t(k)].value = point;
    splines[size_t(s)]->Recompute();
    return true;
}

void PathCom::SetKnotCorner(int32_t s, int32_t k)
{
    if (!ValidKnot(s, k)) return;
    Bezier& spline = *splines[size_t(s)];
    PKnot& knot = spline.knots[size_t(k)];
    // A knot that is already a corner returns here, with no tangent update or recompute.
    if (knot.mode == KnotMode::Corner) return;
    knot.mode = KnotMode::Corner;
    spline.UpdateKnotTangents(k);
    if (k >= 1) spline.UpdateKnotTangents(k - 1);
    if (spline.closed && k >= 1) spline.UpdateKnotTangents(0);
    spline.Recompute();
}

// Only a negative k is rejected here; the upper limit is left to the spline.
bool PathCom::RefreshKnot(int32_t s, int32_t k)
{
    if (s < 0 || s >= splineCount || k < 0) return false;
    return splines[size_t(s)]->RefreshKnot(k);
}

Bezier* PathCom::GetSpline(int32_t s) { return s < 0 || s >= splineCount ? nullptr : splines[size_t(s)].get(); }

// Points straight at the stored knot. A value changed through it is not followed by a recompute as
// in SetKnotValue, so the caller should call RecomputeSplines.
PKnot* PathCom::GetKnot(int32_t s, int32_t k) { return ValidKnot(s, k) ? &splines[size_t(s)]->knots[size_t(k)] : nullptr; }

bool PathCom::GetKnotValue(int32_t s, int32_t k, Point3& out)
{
    if (!ValidKnot(s, k)) return false;
    out = splines[size_t(s)]->knots[size_t(k)].value;
    return true;
}

bool PathCom::GetKnotVector(Point3& out, int32_t s, int32_t k, int32_t which)
{
    if (s < 0 || s >= splineCount) return false;
    return splines[size_t(s)]->GetKnotVector(out, k, which);
}

// Results are packed from the front: with knots 1 and 4 selected, indices starts 1, 4. The number
// found is not returned, and a bad s leaves both arrays untouched.
void PathCom::GetSelectedKnots(int32_t s, int32_t* indices, Point3* points)
{
    if (s < 0 || s >= splineCount) return;
    const Bezier& spline = *splines[size_t(s)];
    int n = 0;
    for (int32_t k = 0; k < spline.knotCount; k++) {
        if (!spline.knots[size_t(k)].selected) continue;
        indices[n] = k;
        points[n] = spline.knots[size_t(k)].value;
        n++;
    }
}

// The first spline whose pick (one of Bezier's pick members) hits, or -1.
int32_t PathCom::PickInSplines(ViewProjection* view, int32_t x, int32_t y, int32_t& index,
                               bool (Bezier::*pick)(ViewProjection*, const float*, int32_t, int32_t, int32_t&))
{
    Float4x4 m;
    GetGlobalTransform(m);
    // Splines are tried in list order and the first hit ends the search, so where splines overlap
    // the lower index wins, not the nearer one.
    for (int32_t i = 0; i < splineCount; i++)
        if ((splines[size_t(i)].get()->*pick)(view, m.m, x, y, index)) return i;
    return -1;
}

bool PathCom::PickKnot(ViewProjection* view, int32_t x, int32_t y, int32_t& s, int32_t& k)
{
    const int32_t hit = PickInSplines(view, x, y, k, &Bezier::PickKnot);
    if (hit >= 0) s = hit;
    return hit >= 0;
}

bool PathCom::PickSegment(ViewProjection* view, int32_t x, int32_t y, int32_t& s, int32_t& segment)
{
    const int32_t hit = PickInSplines(view, x, y, segment, &Bezier::PickSegment);
    if (hit >= 0) s = hit;
    return hit >= 0;
}

// s is written only on a hit, so a miss keeps the caller's spline index.
int32_t PathCom::PickTangentHandle(ViewProjection* view, int32_t x, int32_t y, int32_t& s, int32_t& handle)
{
    const int32_t hit = PickInSplines(view, x, y, handle, &Bezier::PickTangentHandle);
    if (hit < 0) return 0;
    s = hit;
    return handle;
}

void PathCom::RecomputeSplines(int32_t s)
{
    if (s == -1) {
        for (auto& spline : splines) spline->Recompute();
    } else if (s >= 0 && s < splineCount) {
        splines[size_t(s)]->Recompute();
    }
}

void PathCom::AppendSplines(Bezier** source, int32_t n, const Point3& origin)
{
    Float4x4 t;
    t.SetIdentity();
    // The shift that carries knots from the source's origin to this one's. For origin x 5 and base
    // x 2 it is 3, so a knot at x 1 becomes 4, and 4 + 2 equals the former 1 + 5.
    const Point3 d = origin - base.origin;
    t.m[12] = d.x;
    t.m[13] = d.y;
    t.m[14] = d.z;
    for (auto& spline : splines) spline->spatial = true;
    for (int32_t i = 0; i < n; i++) {
        source[i]->Transform(t);
        // The unique_ptr takes over the raw pointer, so the caller must not delete it or pass the
        // same spline twice.
        splines.emplace_back(source[i]);
    }
    splineCount += std::max(n, 0);
}

void PathCom::JoinPath(PathCom& other)
{
    std::vector<Bezier*> taken;
    // Ownership is released before the other list is cleared; otherwise clear would destroy the
    // splines about to be appended.
    for (auto& spline : other.splines) taken.push_back(spline.release());
    other.splines.clear();
    other.splineCount = 0;
    AppendSplines(taken.data(), int32_t(taken.size()), other.base.origin);
}

void PathCom::BakePlacement()
{
    Float4x4 p;
    BaseMatrix(base, p);
    for (auto& spline : splines)
        for (int32_t k = 0; k < spline->knotCount; k++) spline->knots[size_t(k)].Transform(p);
    // Reset only after the knots have absorbed the placement, since the matrix is built from these
    // fields. Leaving them set would apply the placement twice.
    base.orientation = Quaternion();
    base.origin = Point3{};
}
