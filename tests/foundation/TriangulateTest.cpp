/*
 * Checks outline triangulation at two levels: TriangulateOutline through its returned indices, and
 * TriangulationPool through its half-edge structure. Helpers build contours, run the
 * triangulation, and compare the triangles with an independent even-odd test, the expected area
 * and the outline's edges. Failures must return status 0 with no triangles. Pool tests then insert
 * points and constraints directly and check the links, the Delaunay property and the survival of
 * constrained edges.
 */
#include "foundation/Triangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

// The axes u and v index the coordinates of Point3, so 1 and 2 mean the (y, z) plane. They affect
// only the checks and are not passed to the triangulation.
struct Outline {
    std::string name;
    std::vector<std::vector<Point3>> contours;
    float area; // of the region inside by the even-odd rule
    int u = 0, v = 1; // the plane the triangulation should choose
};

// The -1 values cannot be mistaken for a result, so a call that leaves them unwritten shows up.
struct Result {
    int status = -1;
    int count = -1;
    std::vector<int32_t> indices;
};

// Returned indices count through the contours in this joined order, so index 4 after a four-point
// contour is the first point of the second.
std::vector<Point3> Flatten(const std::vector<std::vector<Point3>>& contours)
{
    std::vector<Point3> all;
    for (const auto& c : contours) all.insert(all.end(), c.begin(), c.end());
    return all;
}

Result Triangulate(const std::vector<std::vector<Point3>>& contours)
{
    std::vector<Point3> points = Flatten(contours);
    std::vector<int> lengths;
    for (const auto& c : contours) lengths.push_back(int(c.size()));
    Result r;
    int added = -1;
    // Both outputs start with values the call must replace: a count of -1 and a non-null pointer.
    // Taking the address of the first element requires at least one point.
    Point3* addedPoints = &points[0];
    r.status = TriangulateOutline(points.data(), lengths.data(), Quaternion{}, Point3{}, int(lengths.size()),
                                  r.count, r.indices, &added, &addedPoints);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(addedPoints, nullptr);
    return r;
}

// Twice the signed area in the plane (u, v); negative for clockwise corners.
double Area2(const Point3& a, const Point3& b, const Point3& c, int u, int v)
{
    // Widening to double before subtracting keeps the differences of float coordinates from being
    // rounded to float.
    return (double(b[u]) - a[u]) * (double(c[v]) - a[v]) - (double(b[v]) - a[v]) * (double(c[u]) - a[u]);
}

// Counts the edges crossed by a ray from the point towards larger u; an odd count means inside. In
// a 0..4 square with a 1..3 hole, the ray from (2, 2) crosses at 3 and 4, so the point is outside.
bool InsideEvenOdd(const std::vector<std::vector<Point3>>& contours, double pu, double pv, int u, int v)
{
    bool inside = false;
    for (const auto& c : contours)
        for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
            const Point3 &a = c[i], &b = c[j];
            // Treating one end as above and the other as not above counts a shared corner once. It
            // also skips edges of constant v, which would divide by zero.
            if ((a[v] > pv) != (b[v] > pv) && pu < (b[u] - a[u]) * (pv - a[v]) / (double(b[v]) - a[v]) + a[u])
                inside = !inside;
        }
    return inside;
}

// The triangles cover exactly the inside: clockwise, centred inside, summing to
// the area, and every outline edge is an edge of some triangle.
void ExpectCoversInside(const Outline& o, const Result& r)
{
    SCOPED_TRACE(o.name);
    // A failed ASSERT leaves only this helper, and the calling test carries on. The status and
    // size must hold before the indices are read.
    ASSERT_EQ(r.status, 1);
    ASSERT_EQ(r.indices.size(), size_t(3 * r.count));
    const std::vector<Point3> all = Flatten(o.contours);
    double area = 0;
    std::set<std::pair<int, int>> edges;
    for (int t = 0; t < r.count; t++) {
        const int* k = &r.indices[3 * t];
        // The range check must come before the indices are used to fetch points.
        for (int i = 0; i < 3; i++) ASSERT_TRUE(k[i] >= 0 && k[i] < int(all.size())) << k[i];
        const Point3 &a = all[k[0]], &b = all[k[1]], &c = all[k[2]];
        const double a2 = Area2(a, b, c, o.u, o.v);
        EXPECT_LE(a2, 0.0) << "triangle " << t << " winds counterclockwise";
        // Clockwise triangles have negative a2, so subtracting half of it adds their positive
        // area.
        area -= a2 / 2;
        // Triangles without area are allowed, but their centroid may lie on the outline, where the
        // inside test has no firm answer.
        if (a2 != 0.0) {
            const double cu = (double(a[o.u]) + b[o.u] + c[o.u]) / 3, cv = (double(a[o.v]) + b[o.v] + c[o.v]) / 3;
            EXPECT_TRUE(InsideEvenOdd(o.contours, cu, cv, o.u, o.v)) << "triangle " << t << " centroid " << cu
                                                                      << "," << cv;
        }
        // Sorting the two ends drops the direction, so an edge is found whichever way its triangle
        // runs.
        for (int i = 0; i < 3; i++) edges.insert(std::minmax(k[i], k[(i + 1) % 3]));
    }
    EXPECT_NEAR(area, o.area, 1e-4 * o.area);
    // Points in the same place join as the first of them.
    std::vector<int> first(all.size());
    // The search stops at i at the latest, because a point equals itself. If point 4 repeats point
    // 0, first[4] becomes 0.
    for (size_t i = 0; i < all.size(); i++)
        for (first[i] = 0; !(all[first[i]] == all[i]);) first[i]++;
    int base = 0;
    for (const auto& c : o.contours) {
        const int n = int(c.size());
        for (int i = 0; i < n; i++) {
            const int a = first[base + i], b = first[base + (i + 1) % n];
            // Two neighbours at the same place leave no edge to look for, as with a closing repeat
            // of the first point.
            if (a != b) {
                EXPECT_TRUE(edges.count(std::minmax(a, b))) << "outline edge " << a << "-" << b << " missing";
            }
        }
        base += n;
    }
}

std::vector<Point3> Square(float x0, float y0, float size, bool clockwise = false)
{
    std::vector<Point3> s = {{x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}};
    // Swapping the second and fourth corners reverses the direction and keeps the starting corner.
    if (clockwise) std::swap(s[1], s[3]);
    return s;
}

// Corners run counterclockwise from angle 0. The polygon's area is n / 2 * radius² * sin(2π / n),
// which the callers use as the expected value.
std::vector<Point3> Circle(int n, float radius, float cx = 0, float cy = 0)
{
    std::vector<Point3> c;
    for (int i = 0; i < n; i++) {
        const double a = 2 * 3.14159265358979 * i / n;
        c.push_back({float(cx + radius * std::cos(a)), float(cy + radius * std::sin(a)), 0});
    }
    return c;
}

// Teeth of height 5 rising from valleys just above the long straight base,
// which is the closing edge: the base crosses about one edge per tooth.
std::vector<Point3> Saw(int teeth)
{
    // Odd x values are tips at 5.1 and even ones valleys at 0.1. Five teeth give 11 points, with
    // the base running from (10, 0) back to (0, 0).
    std::vector<Point3> s = {{0, 0, 0}};
    for (int i = 1; i < 2 * teeth; i++) s.push_back({float(i), i % 2 ? 5.1f : 0.1f, 0});
    s.push_back({float(2 * teeth), 0, 0});
    return s;
}

// Sums the cross products of successive corners and takes the absolute value, so the direction
// does not matter. It ignores z and suits a single contour in the xy plane that does not cross
// itself.
float ShoelaceArea(const std::vector<Point3>& c)
{
    double area = 0;
    for (size_t i = 0; i < c.size(); i++) area += Cross(Point2{c[i].x, c[i].y}, Point2{c[(i + 1) % c.size()].x, c[(i + 1) % c.size()].y});
    return float(std::fabs(area) / 2);
}

// Checks the half-edge structure: closed triangles, symmetric twins, clockwise
// corners.
void ExpectConsistent(const TriangulationPool& pool)
{
    for (int t = 0; t < pool.triangleCount; t++) {
        const TriangulationTriangle& tri = pool.triangles[t];
        for (int k = 0; k < 3; k++) {
            const TriangulationHalfEdge& h = pool.halfEdges[tri.edges[k]];
            ASSERT_EQ(h.triangle, t);
            ASSERT_EQ(h.next, tri.edges[(k + 1) % 3]);
            // A negative twin marks an edge with no neighbouring triangle, so it must not be used
            // as an index.
            if (h.twin >= 0) {
                const TriangulationHalfEdge& tw = pool.halfEdges[h.twin];
                ASSERT_EQ(tw.twin, tri.edges[k]);
                // Twins run in opposite directions: the twin starts where this half-edge ends,
                // which is the origin of the next one.
                ASSERT_EQ(tw.origin, pool.halfEdges[h.next].origin);
                // Both halves must carry the same flag, or a constraint would hold from one side
                // only.
                ASSERT_EQ(h.constraint, tw.constraint);
            }
        }
        const TriangulationPoint& a = pool.points[pool.halfEdges[tri.edges[0]].origin];
        const TriangulationPoint& b = pool.points[pool.halfEdges[tri.edges[1]].origin];
        const TriangulationPoint& c = pool.points[pool.halfEdges[tri.edges[2]].origin];
        const double area2 = (double(b.u) - a.u) * (double(c.v) - a.v) - (double(b.v) - a.v) * (double(c.u) - a.u);
        EXPECT_LE(area2, 0.0) << "triangle " << t;
    }
}

} // namespace

TEST(Triangulate, UnitSquareGivesTwoTriangles)
{
    // The output must be clockwise whichever way the input runs.
    for (bool clockwise : {false, true}) {
        const Result r = Triangulate({Square(0, 0, 1, clockwise)});
        ExpectCoversInside({"square", {Square(0, 0, 1, clockwise)}, 1.0f}, r);
        EXPECT_EQ(r.count, 2);
    }
}

TEST(Triangulate, SquareWithSquareHoleCoversOnlyTheRing)
{
    // The area is 16 - 4 = 12.
    const Outline ring{"ring", {Square(0, 0, 4), Square(1, 1, 2, true)}, 12.0f};
    const Result r = Triangulate(ring.contours);
    ExpectCoversInside(ring, r);
    // No triangle in the hole (1..3 x 1..3).
    const std::vector<Point3> all = Flatten(ring.contours);
    for (int t = 0; t < r.count; t++) {
        Point3 c = (all[r.indices[3 * t]] + all[r.indices[3 * t + 1]] + all[r.indices[3 * t + 2]]) / 3.0f;
        EXPECT_FALSE(c.x > 1 && c.x < 3 && c.y > 1 && c.y < 3) << "triangle " << t << " lies in the hole";
    }

    // The pool behind it: a sound structure whose outline edges are constraints.
    const int lengths[] = {4, 4};
    const auto pool = BuildOutlineTriangulation(all.data(), lengths, 2);
    ASSERT_TRUE(pool);
    ExpectConsistent(*pool);
    for (int c = 0; c < 2; c++)
        for (int i = 0; i < 4; i++) {
            // Pool indices 0 to 3 are the corners of the bounding box, so input point k is pool
            // point 4 + k. The second contour's last edge therefore runs from 11 back to 8.
            const int a = 4 + 4 * c + i, b = 4 + 4 * c + (i + 1) % 4;
            // FindHalfEdge depends on direction, so the edge is looked up both ways.
            const int h = pool->FindHalfEdge(a, b) >= 0 ? pool->FindHalfEdge(a, b) : pool->FindHalfEdge(b, a);
            ASSERT_GE(h, 0);
            EXPECT_TRUE(pool->halfEdges[h].constraint);
            EXPECT_TRUE(pool->points[a].constrained);
        }
}

TEST(Triangulate, CoversConcaveNestedAndSeparateOutlines)
{
    // Ten corners, 36 degrees apart, alternate between radius 3 and radius 1, which makes every
    // second corner concave.
    std::vector<Point3> star;
    for (int i = 0; i < 10; i++) {
        const double a = 3.14159265358979 * i / 5, radius = i % 2 ? 1.0 : 3.0;
        star.push_back({float(radius * std::cos(a)), float(radius * std::sin(a)), 0});
    }

    // A 7 by 3 block with three slots, each 1 wide and 2 deep: 21 - 6 = 15.
    std::vector<Point3> comb = {{0, 0, 0}, {7, 0, 0}, {7, 3, 0}, {6, 3, 0}, {6, 1, 0}, {5, 1, 0}, {5, 3, 0},
                                {4, 3, 0}, {4, 1, 0}, {3, 1, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0},
                                {1, 3, 0}, {0, 3, 0}};
    // The x = 5 plane is triangulated in (y, z); the y = −2 plane in (x, z).
    std::vector<Point3> sideways = {{5, 0, 0}, {5, 2, 0}, {5, 2, 3}, {5, 1, 1}, {5, 0, 3}};
    std::vector<Point3> upright = {{0, -2, 0}, {2, -2, 0}, {2, -2, 3}, {1, -2, 1}, {0, -2, 3}};

    // The island lies inside two contours, so the even-odd rule fills it again: 36 - 16 + 4 = 24.
    // The two tilted cases are 2 by 3 rectangles with a triangular notch of area 2, and they name
    // the axes in which winding and area are measured.
    const Outline cases[] = {
        {"L shape", {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}}, 3.0f},
        {"star", {star}, ShoelaceArea(star)},
        {"comb", {comb}, 21.0f - 3 * 2},
        {"two squares", {Square(0, 0, 1), Square(3, 0, 2)}, 5.0f},
        {"island in a hole", {Square(0, 0, 6), Square(1, 1, 4), Square(2, 2, 2)}, 36.0f - 16.0f + 4.0f},
        {"circle", {Circle(64, 10)}, float(64 * 50 * std::sin(2 * 3.14159265358979 / 64))},
        {"plane x = 5", {sideways}, 6.0f - 2.0f, 1, 2},
        {"plane y = -2", {upright}, 6.0f - 2.0f, 0, 2},
    };
    for (const Outline& o : cases) ExpectCoversInside(o, Triangulate(o.contours));
}

TEST(Triangulate, ConsecutiveRepeatsKeepTheirIndices)
{
    // Index 3 repeats index 2 and is skipped; later indices still match the input.
    const Outline repeat{"repeat", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}}}, 1.0f};
    const Result r = Triangulate(repeat.contours);
    ExpectCoversInside(repeat, r);
    // Five input points with one repeat leave four corners, hence two triangles.
    EXPECT_EQ(r.count, 2);
    EXPECT_TRUE(std::find(r.indices.begin(), r.indices.end(), 3) == r.indices.end());
}

TEST(Triangulate, APointInTheSamePlaceAsAnEarlierOneJoinsAsThatPoint)
{
    // A closing repeat of the first point, and a second contour sharing a corner.
    const Outline shared{"shared corners",
                         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}}},
                         1.5f};
    const Result r = Triangulate(shared.contours);
    ExpectCoversInside(shared, r);
    EXPECT_EQ(r.count, 3);
    // Index 4 repeats point 0 and index 5 repeats point 2, so the second contour must refer to
    // point 2 at the shared corner.
    for (int32_t k : r.indices) EXPECT_TRUE(k != 4 && k != 5) << k; // the earlier copies are used
}

TEST(Triangulate, OutlinesWithoutAreaInTheChosenPlane)
{
    const std::vector<std::vector<Point3>> flat[] = {
        {{{1, 2, 3}}},                                   // a single point
        {{{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}},             // a line along x
        {{{2, 0, 5}, {2, 0, 1}}, {{2, 0, 3}, {2, 0, 0}}}, // along z, two contours
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},             // one point repeated
    };
    for (const auto& contours : flat) {
        const Result r = Triangulate(contours);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.count, 0);
        EXPECT_TRUE(r.indices.empty());
    }
    // A slanted line has extent in both axes: a closed polyline on it has no
    // area but triangulates.
    const Result slanted = Triangulate({{{0, 0, 0}, {1, 1, 0}}});
    // Here status is 1 although count is 0, unlike the cases above, so a count of 0 alone does not
    // mean failure.
    EXPECT_EQ(slanted.status, 1);
    EXPECT_EQ(slanted.count, 0);
}

TEST(Triangulate, TooManyPointsFailInsteadOfDroppingSome)
{
    const int limit = TriangulationPool::kMaxInputPoints;
    ASSERT_EQ(limit, 499);
    // Exactly 499 points must still succeed; the loop below starts one above that. The factor 5000
    // is half the squared radius.
    ExpectCoversInside({"full pool", {Circle(limit, 100)}, float(limit * 5000 * std::sin(2 * 3.14159265358979 / limit))},
                       Triangulate({Circle(limit, 100)}));
    for (int n : {limit + 1, 600}) {
        const Result r = Triangulate({Circle(n, 100)});
        EXPECT_EQ(r.status, 0) << n;
        EXPECT_EQ(r.count, 0);
        EXPECT_TRUE(r.indices.empty());
    }
    // The limit counts all contours together.
    const Result split = Triangulate({Circle(300, 100), Circle(200, 50)});
    // Each contour fits by itself, but 300 + 200 = 500 is one point too many.
    EXPECT_EQ(split.status, 0);
}

TEST(Triangulate, OutlineEdgesThatCantBeRestoredFail)
{
    // A long straight edge across many teeth is restored however many edges it crosses.
    ExpectCoversInside({"few teeth", {Saw(5)}, ShoelaceArea(Saw(5))}, Triangulate({Saw(5)}));
    ExpectCoversInside({"many teeth", {Saw(30)}, ShoelaceArea(Saw(30))}, Triangulate({Saw(30)}));

    // The last edge of a bow tie crosses the first.
    const std::vector<std::vector<Point3>> crossing[] = {
        {{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}},
        {Square(0, 0, 2), Square(1, 1, 2)},   // overlapping contours
        {{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}}, // the closing edge runs back through (1, 1)
    };
    // An outline that crosses itself or runs back over a point fails as a whole; no partial
    // triangles are returned.
    for (const auto& contours : crossing) {
        const Result r = Triangulate(contours);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.count, 0);
    }
}

TEST(TriangulationPool, InsertionKeepsTheTriangulationDelaunay)
{
    TriangulationPool pool;
    pool.SetupBoundingBox(-10, -10, 10, 10);
    // The fixed seed repeats the same points on every run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-5, 5);
    for (int i = 0; i < 200; i++) ASSERT_EQ(pool.InsertTriangulationPoint(coordinate(random), coordinate(random)), 4 + i);
    EXPECT_EQ(pool.pointCount, 204);
    // The box starts as two triangles and every point adds two, whether it splits one triangle
    // into three or two into four: 2 + 400 = 402.
    EXPECT_EQ(pool.triangleCount, 2 + 2 * 200);
    ExpectConsistent(pool);
    // No point lies inside the circumcircle of a neighbouring triangle.
    for (int e = 0; e < pool.halfEdgeCount; e++) {
        int p2, p3;
        pool.EdgeOppositeVertices(e, p2, p3);
        // Edges of the box have a triangle on one side only. They must be skipped here, before the
        // twin is used as an index below.
        if (p3 < 0) continue;
        const TriangulationPoint& a = pool.points[pool.halfEdges[e].origin];
        const TriangulationPoint& b = pool.points[pool.halfEdges[pool.halfEdges[e].twin].origin];
        // Gives the cosine of the angle at which c sees the edge a-b.
        auto cosine = [&](const TriangulationPoint& c) {
            const double ax = a.u - c.u, ay = a.v - c.v, bx = b.u - c.u, by = b.v - c.v;
            return (ax * bx + ay * by) / std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
        };
        // Two opposite angles add up to at most 180 degrees exactly when their cosines sum to at
        // least 0. In a square both are 90 degrees, the sum is 0 and either diagonal passes; the
        // small tolerance absorbs rounding there.
        EXPECT_GE(cosine(pool.points[p2]) + cosine(pool.points[p3]), -1e-6) << "edge " << e;
    }
    // Outside the rectangle nothing holds the point.
    EXPECT_EQ(pool.InsertTriangulationPoint(11, 0), -1);
}

TEST(TriangulationPool, ConstraintsAcrossManyEdges)
{
    // Two columns of points either side of x = 0: the segment from (0, 0) to
    // (0, rows + 1) crosses about two edges per row.
    for (int rows : {4, 30}) {
        TriangulationPool pool;
        pool.SetupBoundingBox(-10, -10, 10, 50);
        const int a = pool.InsertTriangulationPoint(0, 0);
        for (int i = 1; i <= rows; i++) {
            pool.InsertTriangulationPoint(-1, float(i));
            pool.InsertTriangulationPoint(1, float(i) + 0.5f);
        }
        const int b = pool.InsertTriangulationPoint(0, float(rows + 1));
        // The edge must be absent beforehand, otherwise the insertion below would have nothing to
        // restore.
        ASSERT_EQ(pool.FindHalfEdge(a, b), -1);
        const bool restored = pool.InsertConstraintEdge(a, b);
        // EXPECT instead of ASSERT lets the structure be checked even when the edge could not be
        // restored.
        EXPECT_TRUE(restored) << rows << " rows";
        ExpectConsistent(pool);
        // The crossed marks must be back at 0 on every half-edge once the insertion is done.
        for (int e = 0; e < pool.halfEdgeCount; e++) EXPECT_EQ(pool.halfEdges[e].crossed, 0);
        if (restored) {
            const int h = pool.FindHalfEdge(a, b) >= 0 ? pool.FindHalfEdge(a, b) : pool.FindHalfEdge(b, a);
            ASSERT_GE(h, 0);
            EXPECT_TRUE(pool.halfEdges[h].constraint);
            // A constraint is never flipped away by later insertions.
            pool.InsertTriangulationPoint(0.1f, 2.0f);
            // Both new points lie 0.1 from the constrained segment, one on each side, so the
            // triangles beside it have to change while the edge itself stays.
            pool.InsertTriangulationPoint(-0.1f, 3.0f);
            EXPECT_TRUE(pool.FindHalfEdge(a, b) >= 0 || pool.FindHalfEdge(b, a) >= 0);
            ExpectConsistent(pool);
        }
    }
    TriangulationPool pool;
    pool.SetupBoundingBox(0, 0, 1, 1);
    // A new pool holds just points 0 to 3. Equal ends, an index one past the last point and a
    // negative index are each refused.
    EXPECT_FALSE(pool.InsertConstraintEdge(1, 1));
    EXPECT_FALSE(pool.InsertConstraintEdge(0, 4));
    EXPECT_FALSE(pool.InsertConstraintEdge(-1, 2));
}
