// The Point Edit mode's point snapshot, and the editor's element pick and the
// selection changes a pick makes.
#include "edit/object/PointEditHelpers.h"

#include "anim/curves/Bezier.h"
#include "foundation/ProgramSwitches.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/HoverItem.h"
#include "model/UndoEditMesh.h"
#include "model/UndoEditPathCom.h"
#include "edit/base/ViewPane.h"
#include "mesh/MeshDraw.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cmath>
#include <memory>

// ---- The snapshot ----

PointEditSelection::PointEditSelection(Object* owner) : object(owner)
{
    // A null object gives an empty list, so both counts stay 0 and only the spare entry and group
    // made below exist.
    ComRec* list = object ? object->FirstComponent() : nullptr;
    for (ComRec* c = list; c; c = c->NextComponent()) {
        meshEntryCount += c->IsVisibleOfKind(SHAPE_MESH) + c->IsVisibleOfKind(SHAPE_SUBDIVISION);
        pathEntryCount += c->IsSelectableOfKind(SHAPE_PATH, 0, true);
    }
    // Meshes fill entries 0 to meshEntryCount - 1 and paths follow, so an entry's number tells its
    // kind. One spare is added at the end: 2 meshes and 1 path give entryCount 3 but 4 entries and
    // 4 groups. TransformGroup and GetGroupPositions reject a group whose entry is entryCount.
    entryCount = meshEntryCount + pathEntryCount;
    entries.resize(static_cast<size_t>(entryCount) + 1);
    groups.resize(static_cast<size_t>(entryCount) + 1);
    for (int32_t i = 0; i <= entryCount; i++) {
        entries[size_t(i)].firstGroup = i;
        groups[size_t(i)].entry = i;
    }
    groupTotal = entryCount;

    // Meshes: only components counted above may report, so the entries never
    // overflow whatever a kind's CollectMesh answers.
    std::vector<SimpleSolid*> meshes(static_cast<size_t>(meshEntryCount) + 1, nullptr);
    std::vector<ComRec*> owners(static_cast<size_t>(meshEntryCount) + 1, nullptr);
    int32_t index = 0;
    for (ComRec* c = list; c && index < meshEntryCount; c = c->NextComponent()) {
        const int wanted = c->IsVisibleOfKind(SHAPE_MESH) + c->IsVisibleOfKind(SHAPE_SUBDIVISION);
        if (wanted <= 0 || index + wanted > meshEntryCount) continue;
        index += c->CollectMesh(meshes.data(), owners.data(), index);
    }
    std::vector<ComRec*> paths(static_cast<size_t>(pathEntryCount) + 1, nullptr);
    if (pathEntryCount > 0) CollectSelectedComRecs(list, paths.data(), SHAPE_PATH, 0, true);

    // An entry without selected points keeps its place with kind POINT_ENTRY_NONE, a null
    // component and pointCount 0, so the numbering stays fixed and later loops pass over it. Its
    // mesh pointer may still be set, so test the component too.
    for (int32_t i = 0; i < meshEntryCount; i++) {
        PointEditEntry& e = entries[size_t(i)];
        SimpleSolid* mesh = meshes[size_t(i)];
        e.mesh = mesh;
        if (!mesh || !owners[size_t(i)]) continue;
        // The marks gather the union of three selections, so a point reached in several ways is
        // counted once: a selected four-sided face with one of its edges also selected gives 4
        // points. Old marks have to go first or they would join the snapshot.
        mesh->ClearPointTempMarks();
        for (int p = 0; p < mesh->pointCount; p++)
            if (mesh->pointFlags[p] & SP_SELECTED) mesh->pointFlags[p] |= SP_MARK;
        mesh->MarkPointsOfSelectedEdges();
        mesh->MarkPointsOfSelectedFaces();
        // The call with null arrays only counts. The arrays are then sized and the second call
        // fills them, so the marks must not change in between.
        const int n = mesh->GetMarkedPoints(nullptr, nullptr, mesh->pointCount);
        if (n <= 0) continue;
        ComRec* component = owners[size_t(i)];
        e.kind = POINT_ENTRY_MESH;
        e.meshComponent = component;
        e.mirrored = mesh->mirrored;
        // This has to be noted now, because moving the points sets the same flag and
        // CommitWithUndo could no longer tell an earlier request from its own.
        e.rebuildPending = component->rebuild != 0;
        e.pointCount = n;
        e.pointIndex.resize(size_t(n));
        e.savedPosition.resize(size_t(n));
        mesh->GetMarkedPoints(e.pointIndex.data(), e.savedPosition.data(), n);
        e.workingPosition = e.savedPosition;
        e.pointNormal.resize(size_t(n));
        // Index, position and normal arrays run parallel: element i of each belongs to the same
        // point. This relies on both calls walking the marked points in the same order.
        mesh->GetMarkedPointNormals(nullptr, e.pointNormal.data(), n);
        // With zero offsets OffsetScaled leaves the points at their saved positions until a tool
        // fills them in.
        e.offset.assign(size_t(n), Point3{});
        component->GetGlobalOrientation(e.componentOrientation);
        e.pivotOrigin = component->GetPivot().origin;
        e.pivotOrientation = component->GetPivotOrientation();
        groups[size_t(i)].count = n;
        selectedCount += n;
    }
    for (int32_t j = 0; j < pathEntryCount; j++) {
        const int32_t i = meshEntryCount + j;
        PointEditEntry& e = entries[size_t(i)];
        auto* path = dynamic_cast<PathCom*>(paths[size_t(j)]);
        Bezier* spline = path ? path->GetSpline(0) : nullptr;
        if (!spline || spline->knotCount <= 0) continue;
        // The -1 fill serves as the end mark: with knots 2 and 5 selected out of 8 the list reads
        // 2, 5, -1 and so on, and the count below stops at 2.
        std::vector<int32_t> indices(size_t(spline->knotCount), -1);
        std::vector<Point3> values(size_t(spline->knotCount));
        path->GetSelectedKnots(0, indices.data(), values.data());
        int n = 0;
        while (n < spline->knotCount && indices[size_t(n)] >= 0) n++;
        if (n == 0) continue;
        e.kind = POINT_ENTRY_PATH;
        e.pathComponent = path;
        e.pointCount = n;
        e.pointIndex.assign(indices.begin(), indices.begin() + n);
        e.savedPosition.assign(values.begin(), values.begin() + n);
        e.workingPosition = e.savedPosition;
        e.offset.assign(size_t(n), Point3{});
        path->GetGlobalOrientation(e.componentOrientation);
        e.pivotOrigin = path->GetPivot().origin;
        e.pivotOrientation = path->GetPivotOrientation();
        groups[size_t(i)].count = n;
        selectedCount += n;
    }
}

// Walks the entries, taking off each one's point count until n falls inside one. With entries of 3
// and 4 points, n = 5 skips the first and reads element 2 of the second. The position comes from
// the mesh or path as it stands, not from workingPosition.
Point3 PointEditSelection::GetSelectedPoint(int32_t n, const Point3& initial) const
{
    if (n < 0) return initial;
    for (int32_t i = 0; i < entryCount; i++) {
        const PointEditEntry& e = entries[size_t(i)];
        if (n >= e.pointCount) {
            n -= e.pointCount;
            continue;
        }
        Point3 p = initial;
        if (e.kind == POINT_ENTRY_MESH && e.mesh) e.mesh->GetPoint(e.pointIndex[size_t(n)], p);
        else if (e.kind == POINT_ENTRY_PATH && e.pathComponent)
            e.pathComponent->GetKnotValue(0, e.pointIndex[size_t(n)], p);
        return p;
    }
    return initial;
}

// Leaves the component's rebuild flag alone, so the caller must set it once its points are
// written.
void PointEditSelection::WritePoint(PointEditEntry& e, int32_t i, const Point3& p)
{
    if (e.kind == POINT_ENTRY_MESH && e.mesh) e.mesh->SetPoint(e.pointIndex[size_t(i)], p);
    else if (e.kind == POINT_ENTRY_PATH && e.pathComponent) e.pathComponent->SetKnotValue(0, e.pointIndex[size_t(i)], p);
}

// Positions must hold at least pointCount elements, in the order of pointIndex. The component is
// null for an entry without points, which ends the call before anything is touched.
void PointEditSelection::WriteEntry(PointEditEntry& e, const std::vector<Point3>& positions)
{
    ComRec* component = e.kind == POINT_ENTRY_PATH ? static_cast<ComRec*>(e.pathComponent) : e.meshComponent;
    if (!component) return;
    for (int32_t i = 0; i < e.pointCount; i++) WritePoint(e, i, positions[size_t(i)]);
    component->rebuild = 1;
}

// Works at any time in a drag because the moves never alter savedPosition; BuildGroups only
// reorders it together with pointIndex. The working positions are not reset, so a commit after
// this still writes the moved state.
void PointEditSelection::RestoreSaved()
{
    for (int32_t i = 0; i < entryCount; i++) WriteEntry(entries[size_t(i)], entries[size_t(i)].savedPosition);
}

// Each record is created before WriteEntry and completed after it, so the state on entry counts as
// the state before. After a live drag the saved positions must be back in place, or undo would
// lead to the dragged shape.
void PointEditSelection::CommitWithUndo(UndoList* list)
{
    for (int32_t i = 0; i < meshEntryCount; i++) {
        PointEditEntry& e = entries[size_t(i)];
        if (!e.meshComponent || !e.mesh) continue;
        auto* meshComponent = dynamic_cast<MeshCom*>(e.meshComponent);
        // The points written, with the mirror twins that followed them.
        std::vector<int32_t> moved = e.pointIndex;
        if (e.mesh->mirrored) {
            // When a point and its twin are both selected each adds the other: points 4 and 12
            // give 4, 12, 12, 4, which sorting and unique reduce to 4, 12. A negative answer means
            // the point has no twin.
            for (int32_t n : e.pointIndex) {
                const int32_t twin = e.mesh->GetMirrorPoint(n);
                if (twin >= 0) moved.push_back(twin);
            }
            std::sort(moved.begin(), moved.end());
            moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
        }
        // The record keeps the moved points only, not a copy of the mesh.
        std::unique_ptr<UndoMovePoints> record;
        // Without a list, or when the component is not a MeshCom, the record stays null and the
        // points are written without an undo step.
        if (list && meshComponent) record = std::make_unique<UndoMovePoints>(meshComponent, moved);
        WriteEntry(e, e.workingPosition);
        // Normals made by a whole pass before the drag differ only around the
        // moved points: patch them there instead of remaking all of them.
        if (!e.rebuildPending && e.meshComponent->kind == SHAPE_MESH) {
            // WriteEntry has just asked for a rebuild, so the flag is cleared after the patch or
            // the full pass would run anyway. With a rebuild already pending at the snapshot this
            // branch is skipped, since clearing the flag would lose that request. Subdivision
            // components keep the flag too.
            e.mesh->UpdateNormalsAroundPoints(moved.data(), int(moved.size()));
            e.meshComponent->rebuild = 0;
        }
        if (record) {
            record->CaptureAfter(meshComponent);
            list->Add(std::move(record));
        }
    }
    for (int32_t i = meshEntryCount; i < entryCount; i++) {
        PointEditEntry& e = entries[size_t(i)];
        if (!e.pathComponent) continue;
        std::unique_ptr<UndoEditPathCom> record;
        // A path record is made from the whole component rather than from a list of moved knots.
        if (list) record = std::make_unique<UndoEditPathCom>(e.pathComponent);
        WriteEntry(e, e.workingPosition);
        if (record) {
            record->Finish(e.pathComponent);
            list->Add(std::move(record));
        }
    }
}

// Starts from savedPosition on each call, so m is the whole transform since the snapshot and not a
// step: a move by 1 followed by a move by 3 leaves the points 3 units away, not 4.
void PointEditSelection::TransformGroup(const Float4x4& m, int32_t g)
{
    if (g < 0 || g >= groupTotal) return;
    const PointGroup& group = groups[size_t(g)];
    if (group.entry < 0 || group.entry >= entryCount) return;
    PointEditEntry& e = entries[size_t(group.entry)];
    const int32_t end = std::min(group.first + group.count, e.pointCount);
    if (e.kind == POINT_ENTRY_PATH && e.pathComponent) {
        for (int32_t i = group.first; i < end; i++) {
            e.workingPosition[size_t(i)] = m.TransformPoint(e.savedPosition[size_t(i)]);
            WritePoint(e, i, e.workingPosition[size_t(i)]);
        }
        e.pathComponent->rebuild = 1;
        return;
    }
    if (e.kind != POINT_ENTRY_MESH || !e.mesh || !e.meshComponent) return;
    SimpleSolid* mesh = e.mesh;
    if (!e.mirrored) {
        for (int32_t i = group.first; i < end; i++) {
            e.workingPosition[size_t(i)] = m.TransformPoint(e.savedPosition[size_t(i)]);
            mesh->SetPoint(e.pointIndex[size_t(i)], e.workingPosition[size_t(i)]);
        }
    } else {
        for (int32_t i = group.first; i < end; i++) {
            const int32_t n = e.pointIndex[size_t(i)];
            Point3 q = m.TransformPoint(e.savedPosition[size_t(i)]);
            // Axis points are handled before the side test because they belong to both halves. A
            // result of (0.3, 2, 1) is written as (0, 2, 1), which keeps the seam closed.
            if (mesh->mirrored && mesh->IsOnMirrorAxis(n)) {
                q.x = 0.0f;
                mesh->SetPoint(n, q);
                e.workingPosition[size_t(i)] = q;
                continue;
            }
            // Only one side is moved directly. Otherwise a selected pair at x = 5 and x = -5 moved
            // by +2 would first become 7 and -7, and then the second point's own move to -3 would
            // pull the first back to 3.
            if (editMirrorSide ? !mesh->IsMirrorTwin(n) : !mesh->IsUnmirroredPoint(n)) continue;
            mesh->SetPoint(n, q);
            e.workingPosition[size_t(i)] = q;
            const int32_t twin = mesh->GetMirrorPoint(n);
            if (twin >= 0) mesh->SetPoint(twin, {-q.x, q.y, q.z});
        }
        // The counterparts moved through their partners: read them back.
        for (int32_t i = 0; i < e.pointCount; i++) {
            const int32_t n = e.pointIndex[size_t(i)];
            // The loop covers the whole entry, not just this group, since a counterpart may sit in
            // another group. Without the read-back the commit would write the counterpart's old
            // working position over the mirrored one.
            const bool follower = editMirrorSide ? mesh->IsUnmirroredPoint(n) : mesh->IsMirrorTwin(n);
            if (follower) mesh->GetPoint(n, e.workingPosition[size_t(i)]);
        }
    }
    e.meshComponent->rebuild = 1;
}

// Distance is measured from the snapshot along the normals taken then, so it does not add up over
// a drag, and a distance of 0 gives the saved shape again. A negative distance moves against the
// normals.
void PointEditSelection::OffsetAlongNormals(int32_t entry, float distance)
{
    if (entry < 0 || entry >= entryCount) return;
    PointEditEntry& e = entries[size_t(entry)];
    if (e.kind != POINT_ENTRY_MESH || !e.mesh || !e.meshComponent) return;
    for (int32_t i = 0; i < e.pointCount; i++) {
        e.workingPosition[size_t(i)] = e.savedPosition[size_t(i)] + e.pointNormal[size_t(i)] * distance;
        e.mesh->SetPoint(e.pointIndex[size_t(i)], e.workingPosition[size_t(i)]);
    }
    e.meshComponent->rebuild = 1;
}

// The offsets run from the group centre, so a factor is the scale minus 1. For x: centre 3, saved
// 5, offset 2 and factor 0.5 give 5 + 1 = 6, which is 3 + 1.5 * 2. Zero factors leave the shape as
// saved.
void PointEditSelection::OffsetScaled(int32_t entry, const Point3& factors)
{
    if (entry < 0 || entry >= entryCount) return;
    PointEditEntry& e = entries[size_t(entry)];
    if (e.kind != POINT_ENTRY_MESH || !e.mesh || !e.meshComponent) return;
    for (int32_t i = 0; i < e.pointCount; i++) {
        const Point3& o = e.offset[size_t(i)];
        e.workingPosition[size_t(i)] =
            e.savedPosition[size_t(i)] + Point3{factors.x * o.x, factors.y * o.y, factors.z * o.z};
        e.mesh->SetPoint(e.pointIndex[size_t(i)], e.workingPosition[size_t(i)]);
    }
    e.meshComponent->rebuild = 1;
}

void PointEditSelection::SnapToGrid()
{
    // Written as a negated comparison so that a NaN spacing is turned away together with zero,
    // tiny and negative ones.
    if (!(GridSpacing >= 1e-6f)) return;
    for (int32_t i = 0; i < entryCount; i++) {
        PointEditEntry& e = entries[size_t(i)];
        // The rounded values replace the working positions, so a later commit writes the snapped
        // points. The next TransformGroup call starts from the saved positions again and drops the
        // snapping for its group.
        for (Point3& p : e.workingPosition) p.SnapToGrid(GridSpacing);
        WriteEntry(e, e.workingPosition);
    }
}

// The unused tail of out stays zero: a mesh group of 4 points with max 10 fills out[0] to out[3].
// The positions are the live ones, not those of the snapshot.
bool PointEditSelection::GetGroupPositions(int32_t g, Point3* out, int32_t max) const
{
    for (int32_t i = 0; i < max; i++) out[i] = Point3{};
    if (g < 0 || g >= groupTotal) return false;
    const PointGroup& group = groups[size_t(g)];
    if (group.entry < 0 || group.entry >= entryCount) return false;
    const PointEditEntry& e = entries[size_t(group.entry)];
    if (e.kind == POINT_ENTRY_MESH && e.mesh) {
        const int32_t n = std::min(group.count, max);
        for (int32_t i = 0; i < n && group.first + i < e.pointCount; i++)
            e.mesh->GetPoint(e.pointIndex[size_t(group.first + i)], out[i]);
    }
    return true;
}

// Finds the connected pieces of each mesh entry by a breadth-first walk over marked edges, then
// sorts the entry's arrays so that each piece is one contiguous range. Groups made earlier no
// longer match the arrays afterwards, so use the returned ones or call Regroup, which stores them.
std::vector<PointGroup> PointEditSelection::BuildGroups(bool oneGroupPerEntry)
{
    std::vector<PointGroup> made;
    for (int32_t ei = 0; ei < entryCount; ei++) {
        PointEditEntry& e = entries[size_t(ei)];
        // Set before the skip below, so an entry without groups still has a valid empty range,
        // with groupCount 0.
        e.firstGroup = static_cast<int32_t>(made.size());
        e.groupCount = 0;
        if (ei >= meshEntryCount || e.kind != POINT_ENTRY_MESH || !e.mesh || !e.meshComponent) continue;
        SimpleSolid* mesh = e.mesh;

        // The points that belong, and the edges that join them.
        mesh->ClearMarks();
        for (int p = 0; p < mesh->pointCount; p++)
            if (mesh->pointFlags[p] & SP_SELECTED) mesh->pointFlags[p] |= SP_MARK;
        mesh->MarkPointsOfSelectedEdges();
        mesh->MarkPointsOfSelectedFaces();
        // Only these edges join points. Two selected points whose common edge is neither selected
        // nor part of a selected face stay in separate pieces.
        mesh->MarkSelectedEdges();
        mesh->MarkEdgesOfSelectedFaces();

        // Position of each mesh point in the entry, and each point's joined
        // neighbours over marked edges (a compact adjacency list).
        std::vector<int32_t> slot(size_t(mesh->pointCount), -1);
        for (int32_t i = 0; i < e.pointCount; i++) {
            const int32_t n = e.pointIndex[size_t(i)];
            if (n >= 0 && n < mesh->pointCount) slot[size_t(n)] = i;
        }
        // Neighbour counts are stored one place to the right so that the running sum turns them
        // into start positions. For edges 0-1 and 1-2 the counts 0, 1, 2, 1 become 0, 1, 3, 4, and
        // the neighbours of point 1 are links[1] and links[2].
        std::vector<int32_t> start(size_t(e.pointCount) + 1, 0), links;
        if (!oneGroupPerEntry) {
            // Edge numbers begin at 1. Face edges are referred to by signed numbers, and 0 could
            // not carry a sign.
            for (int ed = 1; ed < mesh->edgeCount; ed++) {
                if (!(mesh->edges[ed].flags & EDGE_MARK)) continue;
                const int32_t a = slot[size_t(mesh->edges[ed].p)], b = slot[size_t(mesh->edges[ed].q)];
                if (a < 0 || b < 0) continue;
                start[size_t(a) + 1]++;
                start[size_t(b) + 1]++;
            }
            for (int32_t i = 0; i < e.pointCount; i++) start[size_t(i) + 1] += start[size_t(i)];
            links.resize(size_t(start[size_t(e.pointCount)]));
            // Write positions, copied so that start itself stays intact for the walk below.
            std::vector<int32_t> fill(start.begin(), start.end() - 1);
            // Has to pass over the same edges as the counting loop, or the write positions would
            // run into the next point's range.
            for (int ed = 1; ed < mesh->edgeCount; ed++) {
                if (!(mesh->edges[ed].flags & EDGE_MARK)) continue;
                const int32_t a = slot[size_t(mesh->edges[ed].p)], b = slot[size_t(mesh->edges[ed].q)];
                if (a < 0 || b < 0) continue;
                links[size_t(fill[size_t(a)]++)] = b;
                links[size_t(fill[size_t(b)]++)] = a;
            }
        }

        // Breadth-first pieces in pointIndex order; single points wait for
        // the entry's last group.
        std::vector<int32_t> order;
        order.reserve(size_t(e.pointCount));
        std::vector<int32_t> singles;
        std::vector<uint8_t> assigned(size_t(e.pointCount), 0);
        int32_t number = 0;
        for (int32_t i = 0; i < e.pointCount; i++) {
            if (assigned[size_t(i)]) continue;
            assigned[size_t(i)] = 1;
            const size_t first = order.size();
            order.push_back(i);
            // With one group per entry no edge is followed, so each point counts as a single and
            // they all end up together in the group of singles.
            if (!oneGroupPerEntry) {
                for (size_t head = first; head < order.size(); head++) {
                    const int32_t at = order[head];
                    for (int32_t k = start[size_t(at)]; k < start[size_t(at) + 1]; k++) {
                        const int32_t next = links[size_t(k)];
                        if (assigned[size_t(next)]) continue;
                        assigned[size_t(next)] = 1;
                        order.push_back(next);
                    }
                }
            }
            const size_t count = order.size() - first;
            if (count == 1) {
                // Taken out again so that the ranges in order stay dense. Points 0 to 4 with edges
                // 0-2 and 3-4 give order 0, 2, 3, 4 and single 1, hence groups starting at 0, 2
                // and 4 with 2, 2 and 1 points.
                order.pop_back();
                singles.push_back(i);
                continue;
            }
            PointGroup group;
            group.entry = ei;
            group.number = number++;
            group.first = static_cast<int32_t>(first);
            group.count = static_cast<int32_t>(count);
            made.push_back(group);
        }
        if (!singles.empty()) {
            PointGroup group;
            group.entry = ei;
            group.number = number++;
            // Must be read before the singles are appended, as it is the place where they begin.
            group.first = static_cast<int32_t>(order.size());
            group.count = static_cast<int32_t>(singles.size());
            order.insert(order.end(), singles.begin(), singles.end());
            made.push_back(group);
        }
        e.groupCount = number;

        // The per-point arrays in group order.
        if (e.groupCount > 1) {
            // A lone group spans the entire entry in whatever order, so this is needed only for
            // several. The copy keeps values from being overwritten before they are read: indices
            // 10, 11, 12, 13, 14 with order 0, 2, 3, 4, 1 become 10, 12, 13, 14, 11.
            auto reorder = [&order](auto& values) {
                auto copy = values;
                for (size_t k = 0; k < order.size(); k++) values[k] = copy[size_t(order[k])];
            };
            // The arrays must change together to stay parallel, so a further per-point array in
            // the entry has to be reordered here as well.
            reorder(e.pointIndex);
            reorder(e.savedPosition);
            reorder(e.workingPosition);
            reorder(e.pointNormal);
            reorder(e.offset);
        }

        // Centres and mean selected-face normals, the normal carried into
        // object space by the component's base orientation.
        std::vector<int32_t> groupOf(size_t(mesh->pointCount), -1);
        // Covers only this entry's groups; made also holds those of earlier entries. The centre is
        // the plain average of the current positions, in the component's local frame.
        for (size_t g = size_t(e.firstGroup); g < made.size(); g++) {
            PointGroup& group = made[g];
            Point3 sum;
            for (int32_t k = 0; k < group.count; k++) {
                const int32_t n = e.pointIndex[size_t(group.first + k)];
                Point3 p;
                mesh->GetPoint(n, p);
                sum = sum + p;
                groupOf[size_t(n)] = static_cast<int32_t>(g);
            }
            group.centre = group.count > 0 ? sum * (1.0f / static_cast<float>(group.count)) : Point3{};
        }
        std::vector<Point3> normalSum(made.size());
        std::vector<int32_t> faces(made.size(), 0);
        for (int f = 0; f < mesh->faceCount; f++) {
            if (!(mesh->faces[f].flags & FACE_SELECTED) || mesh->faces[f].edgeCount <= 0) continue;
            // One corner is enough to find the group, because the marked edges of a selected face
            // join all its corners into the same piece.
            const int32_t corner = mesh->GetFacePoint(f, 0);
            if (corner < 0 || corner >= mesh->pointCount || groupOf[size_t(corner)] < 0) continue;
            // Recomputed first, so the mean follows the points where they are now.
            mesh->ComputeFaceNormal(f);
            Point3 normal;
            if (!mesh->GetFaceNormal(f, normal)) continue;
            normalSum[size_t(groupOf[size_t(corner)])] = normalSum[size_t(groupOf[size_t(corner)])] + normal;
            faces[size_t(groupOf[size_t(corner)])]++;
        }
        const Quaternion& base = e.meshComponent->GetBase().orientation;
        for (size_t g = size_t(e.firstGroup); g < made.size(); g++) {
            Point3 normal{0, 0, 1};
            if (faces[g] > 0) {
                const Point3 mean = normalSum[g] * (1.0f / static_cast<float>(faces[g]));
                const float lengthSquared = mean.LengthSquared();
                // Opposite faces can cancel out: (0, 0, 1) and (0, 0, -1) have a mean of zero,
                // which cannot be normalized, so the default Z direction stays. A group without
                // selected faces uses the same default.
                if (lengthSquared > 1e-20f) normal = mean * (1.0f / std::sqrt(lengthSquared));
            }
            // A quaternion near zero holds no rotation, so the normal is then left unturned.
            if (base.Dot(base) >= 1e-6f) base.RotateVector(normal);
            made[g].normal = normal;
        }
        // The marks are working flags on the mesh itself, so they are removed before other code
        // reads them.
        mesh->ClearMarks();
    }
    return made;
}

void PointEditSelection::Regroup(bool oneGroupPerEntry)
{
    // Replaces the constructor's one-per-entry groups, including its spare one, so group numbers
    // held from before are invalid. Paths have no group from here on.
    groups = BuildGroups(oneGroupPerEntry);
    groupTotal = static_cast<int32_t>(groups.size());
}

// ---- The editor's element pick ----

namespace {

// The path whose spline it is, among the object's top-level components.
PathCom* FindPathOfSpline(Object* object, const Bezier* spline)
{
    for (ComRec* c = object ? object->FirstComponent() : nullptr; c; c = c->NextComponent()) {
        auto* path = c->kind == SHAPE_PATH ? dynamic_cast<PathCom*>(c) : nullptr;
        if (!path) continue;
        // Spline numbers run until GetSpline answers null. A null spline therefore matches
        // nothing, and the caller may get a null path.
        for (int32_t s = 0; path->GetSpline(s); s++)
            if (path->GetSpline(s) == spline) return path;
    }
    return nullptr;
}

// The view's depth axis in world space: the third column of its inverse
// rotation.
Point3 ViewDepthAxis(ViewPane* view)
{
    Float4x4 inverse;
    view->GetInverseRotation(inverse);
    return {inverse.At(0, 2), inverse.At(1, 2), inverse.At(2, 2)};
}

} // namespace

// Tries points, then edges, then faces, and lets a later kind replace an earlier one by closeness
// to the pointer or by depth, where a larger depth is nearer to the viewer. Global switches are
// changed for the search and put back at the end, so a return added in between would have to
// restore them too.
bool Edit3D::PickMeshElement(ViewPane* view, int32_t x, int32_t y, PickIdentity* out)
{
    if (!out) return false;
    out->SetNothing();
    Object* document = state.object;
    if (!view || !document) return false;
    // While one face side only takes part, the meshes' facing decides what
    // the pick may find; a mesh just made or changed has none for this view
    // yet, so it is brought up to date first.
    if (FaceSideFilter()) document->TransformMeshesForView(view);

    const ElementKindSwitches saved = ElementKinds;
    // Meshes draw their points for the pick only while they show them.
    const bool savedPointsShown = theMeshDrawFlags.pointsShown;
    theMeshDrawFlags.pointsShown = true;
    // Bit 1 allows points and knots, bit 2 edges and segments, bit 4 faces. A kind is sought only
    // when its user switch is on as well.
    const int32_t mask = state.hoverElementMask;
    const bool wantPoints = saved.effectivePoints && (mask & 1);
    const bool wantEdges = saved.effectiveEdges && (mask & 2);
    const bool wantFaces = saved.ComponentSelectFaces && (mask & 4);
    const bool wide = mode == MODE_POINT_EDIT && tool == ToolTopoKnife;
    // Solid views draw points and edges for the pick only as the user's
    // display options show them.
    const int32_t shading = EffectiveShading(view);
    const bool solid = shading == 1 || shading == 2;
    if (shading == 1) {
        ElementKinds.effectivePoints = saved.effectivePoints && theGuiOptions.flatPoints;
        ElementKinds.effectiveEdges = saved.effectiveEdges && theGuiOptions.flatOutline;
    } else if (shading == 2) {
        ElementKinds.effectivePoints = saved.effectivePoints && theGuiOptions.smoothPoints;
        ElementKinds.effectiveEdges = saved.effectiveEdges && theGuiOptions.smoothOutline;
    }

    // Subdivision cages draw their points and edges for the pick with the
    // unrestricted switches, so the pick runs whenever they are wanted.
    const bool savedPickPoints = PickSavedSelectPoints, savedPickEdges = PickSavedSelectEdges;
    PickSavedSelectPoints = solid ? saved.effectivePoints : true;
    PickSavedSelectEdges = solid ? saved.effectiveEdges : true;

    // Lower than any real depth, so whatever is found first lies in front of it.
    float bestDepth = -1e30f;
    float pointDistance = 0.0f;
    bool pointClose = false, edgeClose = false;
    if (wantPoints) {
        SimpleSolid* mesh = nullptr;
        int32_t point = -1;
        float depth = 0.0f;
        if (document->PickPoint(view, x, y, &mesh, &point, &depth, &pointDistance, wide ? 32 : 16, -1, -1) && mesh) {
            out->SetMeshElement(PICK_POINT, mesh, point);
            bestDepth = depth;
            pointClose = pointDistance <= 8.0f;
        } else {
            Bezier* spline = nullptr;
            int32_t third = 0, index = 0;
            if (document->PickKnot(view, x, y, &spline, &third, &index) && spline) {
                out->SetSplineElement(PICK_KNOT, spline, FindPathOfSpline(document, spline), index);
                pointClose = true;
                // Places the knot in front of any surface, so the face test below cannot replace
                // it. The edge search is skipped for a knot altogether.
                bestDepth = 1e10f;
            }
        }
    }
    if (wantEdges && out->kind != PICK_KNOT) {
        SimpleSolid* mesh = nullptr;
        int32_t edge = 0;
        float depth = 0.0f, distance = 0.0f;
        // When faces are wanted too, the reach of edges is halved so that more of a small face's
        // inside remains for picking the face.
        const int radius = wide ? 32 : wantFaces ? 8 : 16;
        if (document->PickEdge(view, x, y, &mesh, &edge, &depth, &distance, radius) && mesh && edge > 0) {
            edgeClose = distance <= 4.0f;
            bool take = false;
            if (out->kind == PICK_NOTHING) take = true;
            else if (!pointClose) take = pointDistance > distance;
            else {
                int p = -1, q = -1;
                const bool endOfEdge =
                    out->mesh == mesh && mesh->GetEdgePoints(edge, p, q) && (out->index == p || out->index == q);
                // A point close to the pointer yields only to an edge within 4 units that lies in
                // front of it and does not end in it. Otherwise the end points of an edge could
                // hardly be picked.
                take = !endOfEdge && edgeClose && bestDepth > depth;
            }
            if (take) {
                out->SetMeshElement(PICK_EDGE, mesh, edge);
                bestDepth = depth;
            }
        } else {
            Bezier* spline = nullptr;
            int32_t third = 0, index = 0;
            if (document->PickSplineSegment(view, x, y, &spline, &third, &index) && spline) {
                out->SetSplineElement(PICK_SEGMENT, spline, FindPathOfSpline(document, spline), index);
                bestDepth = 1e10f;
            }
        }
    }
    // Solid views look for a face even when faces are not wanted, because the surface may hide the
    // point or edge found so far. The switch is forced on for that search.
    if (solid || (wantFaces && out->kind == PICK_NOTHING)) {
        ElementKinds.ComponentSelectFaces = true;
        SimpleSolid* mesh = nullptr;
        int32_t face = -1;
        float depth = 0.0f;
        if (document->PickFace(view, x, y, &mesh, &face, &depth) && mesh && face >= 0) {
            bool take = false;
            bool keep = false;
            // A point that is a corner of the found face, or below an edge that borders it, lies
            // on that surface and is not hidden by it, so it stays picked if it was close enough
            // to the pointer.
            if (out->kind == PICK_POINT) keep = (pointClose || wide) && out->mesh == mesh &&
                                                mesh->FindCornerOfPoint(face, out->index) >= 0;
            else if (out->kind == PICK_EDGE) {
                bool found = false;
                for (int k = 0; k < mesh->GetFaceEdgeCount(face) && !found; k++)
                    found = std::abs(mesh->GetFaceEdge(face, k)) == out->index;
                keep = (edgeClose || wide) && out->mesh == mesh && found;
            }
            if (out->kind == PICK_NOTHING) take = true;
            else if (!keep) {
                // A face seen edge on may lie a little behind the point or
                // edge it hides: the allowance grows with its slope.
                Point3 normal;
                mesh->GetFaceNormal(face, normal);
                // The face normal is in the mesh's local frame and must be turned by the owner's
                // orientation before it can be compared with the view's depth axis.
                if (ComRec* owner = document->FindComponentByMesh(mesh)) {
                    Quaternion q;
                    owner->GetGlobalOrientation(q);
                    q.RotateVector(normal);
                }
                const float nz = Dot(normal, ViewDepthAxis(view));
                Point3 origin, moved;
                // Moves by one pixel sideways from zero, so the length of the result is the size
                // of a pixel in world units.
                view->MovePointByScreenDelta(moved, 1.0f, 0.0f, 0.0f);
                const float pixel = (moved - origin).Length();
                // The depth change across one pixel is the tangent of the face's tilt times the
                // pixel size. With nz = 0.6 that is 0.8 / 0.6, about 1.33 pixels, so the face must
                // be about 2.67 pixels nearer to win. Below 0.01 the tangent grows without bound
                // and is held at 100.
                const float slope =
                    std::fabs(nz) >= 0.01f ? std::fabs(std::sqrt(std::max(0.0f, 1.0f - nz * nz)) / nz) * pixel
                                           : 100.0f * pixel;
                take = depth - 2.0f * slope > bestDepth;
            }
            if (take) out->SetMeshElement(PICK_FACE, mesh, face);
        }
    }
    // A surface in front hides what lies behind it and is not pickable itself.
    if (solid && !wantFaces && out->kind == PICK_FACE) out->SetNothing();
    ElementKinds = saved;
    PickSavedSelectPoints = savedPickPoints;
    PickSavedSelectEdges = savedPickEdges;
    theMeshDrawFlags.pointsShown = savedPointsShown;
    return out->kind != PICK_NOTHING;
}

// Button 1 clears the old selection first, so the pick replaces it; other buttons keep it. The
// calls stand to the left of || so that each one runs even when changed is already true.
bool Edit3D::SelectPick(int32_t button, PickIdentity* pick)
{
    bool changed = false;
    Object* document = state.object;
    if (button == 1 && document) {
        for (ComRec* c = document->FirstComponent(); c; c = c->NextComponent()) {
            changed = c->DeselectAllPoints() > 0 || changed;
            changed = c->DeselectAllEdges() > 0 || changed;
            changed = c->DeselectAllFaces() > 0 || changed;
        }
    }
    if (hover && hover->highlighted) {
        changed = hover->identity.Unhighlight() || changed;
        // Cleared along with the highlight so that the same hover element is not unhighlighted a
        // second time.
        hover->highlighted = false;
    }
    if (pick && pick->kind != PICK_NOTHING) {
        changed = pick->Unhighlight() || changed;
        changed = pick->Select(button == 2) || changed;
    }
    return changed;
}

// Pressing on an element that is already selected keeps the whole selection, so a drag can move
// all of it. An unselected element first becomes the sole selection. The result tells whether
// anything changed.
bool Edit3D::SelectPickForDrag(PickIdentity* pick)
{
    if (!pick || pick->kind == PICK_NOTHING) return false;
    if (pick->IsSelected()) return pick->Unhighlight();
    bool changed = false;
    if (Object* document = state.object) {
        for (ComRec* c = document->FirstComponent(); c; c = c->NextComponent()) {
            changed = c->DeselectAllPoints() > 0 || changed;
            changed = c->DeselectAllEdges() > 0 || changed;
            changed = c->DeselectAllFaces() > 0 || changed;
        }
    }
    changed = pick->Select(false) || changed;
    changed = pick->Unhighlight() || changed;
    return changed;
}
