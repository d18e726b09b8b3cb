/*
 * Builds tables of sample points in the unit square, set by set, maps them onto a disk,
 * hemisphere, sphere or cone, and hands them out in shuffled order. The square table has to be
 * filled before a mapping runs, and the shuffled indices have to exist before a sample is drawn.
 * Copies of a sampler share the tables until one of them changes them, while each has its own seed
 * and drawing position. The per-thread holder at the end gives each render thread such a copy and
 * restarts it when the thread's sample stream is set.
 */
#include "qel/QelSampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

constexpr float kQuarterPi = 0.7853982f;

// The grid cells of a sorted set of q × q samples that the adaptive
// anti-aliasing takes first: from 16 samples on, the first q of each list
// hold one sample per row and per column.
struct SampleOrder {
    int32_t n;
    std::vector<int32_t> first;
};
// A cell's number is row × q + column. For 16 samples, q is 4 and the list starts 1, 7, 8, 14:
// rows 0 to 3 with columns 1, 3, 0 and 2.
const SampleOrder kSampleOrders[] = {
    {4, {0, 3}},
    {9, {0, 5, 7, 1, 3, 8}},
    {16, {1, 7, 8, 14, 2, 5, 11, 12}},
    {25, {1, 9, 15, 22, 13, 4, 7, 11, 18, 21}},
    {36, {1, 17, 24, 34, 9, 20, 4, 6, 13, 21, 29, 32}},
    {49, {0, 27, 15, 44, 11, 31, 40, 5, 9, 18, 24, 28, 36, 46}},
    {64, {0, 39, 25, 60, 11, 21, 42, 54, 4, 14, 16, 27, 34, 45, 51, 57}},
    {81, {12, 28, 43, 67, 6, 23, 47, 54, 80, 1, 16, 22, 35, 39, 50, 60, 63, 74}},
    {100, {15, 38, 41, 86, 7, 22, 54, 60, 73, 99, 1, 18, 24, 30, 46, 59, 65, 77, 82, 93}},
    {121, {18, 75, 45, 102, 8, 24, 43, 59, 77, 94, 115, 3, 21, 27, 41, 50, 57, 67, 84, 97, 120}},
    {144, {16, 58, 97, 125, 2, 32, 42, 60, 79, 87, 117, 143, 8, 13, 35, 39, 53, 62, 76, 94, 102, 108, 127, 141}},
    {169, {18, 102, 66, 137, 8, 28, 48, 58, 82, 104, 120, 155, 166, 3, 23, 33, 43, 64, 73, 78, 97, 113, 128, 131, 145,
           161}},
    {196, {18, 67, 99, 173, 10, 35, 42, 79, 90, 115, 139, 142, 166, 190, 1, 26, 37, 47, 58, 83, 88, 108, 119, 137, 148,
           154, 171, 195}},
    {225, {21, 88, 121, 203, 2, 41, 49, 70, 99, 110, 149, 157, 168, 192, 210, 9, 28, 31, 53, 65, 75, 93, 117, 127, 145,
           163, 171, 182, 209, 221}},
    {256, {38, 109, 145, 234, 12, 19, 57, 68, 91, 119, 142, 165, 191, 200, 210, 240, 5, 31, 43, 49, 71, 80, 99, 122,
           132, 153, 172, 178, 198, 222, 232, 253}},
};
constexpr int32_t kLargestOrderedSet = 256;

// The streams of the render threads, each written and read by its own thread;
// the epoch says a stream was set again.
std::atomic<uint32_t> threadStreams[kQelMaxThreads];
std::atomic<uint64_t> threadEpochs[kQelMaxThreads];

// Spreads a stream number over all bits; 0 stays 0.
uint32_t MixStream(uint32_t x)
{
    // Each step can be undone in 32-bit arithmetic (the multipliers are odd), so two different
    // streams never mix to the same value.
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

int FoldThreadIndex(int threadIndex)
{
    QEL_ASSERT(threadIndex >= 0 && threadIndex < kQelMaxThreads);
    // The unsigned conversion before the remainder keeps even a negative index inside the
    // per-thread arrays if execution continues past the assertion.
    return static_cast<int>(static_cast<uint32_t>(threadIndex) % kQelMaxThreads);
}

}  // namespace

// --- Base sampler -----------------------------------------------------------

QelSampler::QelSampler() : tables_(std::make_shared<Tables>()) {}

QelSampler::~QelSampler() = default;

std::unique_ptr<QelSampler> QelSampler::Clone() const { return std::unique_ptr<QelSampler>(new QelSampler(*this)); }

int QelSampler::GetKind() const { return QEL_SAMPLER_BASE; }

// Copy on write: detaches this sampler from tables it shares with its clones. A reference obtained
// earlier may still point at the shared tables, so fetch it again after cloning.
QelSampler::Tables& QelSampler::Own()
{
    // Only this sampler's own thread prepares it, so a count of 1 cannot grow
    // while the tables change.
    if (tables_.use_count() > 1) tables_ = std::make_shared<Tables>(*tables_);
    return *tables_;
}

uint32_t QelSampler::NextRandom()
{
    // A linear congruential step that relies on unsigned wrap-around. The upper bits are returned
    // because the low bits of such a generator repeat after few steps; seed 1 gives 16838 first.
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

float QelSampler::NextUnitFloat()
{
    // Scrambles the draw into a 31-bit integer v and maps it linearly, in reverse, to 0 .. 1 with
    // both ends included: v = 0 gives 1, v = 2^30 gives 0.5, and the largest v rounds to 0.
    const uint32_t r = NextRandom();
    const uint32_t t = r ^ (r << 13);
    const uint32_t v = (t * (t * t * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return (1.0f - static_cast<float>(v) * (1.0f / 1073741824.0f)) * 0.5f + 0.5f;
}

// The base kind puts each sample at the centre of the square; the derived kinds replace this with
// their own patterns.
void QelSampler::GenerateSamples()
{
    std::vector<Point2>& square = MutableSquareSamples();
    const int32_t n = SetSize(), sets = SetCount();
    for (int32_t p = 0; p < sets; p++)
        for (int32_t i = 0; i < n; i++) square.push_back({0.5f, 0.5f});
}

int32_t QelSampler::ReduceToSquare()
{
    // One sample per set when asked for 1 or fewer: the glossy lobes and the
    // soft lights are made with the samples per pixel, which may be 1, and
    // still draw from their tables.
    if (numSamples <= 1) {
        numSamples = 1;
        return 1;
    }
    // Rounds down to a whole grid: a request for 10 samples gives q = 3 and leaves numSamples at
    // 9. Read numSamples again after this call.
    const int32_t q = static_cast<int32_t>(std::sqrt(static_cast<float>(numSamples)));
    numSamples = q * q;
    return q;
}

// Appends one random permutation of 0 .. n − 1 per set. The entries count from the start of their
// own set, and NextIndex adds the set's offset when it draws.
void QelSampler::SetupShuffledIndices()
{
    std::vector<int32_t>& shuffled = Own().shuffled;
    const int32_t n = SetSize(), sets = SetCount();
    for (int32_t p = 0; p < sets; p++) {
        const size_t start = shuffled.size();
        for (int32_t i = 0; i < n; i++) shuffled.push_back(i);
        for (int32_t i = 1; i < n; i++)
            std::swap(shuffled[start + i], shuffled[start + NextRandom() % static_cast<uint32_t>(i + 1)]);
    }
}

// Reorders the first set of the square table only and leaves the mapped tables alone, so it
// belongs before the mappings; afterwards a sample would no longer match its mapped form.
void QelSampler::ShuffleSamples()
{
    std::vector<Point2>& square = Own().square;
    const int32_t n = std::min<int64_t>(SetSize(), static_cast<int64_t>(square.size()));
    for (int32_t i = 1; i < n; i++) std::swap(square[i], square[NextRandom() % static_cast<uint32_t>(i + 1)]);
}

// Concentric map: the square is stretched to -1 .. 1 and cut along its diagonals into four
// sectors. The larger coordinate becomes the radius and the ratio of the two the angle, in units
// of 45 degrees. Neighbouring samples thus stay neighbours. For (1, 0.75), a = 1 and b = 0.5,
// giving radius 1 at 22.5 degrees.
void QelSampler::MapToUnitDisk()
{
    Tables& tables = Own();
    tables.disk.resize(tables.square.size());
    for (size_t i = 0; i < tables.square.size(); i++) {
        const float a = 2.0f * tables.square[i].x - 1.0f;
        const float b = 2.0f * tables.square[i].y - 1.0f;
        float radius, phi;
        if (a > -b) {
            if (a > b) {
                radius = a;
                phi = b / a;
            } else {
                radius = b;
                phi = 2.0f - a / b;
            }
        } else if (b > a) {
            radius = -a;
            phi = 4.0f + b / a;
        } else {
            radius = -b;
            // The centre of the square ends up in this branch with a = b = 0, where the division
            // would give NaN.
            phi = b != 0.0f ? 6.0f - a / b : 0.0f;
        }
        phi *= kQuarterPi;
        tables.disk[i] = {radius * std::cos(phi), radius * std::sin(phi)};
    }
}

void QelSampler::MapToHemisphere(float exponent)
{
    Tables& tables = Own();
    const double power = 1.0 / (double(exponent > 0.0f ? exponent : 0.0f) + 1.0);
    tables.hemisphere.clear();
    tables.hemisphere.reserve(tables.square.size());
    for (const Point2& s : tables.square) {
        const float cosPhi = static_cast<float>(std::cos(kQelTwoPi * s.x));
        const float sinPhi = static_cast<float>(std::sin(kQelTwoPi * s.x));
        const float cosTheta = static_cast<float>(std::pow(std::max(0.0, 1.0 - double(s.y)), power));
        // Rounding can push the difference slightly below 0, which would make the root NaN.
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        tables.hemisphere.push_back({sinTheta * cosPhi, sinTheta * sinPhi, cosTheta});
    }
}

void QelSampler::MapToSphere()
{
    // Exponent 0: cos θ = 1 − y, even in cos θ and so even over the sphere.
    MapToHemisphere(0.0f);
    std::vector<Point3>& hemisphere = Own().hemisphere;
    // Mirrors every second sample to the lower half. The result replaces the hemisphere table, so
    // SampleHemisphere is what draws from it.
    for (size_t i = 0; i < hemisphere.size(); i += 2) hemisphere[i].z = -hemisphere[i].z;
}

// Tilts the axis by disk points scaled by spread, so spread is the tangent of the cone's half
// angle: 1 reaches 45 degrees at the rim. The disk table is made anew on the way.
void QelSampler::MapToCone(const Point3& axis, float spread)
{
    Point3 w = axis;
    w.Normalize();
    // The helper axis must not be nearly parallel to w, or the cross product would shrink towards
    // zero and give no usable direction.
    const Point3 up = std::fabs(w.x) >= 0.9f ? Point3{0.0f, 1.0f, 0.0f} : Point3{1.0f, 0.0f, 0.0f};
    Point3 u = Cross(up, w);
    u.Normalize();
    Point3 v = Cross(u, w);
    v.Normalize();
    MapToUnitDisk();
    Tables& tables = Own();
    tables.cone.clear();
    tables.cone.reserve(tables.disk.size());
    for (const Point2& d : tables.disk) {
        Point3 c = w + u * (spread * d.x) + v * (spread * d.y);
        c.Normalize();
        tables.cone.push_back(c);
    }
}

// Entry i of order names the old place of the sample that moves to place i, and each set is
// permuted alike.
void QelSampler::Rearrange(const std::vector<int32_t>& order, int32_t setSize)
{
    Tables& tables = Own();
    const size_t total = static_cast<size_t>(setSize) * static_cast<size_t>(SetCount());
    auto apply = [&](auto& table) {
        // A table that was never made is shorter than the sets need and is skipped.
        if (table.size() < total) return;
        // Reads from a copy, since writing in place would overwrite samples still to be moved.
        auto set = table;
        for (size_t start = 0; start < total; start += setSize)
            for (int32_t i = 0; i < setSize; i++) table[start + i] = set[start + order[i]];
    };
    // The mapped tables follow, so a sample keeps its mapped forms.
    apply(tables.square);
    apply(tables.disk);
    apply(tables.hemisphere);
    apply(tables.cone);
}

// Moves the listed cells to the front of each set and keeps the others behind them in their old
// order: 4 samples become 0, 3, 1, 2. The cell numbers assume sets in row order, which
// SortSetsIntoRows establishes. A size without an entry keeps its order.
void QelSampler::SetupSampleOrder()
{
    const int32_t n = SetSize();
    if (n > kLargestOrderedSet) return;
    std::vector<int32_t> order;
    std::vector<bool> taken(n, false);
    for (const SampleOrder& entry : kSampleOrders) {
        if (entry.n != n) continue;
        for (int32_t i : entry.first) {
            order.push_back(i);
            taken[i] = true;
        }
    }
    for (int32_t i = 0; i < n; i++)
        if (!taken[i]) order.push_back(i);
    Rearrange(order, n);
}

// Sorts each set by y, then each run of q by x, so that sample row × q + column lies in that cell
// of the grid.
void QelSampler::SortSetsIntoRows()
{
    const int32_t n = SetSize();
    // The added 0.1 keeps a root that comes out slightly low from being cut to the next smaller
    // integer; 49 gives 7.007 and so 7.
    const int32_t q = static_cast<int32_t>(std::sqrt(static_cast<double>(n) + 0.1));
    const size_t total = static_cast<size_t>(n) * static_cast<size_t>(SetCount());
    // Tested before Own, so that an incomplete table does not cause a needless copy of shared
    // tables.
    if (tables_->square.size() < total) return;
    Tables& tables = Own();
    std::vector<int32_t> order(n);
    for (size_t start = 0; start < total; start += n) {
        std::iota(order.begin(), order.end(), 0);
        const Point2* set = &tables.square[start];
        std::sort(order.begin(), order.end(), [set](int32_t a, int32_t b) { return set[a].y < set[b].y; });
        for (int32_t run = 0; q > 0 && run + q <= n; run += q)
            std::sort(order.begin() + run, order.begin() + run + q,
                      [set](int32_t a, int32_t b) { return set[a].x < set[b].x; });
        // The mapped tables follow, so a sample keeps its mapped forms.
        auto apply = [&](auto& table) {
            if (table.size() < total) return;
            const auto copy = std::vector(table.begin() + start, table.begin() + start + n);
            for (int32_t i = 0; i < n; i++) table[start + i] = copy[order[i]];
        };
        apply(tables.disk);
        apply(tables.hemisphere);
        apply(tables.cone);
        apply(tables.square);
    }
}

// Picks a random set at the start of every n draws and then walks through its permutation, so each
// sample of a set comes up once before the next choice. With n = 4, jump = 8 and count = 6 the
// slot is 10; if that holds 3, the index is 11. Returns -1 when the indices or the wanted table
// are not made.
int64_t QelSampler::NextIndex(size_t tableSize)
{
    const uint32_t n = static_cast<uint32_t>(SetSize());
    if (count % n == 0) jump = (NextRandom() % static_cast<uint32_t>(SetCount())) * n;
    const std::vector<int32_t>& shuffled = tables_->shuffled;
    const size_t slot = static_cast<size_t>(jump) + count % n;
    count++;
    if (slot >= shuffled.size()) return -1;
    const int64_t index = static_cast<int64_t>(shuffled[slot]) + jump;
    return index >= 0 && static_cast<size_t>(index) < tableSize ? index : -1;
}

// The square, disk, hemisphere and cone draws all advance the same count, so mixing them takes
// successive places of one sequence rather than a sequence each.
Point2 QelSampler::SampleUnitSquare()
{
    const int64_t i = NextIndex(tables_->square.size());
    if (i < 0) {
        QelReportAssertion("sample table made", __FILE__, __LINE__);
        return {0.5f, 0.5f};
    }
    return tables_->square[i];
}

Point2 QelSampler::SampleUnitDisk()
{
    const int64_t i = NextIndex(tables_->disk.size());
    if (i < 0) {
        QelReportAssertion("sample table made", __FILE__, __LINE__);
        return {0.0f, 0.0f};
    }
    return tables_->disk[i];
}

Point3 QelSampler::SampleHemisphere()
{
    const int64_t i = NextIndex(tables_->hemisphere.size());
    if (i < 0) {
        QelReportAssertion("sample table made", __FILE__, __LINE__);
        // The fallback is the pole, a valid unit direction.
        return {0.0f, 0.0f, 1.0f};
    }
    return tables_->hemisphere[i];
}

Point3 QelSampler::SampleCone()
{
    const int64_t i = NextIndex(tables_->cone.size());
    if (i < 0) {
        QelReportAssertion("sample table made", __FILE__, __LINE__);
        return {0.0f, 0.0f, 1.0f};
    }
    return tables_->cone[i];
}

void QelSampler::JumpToRandomSet()
{
    const uint32_t n = static_cast<uint32_t>(SetSize());
    // Count stays as it is, so drawing goes on at the same place within the new set. At a set
    // boundary nothing is needed, as the next draw picks a set itself.
    if (count % n != 0) jump = (NextRandom() % static_cast<uint32_t>(SetCount())) * n;
}

// --- The four kinds -----------------------------------------------------------

std::unique_ptr<QelSampler> QelRegularSampler::Clone() const { return std::make_unique<QelRegularSampler>(*this); }

// Shifts each row sideways and each column upwards by steps of 1 / n, so no two samples of a set
// share an x or a y. For q = 2: (0, 0), (0.5, 0.25), (0.25, 0.5), (0.75, 0.75). No random numbers
// are used, so all sets are equal.
void QelRegularSampler::GenerateSamples()
{
    const int32_t q = ReduceToSquare();
    const float fq = static_cast<float>(q), fn = static_cast<float>(numSamples);
    std::vector<Point2>& square = MutableSquareSamples();
    for (int32_t p = 0; p < SetCount(); p++)
        for (int32_t j = 0; j < q; j++)
            for (int32_t k = 0; k < q; k++) square.push_back({k / fq + j / fn, j / fq + k / fn});
}

std::unique_ptr<QelSampler> QelJitteredSampler::Clone() const { return std::make_unique<QelJitteredSampler>(*this); }

void QelJitteredSampler::GenerateSamples()
{
    const int32_t q = ReduceToSquare();
    const float fq = static_cast<float>(q);
    std::vector<Point2>& square = MutableSquareSamples();
    for (int32_t p = 0; p < SetCount(); p++)
        for (int32_t j = 0; j < q; j++)
            for (int32_t k = 0; k < q; k++) {
                // The first draw moves the sample in y and the second in x; swapping them changes
                // the pattern a seed gives. For q = 2, row 1, column 0, a = 0.5 and b = 0.25 the
                // sample is (0.125, 0.75).
                const float a = NextUnitFloat();
                const float b = NextUnitFloat();
                square.push_back({(k + b) / fq, (j + a) / fq});
            }
}

std::unique_ptr<QelSampler> QelRandomSampler::Clone() const { return std::make_unique<QelRandomSampler>(*this); }

void QelRandomSampler::GenerateSamples()
{
    // The count is cut to a square here too, although no grid is used, so the same request yields
    // as many samples as in the grid kinds.
    ReduceToSquare();
    std::vector<Point2>& square = MutableSquareSamples();
    for (int32_t p = 0; p < SetCount(); p++)
        for (int32_t i = 0; i < numSamples; i++) {
            const float a = NextUnitFloat();
            const float b = NextUnitFloat();
            square.push_back({a, b});
        }
}

std::unique_ptr<QelSampler> QelMultiJittered::Clone() const { return std::make_unique<QelMultiJittered>(*this); }

// Starts from the regular pattern with a jitter inside each 1 / n step, then exchanges only y
// values. That keeps one sample in each of the q × q cells and in each of the n fine rows and
// columns. Afterwards a sample's place in the set no longer tells its row.
void QelMultiJittered::GenerateSamples()
{
    const int32_t q = ReduceToSquare();
    const int32_t n = numSamples;
    const float fq = static_cast<float>(q), fn = static_cast<float>(n);
    std::vector<Point2>& square = MutableSquareSamples();
    const size_t first = square.size();
    for (int32_t p = 0; p < SetCount(); p++)
        for (int32_t j = 0; j < q; j++)
            for (int32_t k = 0; k < q; k++) {
                const float a = NextUnitFloat();
                const float b = NextUnitFloat();
                square.push_back({k / fq + j / fn + b / fn, j / fq + k / fn + a / fn});
            }
    const uint32_t uq = static_cast<uint32_t>(q);
    for (int32_t p = 0; p < SetCount(); p++) {
        // Taken only after all samples are appended, because growing the vector would invalidate
        // the pointer.
        Point2* set = &square[first + static_cast<size_t>(p) * n];
        // Within each row of q samples ...
        for (int32_t runStart = 0; runStart < n; runStart += q)
            for (int32_t i = runStart; i < runStart + q; i++)
                std::swap(set[i].y, set[runStart + NextRandom() % uq].y);
        // ... then within each column.
        for (int32_t k = 0; k < q; k++)
            for (int32_t j = 0; j < q; j++) std::swap(set[k + q * j].y, set[k + q * (NextRandom() % uq)].y);
    }
}

// --- Per-thread copies ----------------------------------------------------------

void QelSetSampleStream(int threadIndex, uint32_t stream)
{
    const int i = FoldThreadIndex(threadIndex);
    // The stream is stored before the epoch rises with release order, so a reader that sees the
    // new epoch also sees its stream. Setting the same number again still raises the epoch and
    // restarts the sampler.
    threadStreams[i].store(stream, std::memory_order_relaxed);
    threadEpochs[i].fetch_add(1, std::memory_order_release);
}

QelThreadSamplers::QelThreadSamplers() = default;

QelThreadSamplers::~QelThreadSamplers() = default;

// Give it a sampler whose tables are finished, since the copies are taken here. Pointers from
// ForThread die with the old slots, so no thread may be drawing meanwhile. Null removes the
// sampler.
void QelThreadSamplers::Set(std::unique_ptr<QelSampler> prepared)
{
    // The copies first, so that running out of memory leaves the samplers
    // as they were.
    std::unique_ptr<Slot[]> slots;
    if (prepared) {
        slots = std::make_unique<Slot[]>(kQelMaxThreads);
        for (int i = 0; i < kQelMaxThreads; i++) slots[i].copy = prepared->Clone();
    }
    original_ = std::move(prepared);
    slots_ = std::move(slots);
}

// Returns null when no sampler is set. The holder keeps ownership of the copy.
QelSampler* QelThreadSamplers::ForThread(int threadIndex)
{
    if (!original_) return nullptr;
    const int i = FoldThreadIndex(threadIndex);
    Slot& slot = slots_[i];
    const uint64_t epoch = threadEpochs[i].load(std::memory_order_acquire);
    if (slot.epoch != epoch) {
        slot.epoch = epoch;
        QelSampler& copy = *slot.copy;
        // Restarting from the original's state makes the samples depend on the stream alone, not
        // on what the thread drew before. Stream 0 keeps the original seed, as it mixes to 0.
        copy.seed = original_->seed ^ MixStream(threadStreams[i].load(std::memory_order_relaxed));
        copy.count = original_->count;
        copy.jump = original_->jump;
    }
    return slot.copy.get();
}
