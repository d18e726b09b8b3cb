// What the Point Edit mode's move, rotate and scale tools share: a snapshot of
// the selected mesh points and path knots that a drag moves live, puts back
// when abandoned and writes for good, with undo records, when committed.
//
// Positions are in each component's local frame; matrices act on row vectors
// with the translation in the last row, as everywhere else.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <vector>

class ComRec;
class Object;
class PathCom;
class SimpleSolid;
class UndoList;

// The points of one entry that move together: an edge-connected piece of a
// selection, or the entry's loose points.
struct PointGroup {
    int32_t entry = 0;
    int32_t number = 0;  // within its entry
    int32_t first = 0;   // position of the first point in the entry's arrays
    int32_t count = 0;
    Point3 centre;
    Point3 normal{0, 0, 1};
};

// Entry kinds.
constexpr int32_t POINT_ENTRY_NONE = 0;
constexpr int32_t POINT_ENTRY_MESH = 3;
constexpr int32_t POINT_ENTRY_PATH = 5;

struct PointEditEntry {
    int32_t kind = POINT_ENTRY_NONE;
    ComRec* meshComponent = nullptr;   // borrowed; null without points
    PathCom* pathComponent = nullptr;  // borrowed; null without knots
    SimpleSolid* mesh = nullptr;       // borrowed
    uint8_t mirrored = 0;              // the mesh's X-mirror flag at the snapshot
    bool rebuildPending = false;       // the component's rebuild flag at the snapshot
    int32_t pointCount = 0;
    // Mesh point indices, or knot indices of the path's first spline.
    std::vector<int32_t> pointIndex;
    std::vector<Point3> savedPosition, workingPosition;
    std::vector<Point3> pointNormal;  // meshes only
    std::vector<Point3> offset;       // the scale tool's offsets from the group centre
    Quaternion componentOrientation;  // in object space
    Point3 pivotOrigin;
    Quaternion pivotOrientation;
    int32_t groupCount = 1;
    int32_t firstGroup = 0;
    Point3 moveAxisX, moveAxisY;  // the move tool's world travel per pixel
};

class PointEditSelection {
public:
    // Snapshots the selected points (selected points, ends of selected edges
    // and corners of selected faces) of every visible, unlocked mesh and
    // subdivision component, then the selected knots of every visible,
    // unlocked path. One group per entry until BuildGroups.
    explicit PointEditSelection(Object* object);
    PointEditSelection(const PointEditSelection&) = delete;
    PointEditSelection& operator=(const PointEditSelection&) = delete;

    // The current position of the n-th point over all entries; initial when n
    // is out of range.
    Point3 GetSelectedPoint(int32_t n, const Point3& initial = {}) const;
    // Writes the saved positions back.
    void RestoreSaved();
    // Writes the working positions; with a list, first appends the records
    // of the state before (the caller has opened the named step).
    void CommitWithUndo(UndoList* list);
    // Working = saved · m for the group's points. In an X-mirrored mesh the
    // modelled points (or, with editMirrorSide, the twins) are moved, their
    // counterparts follow mirrored and axis points keep x = 0.
    void TransformGroup(const Float4x4& m, int32_t group);
    // Working = saved + distance · normal (mesh entries).
    void OffsetAlongNormals(int32_t entry, float distance);
    // Working = saved + factors ⊙ offset (mesh entries).
    void OffsetScaled(int32_t entry, const Point3& factors);
    // Every working position on the grid of GridSpacing.
    void SnapToGrid();
    // The current positions of the group's first max points into out (which
    // is cleared first); false for a bad group.
    bool GetGroupPositions(int32_t group, Point3* out, int32_t max) const;
    // Regroups mesh entries into edge-connected pieces (selected edges and
    // edges of selected faces join points) plus one group of the loose points
    // per entry, or one group per mesh with oneGroupPerEntry; path entries get
    // no groups. Rearranges the entries' per-point arrays into group order,
    // computes each group's centre and mean selected-face normal (in object
    // space) and answers the groups.
    std::vector<PointGroup> BuildGroups(bool oneGroupPerEntry);
    // BuildGroups stored in groups and groupTotal.
    void Regroup(bool oneGroupPerEntry);

    Object* object = nullptr;
    int32_t meshEntryCount = 0;
    int32_t pathEntryCount = 0;
    int32_t entryCount = 0;
    int32_t selectedCount = 0;
    std::vector<PointEditEntry> entries;  // entryCount + 1
    int32_t groupTotal = 0;
    std::vector<PointGroup> groups;
    bool editMirrorSide = false;

private:
    void WriteEntry(PointEditEntry& e, const std::vector<Point3>& positions);
    void WritePoint(PointEditEntry& e, int32_t i, const Point3& p);
};
