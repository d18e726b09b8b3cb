// The ray tracer's samplers: reproducible tables and draws, the patterns of
// the four kinds, the set choice of the draws, the adaptive anti-aliasing's
// sample order and the maps, checked statistically where they promise a
// distribution (fixed seeds, tolerant bounds).
#include "qel/QelSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Builds samplers from fixed seeds and checks their tables, draws, maps and per-thread copies.
// Prepared runs the steps in the order the tests rely on: sample count and seed first, then the
// square table, then the shuffled indices, without which a square draw is refused. The square
// table holds 83 sets laid end to end; Set cuts one out, and NextDraw repeats the generator so
// that a test can predict which set a draw jumps to. Maps to disk, hemisphere, sphere or cone are
// added by the tests that need them, after preparation.
template <class Kind>
std::unique_ptr<QelSampler> Prepared(int32_t samples, uint32_t seed)
{
    auto sampler = std::make_unique<Kind>();
    sampler->numSamples = samples;
    sampler->seed = seed;
    sampler->GenerateSamples();
    sampler->SetupShuffledIndices();
    return sampler;
}

// The generator written out once more: the draw that follows state s.
uint32_t NextDraw(uint32_t& s)
{
    // The product wraps modulo 2^32, and only the upper 16 bits are handed out. State 1 becomes
    // 1103527590, which gives the draw 16838; modulo 83 that picks set 72.
    s = s * 1103515245u + 12345u;
    return s >> 16;
}

// The samples of set p.
std::vector<Point2> Set(const QelSampler& sampler, int p)
{
    // Set p covers the indices p * n to (p + 1) * n - 1, so with four samples set 2 is 8 to 11.
    // The count is read from the sampler, not from what the test asked for, because generating may
    // change it.
    const auto& all = sampler.SquareSamples();
    const int n = sampler.numSamples;
    return std::vector<Point2>(all.begin() + p * n, all.begin() + (p + 1) * n);
}

TEST(QelSampler, OneSeedGivesOneTableAndOneStreamOfDraws)
{
    auto a = Prepared<QelMultiJittered>(16, 7);
    auto b = Prepared<QelMultiJittered>(16, 7);
    auto other = Prepared<QelMultiJittered>(16, 8);
    a->MapToHemisphere(10.0f);
    b->MapToHemisphere(10.0f);
    EXPECT_EQ(a->SquareSamples(), b->SquareSamples());
    EXPECT_EQ(a->ShuffledIndices(), b->ShuffledIndices());
    EXPECT_EQ(a->HemisphereSamples(), b->HemisphereSamples());
    // A different seed must change the table; without this check the equalities above would also
    // hold for samplers that ignore their seed.
    EXPECT_NE(a->SquareSamples(), other->SquareSamples());

    // Half-way through, a clone takes over the original's place exactly.
    std::unique_ptr<QelSampler> clone;
    for (int i = 0; i < 10000; i++) {
        // The clone is taken before this round's draws, so it has to match from this round on.
        // Neither 5001 nor 10002 is a multiple of 16, so the copy is made inside a set and must
        // carry over the current set and the place in it as well as the seed.
        if (i == 5001) clone = a->Clone();
        const Point2 s = a->SampleUnitSquare();
        const Point3 h = a->SampleHemisphere();
        ASSERT_EQ(s, b->SampleUnitSquare()) << "draw " << i;
        ASSERT_EQ(h, b->SampleHemisphere()) << "draw " << i;
        if (clone) {
            ASSERT_EQ(s, clone->SampleUnitSquare()) << "draw " << i;
            ASSERT_EQ(h, clone->SampleHemisphere()) << "draw " << i;
        }
    }
    EXPECT_EQ(clone->GetKind(), QEL_SAMPLER_MULTI_JITTERED);
}

TEST(QelSampler, ACloneKeepsItsTablesWhenTheOriginalIsPreparedFurther)
{
    auto original = Prepared<QelRegularSampler>(9, 1);
    auto clone = original->Clone();
    // Held by value, so a later change to the clone's table can't change what it is compared with.
    const std::vector<Point2> before = clone->SquareSamples();
    original->SetupSampleOrder();
    original->MapToUnitDisk();
    EXPECT_EQ(clone->SquareSamples(), before);
    EXPECT_TRUE(clone->DiskSamples().empty());
    // Shows that the reordering really altered the original; otherwise an unchanged clone would
    // prove nothing.
    EXPECT_NE(original->SquareSamples(), before);
}

TEST(QelSampler, RegularSetsOfFourHoldTheGrid)
{
    auto sampler = Prepared<QelRegularSampler>(4, 1);
    ASSERT_EQ(sampler->SquareSamples().size(), 4u * 83u);
    // These coordinates are exact in binary, so the sets are compared without a tolerance. The
    // comparison also fixes the order of the points, not just their presence.
    const std::vector<Point2> grid = {{0.0f, 0.0f}, {0.5f, 0.25f}, {0.25f, 0.5f}, {0.75f, 0.75f}};
    for (int p = 0; p < 83; p++) EXPECT_EQ(Set(*sampler, p), grid) << "set " << p;
}

TEST(QelSampler, JitteredSamplesAreReducedToASquareWithOnePerCell)
{
    // 20 is no square number, so the sampler falls back to 4 * 4 = 16, the largest square below
    // it.
    auto sampler = Prepared<QelJitteredSampler>(20, 3);
    ASSERT_EQ(sampler->numSamples, 16);
    ASSERT_EQ(sampler->SquareSamples().size(), 16u * 83u);
    for (int p = 0; p < 83; p++) {
        std::set<int> cells;
        for (const Point2& s : Set(*sampler, p)) {
            ASSERT_TRUE(s.x > 0.0f && s.x <= 1.0f && s.y > 0.0f && s.y <= 1.0f);
            // Coordinates may be exactly 1, which would land in a fifth cell, so the index is held
            // at 3. The point (0.3, 0.6) counts as row 2, column 1, cell 9. Sixteen samples in
            // sixteen different cells leave one for each.
            cells.insert(std::min(3, int(s.y * 4)) * 4 + std::min(3, int(s.x * 4)));
        }
        EXPECT_EQ(cells.size(), 16u) << "set " << p;
    }
}

TEST(QelSampler, MultiJitteredSetsHaveOneSamplePerRowAndColumnStrip)
{
    auto sampler = Prepared<QelMultiJittered>(25, 11);
    ASSERT_EQ(sampler->numSamples, 25);
    for (int p = 0; p < 83; p++) {
        std::set<int> columns, rows;
        for (const Point2& s : Set(*sampler, p)) {
            // Twenty-five samples can fill twenty-five strips only with one in each. An x of 0.5
            // falls in strip 12, and an x of 1 is held in the last strip, 24.
            columns.insert(std::min(24, int(s.x * 25)));
            rows.insert(std::min(24, int(s.y * 25)));
        }
        EXPECT_EQ(columns.size(), 25u) << "set " << p;
        EXPECT_EQ(rows.size(), 25u) << "set " << p;
    }
}

TEST(QelSampler, WithOneSampleEveryDrawPicksANewRandomSet)
{
    auto sampler = Prepared<QelJitteredSampler>(1, 5);
    // The seed member is the running state of the generator, so it is read after preparation, when
    // the draws spent on the tables are already behind it.
    uint32_t state = sampler->seed;
    for (int i = 0; i < 200; i++) {
        const uint32_t set = NextDraw(state) % 83u;
        const Point2 s = sampler->SampleUnitSquare();
        // jump is an offset into the table, the set number times the samples per set; with one
        // sample per set the two are equal.
        ASSERT_EQ(sampler->jump, set) << "draw " << i;
        ASSERT_EQ(s, sampler->SquareSamples()[set]) << "draw " << i;
    }
}

TEST(QelSampler, JumpToRandomSetMovesOnlyWithinASet)
{
    auto sampler = Prepared<QelRegularSampler>(4, 9);
    // Four draws use up a set of four exactly. At that boundary the next draw picks a set anyway,
    // so JumpToRandomSet must leave both the offset and the generator alone.
    for (int i = 0; i < 4; i++) sampler->SampleUnitSquare();
    const uint32_t jump = sampler->jump, seed = sampler->seed;
    sampler->JumpToRandomSet();
    EXPECT_EQ(sampler->jump, jump);
    EXPECT_EQ(sampler->seed, seed);

    // The fifth draw opens a new set, which uses the generator; the state for the prediction is
    // therefore copied after it.
    sampler->SampleUnitSquare();
    uint32_t state = sampler->seed;
    sampler->JumpToRandomSet();
    // The set number is scaled to a table offset: a draw of 16838 gives set 72 and offset 288. The
    // count stays at 5, so the jump changes the set but not the place reached within it.
    EXPECT_EQ(sampler->jump, NextDraw(state) % 83u * 4u);
    EXPECT_EQ(sampler->count, 5u);
}

TEST(QelSampler, SampleOrderPutsTheListedCellsFirst)
{
    struct Case {
        int32_t n;
        std::vector<int> order;
    };
    // Entry i of an order names the old position whose sample moves to position i: with four
    // samples, position 1 receives old sample 3. Read as cells numbered row by row, the first 4 of
    // the 16 (1, 7, 8, 14) take one cell from each row and column, so a pixel that stops early is
    // still covered evenly.
    const Case cases[] = {
        {4, {0, 3, 1, 2}},
        {9, {0, 5, 7, 1, 3, 8, 2, 4, 6}},
        {16, {1, 7, 8, 14, 2, 5, 11, 12, 0, 3, 4, 6, 9, 10, 13, 15}},
        {121, {}},  // its list of 21: checked for being a permutation only
    };
    for (const Case& c : cases) {
        auto sampler = Prepared<QelJitteredSampler>(c.n, 2);
        const int n = sampler->numSamples;
        std::vector<std::vector<Point2>> before;
        for (int p = 0; p < 83; p++) before.push_back(Set(*sampler, p));
        sampler->SetupSampleOrder();
        for (int p = 0; p < 83; p++) {
            const std::vector<Point2> after = Set(*sampler, p);
            if (!c.order.empty()) {
                for (int i = 0; i < n; i++) ASSERT_EQ(after[i], before[p][c.order[i]]) << "n " << n << " set " << p;
            } else {
                std::vector<Point2> a = after, b = before[p];
                // Ordering by x and then y puts equal collections in the same sequence, so the
                // comparison shows that no sample was lost or doubled.
                auto less = [](const Point2& l, const Point2& r) { return l.x < r.x || (l.x == r.x && l.y < r.y); };
                std::sort(a.begin(), a.end(), less);
                std::sort(b.begin(), b.end(), less);
                ASSERT_EQ(a, b) << "n " << n << " set " << p;
            }
        }
    }
}

TEST(QelSampler, SortSetsIntoRowsMakesRowsOfAscendingX)
{
    // Multi-jittered sets spread their samples over separate x and y strips, which is what lets
    // the checks below ask for strictly smaller values.
    auto sampler = Prepared<QelMultiJittered>(16, 4);
    sampler->SortSetsIntoRows();
    for (int p = 0; p < 83; p++) {
        const std::vector<Point2> set = Set(*sampler, p);
        for (int row = 0; row < 4; row++)
            for (int k = 0; k < 4; k++) {
                const Point2& s = set[row * 4 + k];
                if (k > 0) {
                    EXPECT_LT(set[row * 4 + k - 1].x, s.x);
                }
                // Every sample of a row lies below every sample of the next.
                for (int m = 0; row < 3 && m < 4; m++) {
                    EXPECT_LT(s.y, set[(row + 1) * 4 + m].y);
                }
            }
    }
}

TEST(QelSampler, UnitDiskMapTakesSquarePointsToTheDisk)
{
    struct Case {
        Point2 square, disk;
    };
    const Case cases[] = {
        {{1.0f, 0.5f}, {1.0f, 0.0f}},
        {{0.5f, 1.0f}, {0.0f, 1.0f}},
        {{0.5f, 0.5f}, {0.0f, 0.0f}},
        {{0.0f, 0.5f}, {-1.0f, 0.0f}},
        {{0.5f, 0.0f}, {0.0f, -1.0f}},
        {{1.0f, 1.0f}, {0.70710677f, 0.70710677f}},
    };
    // A sampler whose square table holds the cases.
    std::vector<Point2> points;
    for (const Case& c : cases) points.push_back(c.square);
    // Derives from the sampler to reach its writable square table, so the map runs on chosen
    // points rather than generated ones.
    struct Fixed : QelSampler {
        explicit Fixed(const std::vector<Point2>& p) { MutableSquareSamples() = p; }
    } fixed(points);
    fixed.MapToUnitDisk();
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_NEAR(fixed.DiskSamples()[i].x, cases[i].disk.x, 1e-6) << i;
        EXPECT_NEAR(fixed.DiskSamples()[i].y, cases[i].disk.y, 1e-6) << i;
    }
}

TEST(QelSampler, SphereMapAlternatesHalvesAndCoversTheSphereEvenly)
{
    auto sampler = Prepared<QelMultiJittered>(64, 21);
    sampler->MapToSphere();
    const auto& d = sampler->HemisphereSamples();
    ASSERT_EQ(d.size(), 64u * 83u);
    double zz = 0.0, z = 0.0;
    for (size_t i = 0; i < d.size(); i++) {
        ASSERT_NEAR(d[i].Length(), 1.0f, 1e-5);
        // Even entries go to the lower half and odd ones to the upper; a point on the equator may
        // belong to either. This alternation is what brings the mean z to 0, where a table of
        // upper directions alone would give about 0.5.
        if (i % 2 == 0)
            ASSERT_LE(d[i].z, 0.0f) << i;
        else
            ASSERT_GE(d[i].z, 0.0f) << i;
        zz += double(d[i].z) * d[i].z;
        z += d[i].z;
    }
    // Even over the sphere: the mean of z² is 1/3 (a cosine lobe gives 1/2).
    EXPECT_NEAR(zz / d.size(), 1.0 / 3.0, 0.01);
    EXPECT_NEAR(z / d.size(), 0.0, 0.01);
}

TEST(QelSampler, CosineHemisphereHasMeanHeightTwoThirds)
{
    auto sampler = Prepared<QelMultiJittered>(16, 13);
    sampler->MapToHemisphere(1.0f);
    double sum = 0.0;
    for (int i = 0; i < 10000; i++) {
        const Point3 s = sampler->SampleHemisphere();
        ASSERT_GE(s.z, 0.0f);
        ASSERT_NEAR(s.Length(), 1.0f, 1e-5);
        sum += s.z;
    }
    // With exponent 1 the density follows the cosine, whose mean height is (1 + 1) / (1 + 2) =
    // 2/3. Dividing by it makes the tolerance one percent of the expected value.
    EXPECT_NEAR(sum / 10000.0 / (2.0 / 3.0), 1.0, 0.01);
}

TEST(QelSampler, ConeDirectionsStayWithinTheSpreadOfTheAxis)
{
    const Point3 axis{1.0f, 2.0f, -2.0f};  // length 3: normalised by the map
    const float spread = 0.25f;
    auto sampler = Prepared<QelMultiJittered>(16, 17);
    sampler->MapToCone(axis, spread);
    // The spread is the tangent of the cone's half-angle: 0.25 gives a smallest cosine of about
    // 0.970.
    const float cosLimit = 1.0f / std::sqrt(1.0f + spread * spread);
    double mean[3] = {};
    for (const Point3& c : sampler->ConeSamples()) {
        ASSERT_NEAR(c.Length(), 1.0f, 1e-5);
        ASSERT_GE(Dot(c, axis / 3.0f), cosLimit - 1e-5f);
        for (int k = 0; k < 3; k++) mean[k] += c[k];
    }
    const double count = double(sampler->ConeSamples().size());
    // Sideways parts cancel out, so the mean lies along the axis. Its length is near 0.985, about
    // midway between 1 on the axis and 0.970 at the edge, which gives roughly 0.328 for x.
    for (int k = 0; k < 3; k++) EXPECT_NEAR(mean[k] / count, axis[k] / 3.0 * 0.985, 0.01) << k;
}

// One sample per set (a world rendering with 1 sample per pixel) still gives
// every kind a table to draw from, for every map.
TEST(QelSampler, OneSampleDrawsFromEveryMap)
{
    std::vector<std::unique_ptr<QelSampler>> samplers;
    samplers.push_back(Prepared<QelRegularSampler>(1, 1));
    samplers.push_back(Prepared<QelJitteredSampler>(1, 1));
    samplers.push_back(Prepared<QelMultiJittered>(1, 1));
    // Asking for no samples at all must still leave one per set.
    samplers.push_back(Prepared<QelRandomSampler>(0, 1));
    samplers.push_back(Prepared<QelSampler>(1, 1));
    const int64_t assertions = QelAssertionCount();
    for (auto& s : samplers) {
        SCOPED_TRACE(s->GetKind());
        EXPECT_EQ(s->numSamples, 1);
        ASSERT_EQ(s->SquareSamples().size(), 83u);
        // No disk map is requested, yet the loop draws from the disk: the cone map has to fill
        // that table too. A refused draw could still return a plausible point, so the assertion
        // count after the loop is what would reveal it.
        s->MapToCone({0.0f, 0.0f, 1.0f}, 0.1f);
        // The sphere map stores its directions in the hemisphere table, so it is made on a clone
        // and the sampler itself keeps only the cone and disk maps.
        auto sphere = s->Clone();
        sphere->MapToSphere();
        for (int i = 0; i < 100; i++) {
            const Point2 p = s->SampleUnitSquare();
            EXPECT_TRUE(p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f);
            EXPECT_LE(s->SampleUnitDisk().LengthSquared(), 1.0f + 1e-6f);
            EXPECT_NEAR(s->SampleCone().Length(), 1.0f, 1e-5);
            EXPECT_NEAR(sphere->SampleHemisphere().Length(), 1.0f, 1e-5);
        }
    }
    EXPECT_EQ(QelAssertionCount(), assertions);
}

// The copies render threads draw from: stream 0 draws what a Clone of the
// original draws; setting a stream again starts the copy over; a thread
// index out of range is reported and folded into range.
TEST(QelSampler, ThreadCopiesStartOverWithEachStream)
{
    QelThreadSamplers samplers;
    EXPECT_EQ(samplers.ForThread(2), nullptr);
    auto original = Prepared<QelMultiJittered>(9, 31);
    // Cloned before the original is moved into the thread samplers, after which the pointer here
    // is empty.
    auto reference = original->Clone();
    samplers.Set(std::move(original));

    // The thread's copy is looked up again for every draw, so it must keep its place between
    // lookups.
    auto draws = [&](int thread, int count) {
        std::vector<Point2> out;
        for (int i = 0; i < count; i++) out.push_back(samplers.ForThread(thread)->SampleUnitSquare());
        return out;
    };
    QelSetSampleStream(2, 0);
    const std::vector<Point2> first = draws(2, 50);
    for (const Point2& p : first) EXPECT_EQ(p, reference->SampleUnitSquare());

    QelSetSampleStream(2, 77);
    const std::vector<Point2> tile = draws(2, 50);
    EXPECT_NE(tile, first);
    QelSetSampleStream(5, 77);
    EXPECT_EQ(draws(5, 50), tile);  // another thread, the same tile
    QelSetSampleStream(2, 77);
    EXPECT_EQ(draws(2, 50), tile);  // the tile again

    const int64_t assertions = QelAssertionCount();
    // Thread 5 has already drawn 50 samples, so its stream is started again; the out-of-range
    // index then folds to thread 5 and must give the first sample of the tile.
    QelSetSampleStream(5, 77);
    EXPECT_EQ(draws(kQelMaxThreads + 5, 1)[0], tile[0]);
    EXPECT_GE(QelAssertionCount(), assertions + 1);
    EXPECT_EQ(samplers.Get()->count, 0u);  // the original is never drawn from
}

TEST(QelSampler, DrawingFromATableNotMadeIsReportedNotRead)
{
    auto sampler = Prepared<QelJitteredSampler>(4, 1);
    const int64_t assertions = QelAssertionCount();
    // A refused draw returns a fixed fallback, straight up for directions and the middle of the
    // square for points, and raises one assertion; the three refused draws here make up the count
    // checked at the end.
    EXPECT_EQ(sampler->SampleHemisphere(), (Point3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(sampler->SampleCone(), (Point3{0.0f, 0.0f, 1.0f}));
    // This sampler has its square table but no shuffled indices, and that alone is enough for the
    // draw to be refused.
    QelRegularSampler unshuffled;
    unshuffled.numSamples = 4;
    unshuffled.GenerateSamples();
    EXPECT_EQ(unshuffled.SampleUnitSquare(), (Point2{0.5f, 0.5f}));
    EXPECT_EQ(QelAssertionCount(), assertions + 3);
}

}  // namespace
