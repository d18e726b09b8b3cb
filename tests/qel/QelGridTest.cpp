// The uniform grid against a test of every triangle, its sizing rule, its
// cells and their containers, and its guards against boxes that are not
// finite and against cell counts out of all proportion.
#include "qel/QelGrid.h"
#include "qel/QelMesh.h"

#include "foundation/Trace.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Triangles that share no corners; each corner's u is the triangle's number,
// so that a hit's u names the triangle.
struct Soup {
    std::vector<Point3> points;

    void Add(const Point3& a, const Point3& b, const Point3& c) { points.insert(points.end(), {a, b, c}); }

    QelTriangleMesh* Mesh() const
    {
        const int n = int(points.size() / 3);
        std::vector<int32_t> indices(points.size()), slots(size_t(n), 0);
        std::vector<Point2> uvs(points.size());
        for (size_t i = 0; i < points.size(); i++) {
            indices[i] = int32_t(i);
            uvs[i] = {float(i / 3), 0.0f};
        }
        const std::vector<Point3> normals(points.size(), Point3{0, 0, 1});
        return new QelTriangleMesh(n, int(points.size()), 0, indices.data(), points.data(), normals.data(), nullptr,
                                   nullptr, uvs.data(), slots.data(), nullptr);
    }
};

Point3 RandomPoint(std::mt19937& random, float low, float high)
{
    std::uniform_real_distribution<float> c(low, high);
    return {c(random), c(random), c(random)};
}

Soup RandomSoup(int n, float box, float size, std::mt19937& random)
{
    Soup soup;
    for (int i = 0; i < n; i++) {
        const Point3 a = RandomPoint(random, -box, box);
        soup.Add(a, a + RandomPoint(random, -size, size), a + RandomPoint(random, -size, size));
    }
    return soup;
}

Soup ThinSoup(int n, std::mt19937& random)
{
    Soup soup;
    std::uniform_real_distribution<float> c(-10.0f, 10.0f), w(0.001f, 0.02f);
    for (int i = 0; i < n; i++) {
        const Point3 a{-10.0f, c(random), c(random)};
        soup.Add(a, {10.0f, a.y + w(random), a.z}, {10.0f, a.y, a.z + w(random)});
    }
    return soup;
}

Soup FlatSoup(int n, std::mt19937& random)
{
    Soup soup;
    std::uniform_real_distribution<float> c(-10.0f, 10.0f), d(-2.0f, 2.0f);
    for (int i = 0; i < n; i++) {
        const Point3 a{c(random), c(random), 0.0f};
        soup.Add(a, {a.x + d(random), a.y + d(random), 0.0f}, {a.x + d(random), a.y + d(random), 0.0f});
    }
    return soup;
}

QelRay RandomRay(std::mt19937& random, bool inside)
{
    QelRay ray;
    if (inside) {
        ray.origin = RandomPoint(random, -9.0f, 9.0f);
        ray.direction = RandomPoint(random, -1.0f, 1.0f);
    } else {
        ray.origin = RandomPoint(random, -30.0f, 30.0f);
        ray.direction = RandomPoint(random, -8.0f, 8.0f) - ray.origin;
    }
    ray.direction.Normalize();
    return ray;
}

// The nearest hit over every triangle, and whether any shadow hit exists.
struct BruteForce {
    bool hit = false;
    float t = kQelNoHit;
    int triangle = -1;
    bool shadow = false;
};

BruteForce TestEveryTriangle(const QelGrid& grid, const QelRay& ray)
{
    BruteForce best;
    QelShadeRecord sr(nullptr, 0);
    for (const QelShape* child : grid.children) {
        if (child->HasParts()) continue;
        float t;
        if (child->Hit(ray, t, sr) && t < best.t) {
            best = {true, t, int(std::lround(sr.u)), best.shadow};
        }
        if (!best.shadow && child->ShadowHit(ray, t)) best.shadow = true;
    }
    return best;
}

void ExpectGridMatchesBruteForce(const Soup& soup, int rays, const char* what)
{
    QelGrid grid;
    grid.AddObject(soup.Mesh());
    grid.SetupCells();
    std::mt19937 random(97);
    int hits = 0;
    for (int i = 0; i < rays; i++) {
        const QelRay ray = RandomRay(random, i % 2 == 1);
        const BruteForce expected = TestEveryTriangle(grid, ray);
        QelShadeRecord sr(nullptr, 0);
        float t = kQelNoHit, shadowT;
        const bool hit = grid.Hit(ray, t, sr);
        ASSERT_EQ(hit, expected.hit) << what << " ray " << i;
        ASSERT_EQ(grid.ShadowHit(ray, shadowT), expected.shadow) << what << " ray " << i;
        if (!hit) continue;
        hits++;
        ASSERT_NEAR(t, expected.t, 1e-5f * expected.t) << what << " ray " << i;
        ASSERT_EQ(int(std::lround(sr.u)), expected.triangle) << what << " ray " << i;
    }
    // The rays are aimed at the shapes: many of them hit.
    EXPECT_GT(hits, rays / 20) << what;
}

// Counts its deletions; a box of its own.
class CountedBox : public QelShape {
public:
    CountedBox(const Point3& lo, const Point3& hi, int* deleted) : lo(lo), hi(hi), deleted(deleted) {}
    ~CountedBox() override { ++*deleted; }
    void GetBoundingBox(Point3& minimum, Point3& maximum) const override
    {
        minimum = lo;
        maximum = hi;
    }
    bool Hit(const QelRay&, float&, QelShadeRecord&) const override { return false; }
    bool ShadowHit(const QelRay&, float&) const override { return false; }
    Point3 lo, hi;
    int* deleted;
};

}  // namespace

TEST(QelGrid, AgreesWithATestOfEveryTriangle)
{
    std::mt19937 random(1);
    ExpectGridMatchesBruteForce(RandomSoup(1000, 8.0f, 1.0f, random), 10000, "1000 triangles");
    ExpectGridMatchesBruteForce(ThinSoup(1000, random), 10000, "long thin triangles");
    ExpectGridMatchesBruteForce(FlatSoup(1000, random), 10000, "flat triangles");
}

TEST(QelGrid, AgreesWithATestOfEveryTriangleAtAHundredThousand)
{
    std::mt19937 random(2);
    // A test of every triangle costs 10^5 tests a ray: 500 rays keep it to
    // seconds under the sanitizers.
    ExpectGridMatchesBruteForce(RandomSoup(100000, 8.0f, 0.3f, random), 500, "100000 triangles");
}

TEST(QelGrid, SizesByTheRuleAndStartsWhereTheRayIs)
{
    int deleted = 0;
    QelGrid grid;
    grid.AddObject(new CountedBox({0, 0, 0}, {1, 1, 1}, &deleted));
    grid.SetupCells();
    ExpectPoint(grid.p0, {-0.0001f, -0.0001f, -0.0001f});
    ExpectPoint(grid.p1, {1.0001f, 1.0001f, 1.0001f});
    EXPECT_EQ(grid.nx, 3);
    EXPECT_EQ(grid.ny, 3);
    EXPECT_EQ(grid.nz, 3);
    EXPECT_EQ(grid.cells.size(), 27u);

    // A flat set: the z extent counts as 1, so z still gets cells by the rule
    // (s = (100 · 100 · 1 / 4)^(1/3) = 13.57, nz = trunc(2 / s + 1) = 1, nx = 15).
    QelGrid flat;
    for (int i = 0; i < 4; i++) {
        const float x = float(i) * 33.0f;
        flat.AddObject(new CountedBox({x, 0, 5}, {x + 1, 100, 5}, &deleted));
    }
    flat.AddObject(new CountedBox({100, 100, 5}, {100, 100, 5}, &deleted));
    flat.SetupCells();
    const float s = std::pow(100.0002f * 100.0002f * 1.0f / 5.0f, 0.3333333f);
    EXPECT_EQ(flat.nx, int(2 * 100.0002f / s + 1));
    EXPECT_EQ(flat.nz, int(2 * 1.0f / s + 1));
    EXPECT_GE(flat.nx, 10);
    EXPECT_EQ(flat.cells.size(), size_t(flat.nx) * flat.ny * flat.nz);
}

TEST(QelGrid, ARayThatMissesTheBoxVisitsNoCell)
{
    std::mt19937 random(3);
    QelGrid grid;
    grid.AddObject(RandomSoup(100, 5.0f, 1.0f, random).Mesh());
    grid.SetupCells();
    QelShadeRecord sr(nullptr, 0);
    float t;
    const int64_t before = QelGrid::CellVisitsOnThisThread();
    EXPECT_FALSE(grid.Hit({{50, 50, 50}, {0, 1, 0}}, t, sr));
    EXPECT_FALSE(grid.ShadowHit({{50, 0, 0}, {1, 0, 0}}, t));
    EXPECT_FALSE(grid.Hit({{50, 0, 0}, {0, 0, 0}}, t, sr));
    EXPECT_EQ(QelGrid::CellVisitsOnThisThread(), before);
    // A ray through the box visits cells.
    grid.Hit({{-50, 0, 0}, {1, 0, 0}}, t, sr);
    EXPECT_GT(QelGrid::CellVisitsOnThisThread(), before);
}

TEST(QelGrid, SharedCellsGetOneContainerAndEveryShapeIsDeletedOnce)
{
    int deleted = 0;
    {
        QelGrid grid;
        // Two overlapping boxes and one far away.
        grid.AddObject(new CountedBox({0, 0, 0}, {1, 1, 1}, &deleted));
        grid.AddObject(new CountedBox({0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, &deleted));
        grid.AddObject(new CountedBox({9, 9, 9}, {10, 10, 10}, &deleted));
        // Set up again, the first cells and containers go (the leak check).
        grid.SetupCells();
        grid.SetupCells();
        int containers = 0;
        const QelShape* shared = nullptr;
        for (const QelShape* cell : grid.cells) {
            if (!cell || !cell->IsCellContainer()) continue;
            containers++;
            shared = cell;
        }
        ASSERT_GE(containers, 1);
        // The shapes in the order they were added, which decides a tie.
        const auto listed = static_cast<const QelGridContainer*>(shared)->Shapes();
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0], grid.children[0]);
        EXPECT_EQ(listed[1], grid.children[1]);
        EXPECT_EQ(deleted, 0);
    }
    // AddressSanitizer reports a second deletion of any of them.
    EXPECT_EQ(deleted, 3);
}

// Shapes whose boxes are not finite (from a damaged file or a script) stay
// out of the grid; the rest of the mesh is still found.
TEST(QelGrid, ShapesWithBoxesThatAreNotFiniteAreLeftOut)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    Soup soup;
    soup.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    soup.Add({0, 0, 1}, {inf, 0, 1}, {0, 1, 1});
    soup.Add({0, 0, 2}, {1, nan, 2}, {0, 1, 2});
    QelGrid grid;
    grid.AddObject(soup.Mesh());
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    grid.SetupCells();
    const std::string traced = testing::internal::GetCapturedStderr();
    TraceFlags = 0;
    // The two damaged triangles, in one line.
    EXPECT_EQ(grid.LeftOut(), 2);
    EXPECT_EQ(std::count(traced.begin(), traced.end(), '\n'), 1) << traced;
    EXPECT_TRUE(std::isfinite(grid.p0.x) && std::isfinite(grid.p1.x));
    EXPECT_LE(grid.cells.size(), size_t(QelGrid::kMaxCellsPerShape) * 4);
    QelShadeRecord sr(nullptr, 0);
    float t;
    EXPECT_TRUE(grid.Hit({{0.2f, 0.2f, -5}, {0, 0, 1}}, t, sr));
    EXPECT_FLOAT_EQ(t, 5.0f);
}

// A few small shapes spread over a vast flat box, or many large shapes over
// one another, keep the cells and their entries bounded; the walk still
// finds what a test of every triangle finds.
TEST(QelGrid, CellsStayBoundedForDegenerateSets)
{
    std::mt19937 random(4);
    Soup spread;
    std::uniform_real_distribution<float> far(-1e6f, 1e6f);
    for (int i = 0; i < 100; i++) {
        const Point3 a{far(random), far(random), 0.0f};
        spread.Add(a, a + Point3{1, 0, 0}, a + Point3{0, 1, 0});
    }
    QelGrid vast;
    vast.AddObject(spread.Mesh());
    vast.SetupCells();
    EXPECT_LE(int64_t(vast.cells.size()), QelGrid::kMaxCellsPerShape * 101);

    Soup overlapping;
    for (int i = 0; i < 3000; i++) {
        overlapping.Add(RandomPoint(random, -10, -9), RandomPoint(random, 9, 10), RandomPoint(random, -10, 10));
    }
    QelGrid piled;
    piled.AddObject(overlapping.Mesh());
    piled.SetupCells();
    int64_t entries = 0;
    for (const QelShape* cell : piled.cells) {
        if (!cell) continue;
        entries += cell->IsCellContainer() ? int64_t(static_cast<const QelGridContainer*>(cell)->Shapes().size()) : 1;
    }
    EXPECT_LE(entries, QelGrid::kMaxCellEntries);
    ExpectGridMatchesBruteForce(overlapping, 200, "overlapping triangles");
}

TEST(QelGrid, PrintsItsSizesAndCells)
{
    int deleted = 0;
    QelGrid grid;
    grid.AddObject(new CountedBox({0, 0, 0}, {1, 1, 1}, &deleted));
    grid.AddObject(new CountedBox({0, 0, 0}, {0.1f, 0.1f, 0.1f}, &deleted));
    grid.SetupCells();
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    grid.PrintShapeTree(1, 1);
    const std::string traced = testing::internal::GetCapturedStderr();
    TraceFlags = 0;
    // s = (1.0002³ / 2)^(1/3): 2 / s + 1 = 3.52, three cells per axis.
    const std::string head = "    Grid(3[  -0.0:   1.0], 3[  -0.0:   1.0], 3[  -0.0:   1.0])\n";
    ASSERT_EQ(traced.substr(0, head.size()), head);
    // Cell (0, 0, 0) holds both boxes; the others the large one alone.
    const std::string first = "            cell( 0,  0,  0)\n"
                              "            QelGridContainer - num shapes = 2\n";
    EXPECT_EQ(traced.substr(head.size(), first.size()), first);
    EXPECT_NE(traced.find("            cell( 2,  2,  2)\n"), std::string::npos);
    EXPECT_NE(traced.find("            cell( 0,  0,  1)\n"), std::string::npos);
}
