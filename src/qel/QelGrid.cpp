#include "qel/QelGrid.h"

#include "foundation/Trace.h"
#include "platform/System.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr float kGridMargin = 0.0001f;
// The slab test's exit must lie beyond this for the ray to meet the box.
constexpr float kSlabExitLimit = 1e-5f;
constexpr float kCellSizeExponent = 0.3333333f;

thread_local int64_t tCellVisits = 0;

std::string Indent(int depth) { return std::string(size_t(depth > 0 ? depth : 0) * 4, ' '); }

// The cell index of coordinate c on an axis of n cells from low to high.
int32_t CellIndex(float c, float low, float high, int32_t n)
{
    const float at = (c - low) * float(n) / (high - low);
    // Clamped before the conversion, so that no value is out of int range.
    if (!(at > 0.0f)) return 0;
    if (at >= float(n - 1)) return n - 1;
    return static_cast<int32_t>(at);
}

int64_t CellCount(int64_t nx, int64_t ny, int64_t nz) { return nx * ny * nz; }

// Arrays of plain records in the program's large-array memory, which a grid
// built frame after frame finds again instead of faulting in fresh pages.
struct BlockFree {
    void operator()(void* block) const { plat::FreeBlockMemory(block); }
};
template <class T>
using BlockArray = std::unique_ptr<T[], BlockFree>;

template <class T>
BlockArray<T> NewBlockArray(size_t count)
{
    return BlockArray<T>(static_cast<T*>(QelAllocateBlock(sizeof(T) * count)));
}

// The nearest shadow hit among the shapes; it does not stop at the first.
bool NearestShadowHit(const QelShape* const* shapes, size_t count, const QelRay& ray, float& t)
{
    float best = kQelNoHit;
    bool found = false;
    for (size_t i = 0; i < count; i++) {
        float d;
        if (shapes[i] && shapes[i]->ShadowHit(ray, d) && d < best) {
            best = d;
            found = true;
        }
    }
    if (found) t = best;
    return found;
}

// The cells a box touches on each axis, first and last.
struct CellRange {
    int32_t x0, x1, y0, y1, z0, z1;

    int64_t Count() const { return int64_t(x1 - x0 + 1) * int64_t(y1 - y0 + 1) * int64_t(z1 - z0 + 1); }
};

struct ShapeBox {
    Point3 lo, hi;
};

CellRange RangeOf(const ShapeBox& box, const Point3& p0, const Point3& p1, const int64_t sizes[3])
{
    const Point3 &lo = box.lo, &hi = box.hi;
    const int32_t nx = int32_t(sizes[0]), ny = int32_t(sizes[1]), nz = int32_t(sizes[2]);
    return {CellIndex(lo.x, p0.x, p1.x, nx), CellIndex(hi.x, p0.x, p1.x, nx), CellIndex(lo.y, p0.y, p1.y, ny),
            CellIndex(hi.y, p0.y, p1.y, ny), CellIndex(lo.z, p0.z, p1.z, nz), CellIndex(hi.z, p0.z, p1.z, nz)};
}

}  // namespace

void* QelAllocateBlock(size_t bytes)
{
    void* block = plat::AllocateBlockMemory(std::max<size_t>(bytes, 1));
    if (!block) throw std::bad_alloc();
    return block;
}

void QelFreeBlock(void* block) { plat::FreeBlockMemory(block); }

// --- Compound -------------------------------------------------------------------------

QelCompound::QelCompound() = default;

QelCompound::~QelCompound()
{
    while (!children.empty()) {
        delete children.back();
        children.pop_back();
    }
}

void QelCompound::AddObject(QelShape* shape) { children.push_back(shape); }

bool QelCompound::Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const
{
    float best;
    t = kQelNoHit;
    if (!QelNearestHit(children.data(), children.size(), ray, best, sr)) return false;
    sr.t = best;
    t = best;
    return true;
}

bool QelCompound::ShadowHit(const QelRay& ray, float& t) const
{
    return NearestShadowHit(children.data(), children.size(), ray, t);
}

// --- Grid container ------------------------------------------------------------------------

QelGridContainer::~QelGridContainer() { children.clear(); }

void QelGridContainer::AddObject(QelShape* shape)
{
    children.push_back(shape);
    shapes = children;
}

bool QelGridContainer::Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const
{
    float best;
    t = kQelNoHit;
    if (!QelNearestHit(shapes.data(), shapes.size(), ray, best, sr)) return false;
    sr.t = best;
    t = best;
    return true;
}

bool QelGridContainer::ShadowHit(const QelRay& ray, float& t) const
{
    return NearestShadowHit(shapes.data(), shapes.size(), ray, t);
}

void QelGridContainer::PrintShapeTree(int indent, int level) const
{
    DebugPrint("%sQelGridContainer - num shapes = %d\n", Indent(indent).c_str(), int(shapes.size()));
    for (const QelShape* shape : shapes) shape->PrintShapeTree(indent + 1, level);
}

// --- Slab test ------------------------------------------------------------------------------

bool RayBoxSlabTest(const Point3& p0, const Point3& p1, const QelRay& ray, QelSlabs& slabs)
{
    const float low[3] = {p0.x, p0.y, p0.z}, high[3] = {p1.x, p1.y, p1.z};
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    float entry[3], exit[3];
    for (int a = 0; a < 3; a++) {
        if (d[a] == 0.0f) {
            if (o[a] < low[a] || o[a] > high[a]) return false;
            entry[a] = 0.0f;
            exit[a] = kQelNoHit;
            continue;
        }
        const float inv = static_cast<float>(1.0 / double(d[a]));
        if (inv > 0.0f) {
            entry[a] = (low[a] - o[a]) * inv;
            exit[a] = (high[a] - o[a]) * inv;
        } else {
            entry[a] = (high[a] - o[a]) * inv;
            exit[a] = (low[a] - o[a]) * inv;
        }
    }
    slabs.tMin = {entry[0], entry[1], entry[2]};
    slabs.tMax = {exit[0], exit[1], exit[2]};
    slabs.t0 = std::max({entry[0], entry[1], entry[2]});
    const float t1 = std::min({exit[0], exit[1], exit[2]});
    return t1 > slabs.t0 && t1 > kSlabExitLimit;
}

// --- Grid ------------------------------------------------------------------------------------

QelGrid::~QelGrid()
{
    FreeCells();
    // The children are the grid's own: deleted here, before the container
    // part (which never deletes what it lists) forgets them.
    while (!children.empty()) {
        delete children.back();
        children.pop_back();
    }
}

int64_t QelGrid::CellVisitsOnThisThread() { return tCellVisits; }

void QelGrid::FreeCells()
{
    // The containers list entries of the grid's block and own nothing: the
    // block of containers goes whole, then the entries they listed.
    cells.clear();
    cells.shrink_to_fit();
    for (size_t i = 0; i < containerCount; i++) containers[i].~QelGridContainer();
    plat::FreeBlockMemory(containers);
    plat::FreeBlockMemory(entries);
    containers = nullptr;
    entries = nullptr;
    containerCount = 0;
}

void QelGrid::SetupCells()
{
    FreeCells();
    // 1. Parts: a mesh appends its triangles to the children.
    const size_t given = children.size();
    for (size_t i = 0; i < given; i++) {
        if (children[i]->HasParts()) children[i]->AddPartsTo(this);
    }
    // 2. The box; children whose box is not finite stay out of it and out of
    // the cells.
    std::vector<char> fillable(children.size(), 0);
    // Each child's box, asked once: a mesh's triangles compute theirs from
    // their corners on every call, and the sizing and filling below need
    // them again.
    BlockArray<ShapeBox> boxes = NewBlockArray<ShapeBox>(children.size());
    leftOut = 0;
    p0 = {kQelNoHit, kQelNoHit, kQelNoHit};
    p1 = {-kQelNoHit, -kQelNoHit, -kQelNoHit};
    for (size_t i = 0; i < children.size(); i++) {
        Point3& lo = boxes[i].lo;
        Point3& hi = boxes[i].hi;
        children[i]->GetBoundingBox(lo, hi);
        if (!QelIsFinite(lo) || !QelIsFinite(hi)) {
            leftOut++;
            continue;
        }
        fillable[i] = children[i]->HasParts() ? 0 : 1;
        p0 = {std::min(p0.x, lo.x), std::min(p0.y, lo.y), std::min(p0.z, lo.z)};
        p1 = {std::max(p1.x, hi.x), std::max(p1.y, hi.y), std::max(p1.z, hi.z)};
    }
    if (leftOut > 0) {
        DebugPrint("QelGrid::SetupCells: %lld shapes with a bounding box that is not finite left out\n",
                   static_cast<long long>(leftOut));
    }
    const Point3 margin{kGridMargin, kGridMargin, kGridMargin};
    p0 = p0 - margin;
    p1 = p1 + margin;
    // 3. Sizes: about 2 cells per shape along each axis of a cube, an extent
    // below 1 counting as 1.
    const int64_t n = int64_t(children.size() - size_t(leftOut));
    int64_t sizes[3] = {1, 1, 1};
    if (n > 0 && p0.x <= p1.x) {
        const float wx = std::max(p1.x - p0.x, 1.0f), wy = std::max(p1.y - p0.y, 1.0f),
                    wz = std::max(p1.z - p0.z, 1.0f);
        const float s = std::pow(wx * wy * wz / float(n), kCellSizeExponent);
        const float w[3] = {wx, wy, wz};
        for (int a = 0; a < 3; a++) {
            const double cellsOnAxis = std::trunc(2.0 * double(w[a]) / double(s) + 1.0);
            sizes[a] = std::isfinite(cellsOnAxis) ? int64_t(std::clamp(cellsOnAxis, 1.0, double(kMaxCells))) : 1;
        }
    }
    // A flat or degenerate box never asks for more than the bound: the axes
    // shrink together until it holds.
    const int64_t bound = std::min(kMaxCells, kMaxCellsPerShape * std::max<int64_t>(n, 1));
    while (CellCount(sizes[0], sizes[1], sizes[2]) > bound) {
        const double f = std::cbrt(double(bound) / double(CellCount(sizes[0], sizes[1], sizes[2])));
        for (int64_t& size : sizes) size = std::max<int64_t>(1, int64_t(std::floor(double(size) * f)));
    }
    // Large shapes that overlap would each be listed in a great many cells:
    // coarser cells until the entries fit.
    for (;;) {
        int64_t entries = 0;
        for (size_t i = 0; i < children.size() && entries <= kMaxCellEntries; i++) {
            if (fillable[i]) entries += RangeOf(boxes[i], p0, p1, sizes).Count();
        }
        if (entries <= kMaxCellEntries || CellCount(sizes[0], sizes[1], sizes[2]) == 1) break;
        for (int64_t& size : sizes) size = std::max<int64_t>(1, size / 2);
    }
    nx = int32_t(sizes[0]);
    ny = int32_t(sizes[1]);
    nz = int32_t(sizes[2]);
    // 4. The cells, empty.
    cells.assign(size_t(CellCount(nx, ny, nz)), nullptr);
    // 5. Each child into the cells its box touches. The entries of each cell
    // are counted first (the coarsening above keeps their sum below
    // kMaxCellEntries, so 32 bits hold any count or offset); a cell of one
    // shape then gets the shape itself, a shared cell a container listing
    // its run of one block of entries, in the order of the children.
    //
    // Both passes go one z layer of cells at a time, over the children that
    // touch the layer in their order: a large grid's cells and entries are
    // then touched a few layers at a time, which stay in the cache, instead
    // of all over the grid for each child in turn.
    const int64_t sizesNow[3] = {nx, ny, nz};
    BlockArray<CellRange> ranges = NewBlockArray<CellRange>(children.size());
    std::vector<size_t> layerStart(size_t(nz) + 1, 0);
    for (size_t j = 0; j < children.size(); j++) {
        if (!fillable[j]) continue;
        ranges[j] = RangeOf(boxes[j], p0, p1, sizesNow);
        for (int32_t iz = ranges[j].z0; iz <= ranges[j].z1; iz++) layerStart[size_t(iz) + 1]++;
    }
    for (size_t iz = 0; iz < size_t(nz); iz++) layerStart[iz + 1] += layerStart[iz];
    BlockArray<uint32_t> layerChildren = NewBlockArray<uint32_t>(layerStart.back());
    {
        std::vector<size_t> at(layerStart.begin(), layerStart.end() - 1);
        for (size_t j = 0; j < children.size(); j++) {
            if (!fillable[j]) continue;
            for (int32_t iz = ranges[j].z0; iz <= ranges[j].z1; iz++) layerChildren[at[size_t(iz)]++] = uint32_t(j);
        }
    }
    const auto forEachCell = [&](auto&& visit) {
        for (int32_t iz = 0; iz < nz; iz++) {
            for (size_t k = layerStart[size_t(iz)]; k < layerStart[size_t(iz) + 1]; k++) {
                const uint32_t j = layerChildren[k];
                const CellRange& r = ranges[j];
                for (int32_t iy = r.y0; iy <= r.y1; iy++) {
                    const size_t row = size_t(nx) * (size_t(iy) + size_t(ny) * size_t(iz));
                    for (int32_t ix = r.x0; ix <= r.x1; ix++) visit(row + size_t(ix), j);
                }
            }
        }
    };
    BlockArray<uint32_t> next = NewBlockArray<uint32_t>(cells.size());
    std::fill_n(next.get(), cells.size(), 0u);
    forEachCell([&next](size_t at, uint32_t) { next[at]++; });
    // Shared cells: a container each and the start of their entries.
    size_t shared = 0, listed = 0;
    for (size_t at = 0; at < cells.size(); at++) {
        if (next[at] < 2) continue;
        shared++;
        listed += next[at];
    }
    BlockArray<QelShape*> entryBlock = NewBlockArray<QelShape*>(listed);
    BlockArray<QelGridContainer> containerBlock = NewBlockArray<QelGridContainer>(shared);
    // From here nothing fails: the grid owns both blocks.
    entries = entryBlock.release();
    containers = containerBlock.release();
    size_t offset = 0;
    for (size_t at = 0; at < cells.size(); at++) {
        const uint32_t count = next[at];
        if (count < 2) continue;
        QelGridContainer* container = new (&containers[containerCount++]) QelGridContainer;
        container->List(&entries[offset], count);
        cells[at] = container;
        next[at] = uint32_t(offset);
        offset += count;
    }
    // A cell still null gets its one shape; a shared cell the next entry of
    // its run.
    forEachCell([&](size_t at, uint32_t j) {
        if (!cells[at]) cells[at] = children[j];
        else entries[next[at]++] = children[j];
    });
}

template <bool kShadow>
bool QelGrid::Walk(const QelRay& ray, float& t, QelShadeRecord* sr) const
{
    QelSlabs slabs;
    if (cells.empty() || !RayBoxSlabTest(p0, p1, ray, slabs)) return false;
    const Point3& o = ray.origin;
    const Point3& d = ray.direction;
    const bool inside = o.x >= p0.x && o.x <= p1.x && o.y >= p0.y && o.y <= p1.y && o.z >= p0.z && o.z <= p1.z;
    const Point3 p = inside ? o : ray.At(slabs.t0);
    int32_t ix = CellIndex(p.x, p0.x, p1.x, nx);
    int32_t iy = CellIndex(p.y, p0.y, p1.y, ny);
    int32_t iz = CellIndex(p.z, p0.z, p1.z, nz);
    const float dtx = (slabs.tMax.x - slabs.tMin.x) / float(nx);
    const float dty = (slabs.tMax.y - slabs.tMin.y) / float(ny);
    const float dtz = (slabs.tMax.z - slabs.tMin.z) / float(nz);
    float txNext, tyNext, tzNext;
    int32_t stepX, stepY, stepZ, stopX, stopY, stopZ;
    if (d.x < 0.0f) {
        txNext = slabs.tMin.x + float(nx - ix) * dtx, stepX = -1, stopX = -1;
    } else {
        txNext = slabs.tMin.x + float(ix + 1) * dtx, stepX = 1, stopX = nx;
    }
    if (d.y < 0.0f) {
        tyNext = slabs.tMin.y + float(ny - iy) * dty, stepY = -1, stopY = -1;
    } else {
        tyNext = slabs.tMin.y + float(iy + 1) * dty, stepY = 1, stopY = ny;
    }
    if (d.z < 0.0f) {
        tzNext = slabs.tMin.z + float(nz - iz) * dtz, stepZ = -1, stopZ = -1;
    } else {
        tzNext = slabs.tMin.z + float(iz + 1) * dtz, stepZ = 1, stopZ = nz;
    }
    // Every turn moves one index towards its stop value, so the walk ends
    // after at most nx + ny + nz cells.
    float hitAt = kQelNoHit;
    for (;;) {
        tCellVisits++;
        const QelShape* c = cells[size_t(ix) + size_t(nx) * (size_t(iy) + size_t(ny) * size_t(iz))];
        const auto hitBefore = [&](float limit) {
            if (!c) return false;
            const bool hit = kShadow ? c->ShadowHit(ray, hitAt) : c->Hit(ray, hitAt, *sr);
            return hit && hitAt < limit;
        };
        if (txNext < tyNext && txNext < tzNext) {
            if (hitBefore(txNext)) break;
            txNext += dtx;
            ix += stepX;
            if (ix == stopX) return false;
        } else if (tyNext < tzNext) {
            if (hitBefore(tyNext)) break;
            tyNext += dty;
            iy += stepY;
            if (iy == stopY) return false;
        } else {
            if (hitBefore(tzNext)) break;
            tzNext += dtz;
            iz += stepZ;
            if (iz == stopZ) return false;
        }
    }
    t = hitAt;
    return true;
}

bool QelGrid::Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const { return Walk<false>(ray, t, &sr); }

bool QelGrid::ShadowHit(const QelRay& ray, float& t) const { return Walk<true>(ray, t, nullptr); }

void QelGrid::PrintShapeTree(int indent, int level) const
{
    DebugPrint("%sGrid(%d[%6.1f:%6.1f], %d[%6.1f:%6.1f], %d[%6.1f:%6.1f])\n", Indent(indent).c_str(), nx, p0.x, p1.x,
               ny, p0.y, p1.y, nz, p0.z, p1.z);
    if (cells.empty()) return;
    for (int32_t ix = 0; ix < nx; ix++) {
        for (int32_t iy = 0; iy < ny; iy++) {
            for (int32_t iz = 0; iz < nz; iz++) {
                const QelShape* c = cells[size_t(ix) + size_t(nx) * (size_t(iy) + size_t(ny) * size_t(iz))];
                if (!c) continue;
                DebugPrint("%s    cell(%2d, %2d, %2d)\n", Indent(indent + 1).c_str(), ix, iy, iz);
                c->PrintShapeTree(indent + 2, level);
            }
        }
    }
}
