// Shapes that hold shapes. QelCompound answers for the nearest of its
// children; QelGridContainer is the compound a grid cell gets when more than
// one shape touches it; QelGrid cuts the box around its children into equal
// cells and walks a ray through the cells it crosses, nearest first, stopping
// at the first cell that yields a hit inside that cell.
//
// A grid is filled once per frame (AddObject, then SetupCells) on one thread
// and only read while the frame renders: Hit and ShadowHit change nothing and
// run on every render thread at once, without allocating.
#pragma once

#include "qel/QelShape.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class QelCompound : public QelShape {
public:
    QelCompound();
    // Deletes every child, the last first.
    ~QelCompound() override;

    // Appends the shape; the compound owns it from then on.
    void AddObject(QelShape* shape) override;
    // The nearest hit among the children; of two at one distance the child
    // added first.
    bool Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const override;
    bool ShadowHit(const QelRay& ray, float& t) const override;

    std::vector<QelShape*> children;
};

// A cell's list of grid children; it does not own them (the grid does).
// A container made by AddObject lists its children; a grid lists a run of
// its one block of cell entries instead, so that filling the cells takes no
// allocation per cell.
class QelGridContainer : public QelCompound {
public:
    // Forgets its children without deleting them.
    ~QelGridContainer() override;
    void AddObject(QelShape* shape) override;
    // Lists count shapes from first in place of the children; the caller
    // keeps the entries alive as long as the container.
    void List(QelShape* const* first, size_t count) { shapes = {first, count}; }
    // The shapes it answers for, in the order they were added.
    std::span<QelShape* const> Shapes() const { return shapes; }
    bool Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const override;
    bool ShadowHit(const QelRay& ray, float& t) const override;
    bool IsCellContainer() const override { return true; }
    // "QelGridContainer - num shapes = %d", then the shapes one level deeper.
    void PrintShapeTree(int indent, int level) const override;

private:
    std::span<QelShape* const> shapes;
};

// An allocator of the program's large-array memory, which keeps freed
// blocks for reuse: a grid built for every frame finds its cells' memory
// again instead of faulting in fresh pages.
void* QelAllocateBlock(size_t bytes);
void QelFreeBlock(void* block);
template <class T>
struct QelBlockAllocator {
    using value_type = T;
    QelBlockAllocator() = default;
    template <class U>
    QelBlockAllocator(const QelBlockAllocator<U>&) {}
    T* allocate(size_t count) { return static_cast<T*>(QelAllocateBlock(sizeof(T) * count)); }
    void deallocate(T* block, size_t) { QelFreeBlock(block); }
    template <class U>
    bool operator==(const QelBlockAllocator<U>&) const { return true; }
};

// The slab test of a ray against the box p0 .. p1: t0 the entry parameter, the
// per-axis entry and exit parameters as the cell walk needs them.
struct QelSlabs {
    float t0 = 0.0f;
    Point3 tMin, tMax;
};
bool RayBoxSlabTest(const Point3& p0, const Point3& p1, const QelRay& ray, QelSlabs& slabs);

class QelGrid : public QelGridContainer {
public:
    // A shape spans at most this many cells per shape on average, and the
    // grid never has more cells than kMaxCells, whatever the shapes' boxes.
    static constexpr int64_t kMaxCellsPerShape = 64;
    static constexpr int64_t kMaxCells = int64_t(1) << 26;
    // The cell entries of all shapes together stay below this: a grid of
    // many large overlapping shapes gets coarser cells instead.
    static constexpr int64_t kMaxCellEntries = int64_t(1) << 25;

    // Deletes the cells' containers, then the children, each once.
    ~QelGrid() override;

    // Expands the children with parts (a mesh adds its triangles), sizes the
    // grid (about 8 cells per shape) and files every child into the cells its
    // box touches: the entries of each cell are counted first, then the
    // shared cells' containers and their entries come from one block each.
    // A child whose box is not finite is left out, with one trace line for
    // all of them.
    void SetupCells();
    bool Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const override;
    bool ShadowHit(const QelRay& ray, float& t) const override;
    // The sizes and corners, then every occupied cell and its shapes.
    void PrintShapeTree(int indent, int level) const override;

    // How many shapes SetupCells left out for a box that is not finite.
    int64_t LeftOut() const { return leftOut; }
    // Cells the calling thread's walks have visited since the program
    // started (a statistic of the walk, for tests and benchmarks).
    static int64_t CellVisitsOnThisThread();

    std::vector<QelShape*, QelBlockAllocator<QelShape*>> cells;  // nx·ny·nz, cell (ix, iy, iz) at ix + nx·iy + nx·ny·iz
    Point3 p0, p1;
    int32_t nx = 1, ny = 1, nz = 1;

private:
    template <bool kShadow>
    bool Walk(const QelRay& ray, float& t, QelShadeRecord* sr) const;
    void FreeCells();
    int64_t leftOut = 0;
    // The containers of the shared cells and the shapes they list, one
    // block of the program's large-array memory each, owned by the grid;
    // cells point into them.
    QelGridContainer* containers = nullptr;
    size_t containerCount = 0;
    QelShape** entries = nullptr;
};
