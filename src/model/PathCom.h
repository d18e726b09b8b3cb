// PathCom: the spline path component (kind 5). It owns one or more spatial
// Bezier outlines, edited knot by knot, and no mesh of its own. It is drawn
// as its curves and knots, converts to a polyline mesh, joins other paths and
// is the profile or outline of the spline builders (lathe, extrude, extrude
// along a path, fill), which make new mesh components from it.
//
// Knot values are in the path's local frame; the base placement takes them
// into the object. Every user edit is undone through an UndoEditPathCom
// record holding whole-path clones.
#pragma once

#include "model/ComRec.h"

#include <cstdint>
#include <memory>
#include <vector>

class Bezier;
class MeshCom;
class PKnot;

class PathCom : public ComRec {
public:
    // One empty spline, Extendable on.
    PathCom();
    // Copies of the first n splines (each made spatial); n < 1 gives the one
    // empty spline. The caller keeps its splines.
    PathCom(Bezier* const* source, int32_t n);
    ~PathCom() override;

    const char* GetClassName() override { return "PathCom"; }
    const char* GetKindName() override { return "path"; }
    PathCom* Clone() override;
    // Old flag plus the number of knots that were selected.
    bool Deselect() override;
    void Draw(Draw3D* drawer, int passKind, int pass) override;
    void DrawLabels(Draw3D* drawer, ViewProjection* view) override;
    int EditProperties(UndoList* undo) override;
    int GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                             bool selectedElementsOnly) override;
    int CenterPivot() override;
    int IsSelectableOfKind(int32_t wantedKind, int mode, bool includeUnselected) override;
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;
    int TransformPoints(const Float4x4& matrix, bool allPoints, PointTransform* hook, UndoList* undo) override;
    int TransformShape(const Float4x4& matrix, float xScale, float yScale, int flag, UndoList* undo) override;
    bool HasEditablePoints() override { return true; }
    void CollectSelected(ComRec** array, int* count, int32_t wantedKind, int mode, bool includeUnselected) override;
    int ConvertToMesh(Object* object, ComRec** out, bool force) override;
    int SelectPointsInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object) override;
    int DeselectAllPoints() override;

    // ---- Own operations (spline index s, knot index k) ----
    void FreeSplines();
    // Takes the other's Extendable, count and copies of its splines; the
    // restoring step of the path's undo record.
    void CopySplines(const PathCom& other);
    // Index of the new knot; 0 for a bad s.
    int32_t AddKnot(int32_t s, const Point3& point);
    bool SetKnotValue(int32_t s, int32_t k, const Point3& point);
    void SetKnotCorner(int32_t s, int32_t k);
    bool RefreshKnot(int32_t s, int32_t k);
    Bezier* GetSpline(int32_t s);
    PKnot* GetKnot(int32_t s, int32_t k);
    bool GetKnotValue(int32_t s, int32_t k, Point3& out);
    // which: 1 out tangent, 2 in tangent, 3 third vector.
    bool GetKnotVector(Point3& out, int32_t s, int32_t k, int32_t which);
    // Index and value of each selected knot of spline s, in knot order; the
    // caller sizes both arrays to the knot count.
    void GetSelectedKnots(int32_t s, int32_t* indices, Point3* points);
    bool PickKnot(ViewProjection* view, int32_t x, int32_t y, int32_t& s, int32_t& k);
    bool PickSegment(ViewProjection* view, int32_t x, int32_t y, int32_t& s, int32_t& segment);
    // The handle number (1 out, 2 in, 3 third vector) or 0.
    int32_t PickTangentHandle(ViewProjection* view, int32_t x, int32_t y, int32_t& s, int32_t& handle);
    int32_t PickInSplines(ViewProjection* view, int32_t x, int32_t y, int32_t& index,
                          bool (Bezier::*pick)(ViewProjection*, const float*, int32_t, int32_t, int32_t&));
    // s, or every spline for -1.
    void RecomputeSplines(int32_t s);
    // Takes ownership of n splines of a path based at origin, moving them into
    // this path's frame.
    void AppendSplines(Bezier** source, int32_t n, const Point3& origin);
    // Takes the other path's splines; it is left with none.
    void JoinPath(PathCom& other);
    // Moves the base placement into the knots; the base becomes the identity.
    void BakePlacement();
    void DrawSelectedKnotLabels(Draw3D* drawer, ViewProjection* view);

    // ---- Spline-to-mesh builders (PathBuilders.cpp) ----
    // axis 'X', 'Y' or 'Z'; modes 0 closed, 1 point, 2 open; n sections.
    // Null (with a notice) for fewer than 3 sections or a first spline of
    // fewer than 2 samples.
    MeshCom* BuildLathe(char axis, const Float4x4& matrix, int startMode, int endMode, int sections);
    // flags: bit 0 texture coordinates, 1 start cap, 2 end cap, 3 untessellated
    // caps. Null for a malformed spline, fewer than 1 segment or a spline of
    // fewer than 2 samples.
    MeshCom* BuildExtrusion(const Placement& placement, char axis, const Float4x4& matrix, float length, int segments,
                     int flags, bool keepOrigin);
    // This path is the profile; follows the other's first spline.
    MeshCom* ExtrudeAlongPath(PathCom* follow);
    MeshCom* BuildFill();
    MeshCom* BuildOutlineMesh();

    // Cap flags handed to ExtrudeAlongPath by the editor's extrude command.
    int32_t extrudeFlags = 0;

    std::vector<std::unique_ptr<Bezier>> splines;
    int32_t splineCount = 0;
    uint8_t Extendable = 1;

private:
    bool ValidKnot(int32_t s, int32_t k) const;
    bool Qualifies();
};

// The largest total of cap samples each way of capping an extrusion takes.
constexpr int kMaxUntessellatedCapPoints = 100;
int MaxTessellatedCapPoints();
