// 2D triangulation of closed planar outlines: a constrained Delaunay
// triangulation built point by point inside a bounding rectangle, in fixed pools
// (no allocation during the work). Regions are told apart by the even-odd rule,
// so inner contours become holes.
#pragma once

#include "foundation/Installed.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>
#include <vector>

// The debug menu's "Show Tessellation" switch: while on, each triangulation
// is drawn on the screen and waits for "Click OK to continue".
extern bool ShowTessellation;

struct TriangulationPool;

// Shows a finished triangulation while "Show Tessellation" is on, placed by
// the orientation and then the position. The drawing code installs the one
// that draws on the screen; the base shows nothing.
class TessellationViewer {
public:
    virtual ~TessellationViewer() = default;
    virtual void Show(const TriangulationPool& pool, const Quaternion& orientation, const Point3& position)
    {
        (void)pool, (void)orientation, (void)position;
    }
};
extern Installed<TessellationViewer> theTessellationViewer;

struct TriangulationPoint {
    float u, v;
    uint8_t constrained; // ends a constraint edge
    int32_t number;      // the record's own position in the pool
};

// One side of a triangle edge, running from its origin to the origin of next.
struct TriangulationHalfEdge {
    int32_t next;     // next half-edge of the same triangle
    int32_t twin;     // the opposite half-edge in the neighbouring triangle, −1 on the border
    int32_t origin;   // point number
    int32_t triangle; // owning triangle
    uint8_t crossed;  // crosses the constraint being restored
    uint8_t constraint;
};

struct TriangulationTriangle {
    int32_t edges[3]; // half-edges in order, each the next of the one before
    uint8_t visited;
    uint8_t inside;
};

// Points 0 to 3 are the corners of the bounding rectangle; input point k is
// point k + 4, repeats that were skipped included. Every triangle winds
// clockwise in (u, v) with u to the right and v up.
struct TriangulationPool {
    static constexpr int kPointCapacity = 504;
    static constexpr int kHalfEdgeCapacity = 3024;
    static constexpr int kTriangleCapacity = 1008;
    // An insertion takes one point, six half-edges and two triangles and is made
    // only below these counts, which leaves room for 499 input points.
    static constexpr int kPointLimit = 503;
    static constexpr int kHalfEdgeLimit = 3018;
    static constexpr int kTriangleLimit = 1006;
    static constexpr int kMaxInputPoints = kPointLimit - 4;
    // A constraint is restored only when it crosses at most this many edges.
    static constexpr int kMaxCrossedEdges = 1024; // more than a full pool of edges

    TriangulationPoint points[kPointCapacity];
    int32_t pointCount = 0;
    TriangulationHalfEdge halfEdges[kHalfEdgeCapacity];
    int32_t halfEdgeCount = 0;
    TriangulationTriangle triangles[kTriangleCapacity];
    int32_t triangleCount = 0;

    TriangulationPool();

    // Corners 0 (umin, vmin), 1 (umin, vmax), 2 (umax, vmax), 3 (umax, vmin) and
    // the triangles 0-1-2 and 0-2-3.
    void SetupBoundingBox(float umin, float vmin, float umax, float vmax);
    // Adds the point and restores the Delaunay property around it. Returns the
    // point's number, or −1 when the pools are full or no triangle holds the
    // point. A point in the same place as an inserted one takes its slot but
    // joins the triangulation as that point, whose number is returned.
    int InsertTriangulationPoint(float u, float v);
    // Takes a point slot without inserting it (a repeat of the point before), so
    // that later numbers stay aligned with the caller's array. False when full.
    bool SkipPoint(float u, float v);
    // Makes the segment between two inserted points an edge of the triangulation
    // and marks it as a constraint. False when the numbers are invalid or the
    // edge can't be restored (it runs through another point, or crosses more
    // than kMaxCrossedEdges edges).
    bool InsertConstraintEdge(int a, int b);
    // Marks each triangle inside or outside, starting outside at corner 0 and
    // switching at every constraint.
    void ClassifyTriangles();

    // Bits 1, 2, 4 for the edges that p lies strictly outside of; 0 inside or
    // on the boundary.
    int PointInTriangleTest(int triangle, float u, float v) const;
    // The third corners of the edge's triangle and of its twin's triangle.
    void EdgeOppositeVertices(int edge, int& p2, int& p3) const;
    // Turns the edge into the other diagonal of its quadrilateral. False for a
    // constraint, a border edge or a quadrilateral that is not convex.
    bool FlipEdge(int edge);
    // The half-edge from a to b, or −1.
    int FindHalfEdge(int a, int b) const;

private:
    int LocatePoint(int triangle, float u, float v, int& onEdges) const;
    void SplitTriangle(int triangle, int p);
    void SplitEdge(int edge, int p);
    void LegalizeEdge(int edge);
    void FloodFillTriangles(int start, bool inside);
    bool SegmentsCross(int p1, int p2, int p3, int p4) const;
    int stack[kTriangleCapacity]; // scratch of the flood fill
};

// The body of TriangulateOutline: the pool with its triangles classified, or
// null when the outline can't be triangulated in full (no extent in one of the
// plane's axes, more than kMaxInputPoints points, or a contour edge that
// couldn't be restored). While ShowTessellation is on, the pool is drawn on
// the screen under the placement (orientation, then position) and the call
// waits for "Click OK to continue".
std::unique_ptr<TriangulationPool> BuildOutlineTriangulation(const Point3* points, const int* contourLengths,
                                                             int contourCount,
                                                             const Quaternion& orientation = Quaternion(),
                                                             const Point3& position = Point3());

// Triangulates contourCount closed outlines; contour k takes the next
// contourLengths[k] points and joins its last point to its first. The placement
// (orientation, position) is where an inspection drawing would show the result.
// Returns 1 with the inside triangles as 3·triangleCount indices into points
// (clockwise in the chosen plane: (y, z) when x varies least, else (x, z) when
// y varies least, else (x, y)), or 0 with no triangles when the outlines could
// not be triangulated in full. The two last outputs, for points the
// triangulation would add, always come back 0: it adds none.
int TriangulateOutline(const Point3* points, const int* contourLengths, Quaternion orientation,
                       Point3 position, int contourCount, int& triangleCount, std::vector<int32_t>& triangles,
                       int* addedPointCount = nullptr, Point3** addedPoints = nullptr);
