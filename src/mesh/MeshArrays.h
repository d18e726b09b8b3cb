// Storage of the mesh arrays: each array is a plain owned block whose capacity
// the mesh keeps beside it. Element arrays are blocks of plain records that
// grow with realloc, so a large array is moved rather than copied and its
// pages are not touched again; entries past the count are not initialised.
// Their memory comes from plat::AllocateBlockMemory, which can hand a large
// freed block to the next large array instead of mapping fresh pages.
#pragma once

#include "foundation/Parallel.h"
#include "platform/System.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

struct MeshBlockFree {
    void operator()(void* block) const { plat::FreeBlockMemory(block); }
};
template <class T>
using MeshBlock = std::unique_ptr<T[], MeshBlockFree>;

// A block of count entries (present even when count is 0); the entries are
// not initialised.
template <class T>
MeshBlock<T> AllocateBlock(int count)
{
    static_assert(std::is_trivially_copyable_v<T>);
    void* block = plat::AllocateBlockMemory(sizeof(T) * std::max(count, 1));
    if (!block) throw std::bad_alloc();
    return MeshBlock<T>(static_cast<T*>(block));
}

// Reallocates to capacity entries keeping the first keep (the rest are not
// initialised). A capacity of 0 frees the block.
template <class T>
void Regrow(MeshBlock<T>& block, int /*keep*/, int capacity)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (capacity <= 0) {
        block.reset();
        return;
    }
    void* grown = plat::ReallocateBlockMemory(block.get(), sizeof(T) * capacity);
    if (!grown) throw std::bad_alloc();
    (void)block.release();
    block.reset(static_cast<T*>(grown));
}

// As Regrow, with the entries past keep set to fill. The block stays present
// (possibly empty) even at capacity 0. A large new part is set from parts of
// it at once: on one thread, faulting in its fresh pages takes most of it.
template <class T>
void RegrowFilled(MeshBlock<T>& block, int keep, int capacity, T fill)
{
    capacity = std::max(capacity, 0);
    keep = std::max(0, std::min(keep, capacity));
    if (!block) block = AllocateBlock<T>(capacity);
    Regrow(block, keep, std::max(capacity, 1));
    T* const first = block.get() + keep;
    ParallelFor(
        capacity - keep, [first, fill](int64_t begin, int64_t end) { std::fill(first + begin, first + end, fill); },
        65536);
}

// A copy of exactly count entries; absent when count is 0 or the source is.
template <class T>
MeshBlock<T> CopyArray(const MeshBlock<T>& block, int count)
{
    if (!block || count <= 0) return nullptr;
    MeshBlock<T> copy = AllocateBlock<T>(count);
    std::copy(block.get(), block.get() + count, copy.get());
    return copy;
}

// Faults in the pages of entries [from, to) of a block before anything is written there, on
// several threads at once: one thread filling a large fresh block in order
// spends most of its time faulting its pages in, each zeroed by the system.
// One byte a page is written; the entries' values stay unset.
template <class T>
void FaultInEntries(MeshBlock<T>& block, int from, int to)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (!block || to <= from) return;
    constexpr uintptr_t kPage = 4096;
    auto* const base = reinterpret_cast<unsigned char*>(block.get());
    const uintptr_t first = (reinterpret_cast<uintptr_t>(base + sizeof(T) * size_t(from)) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(base + sizeof(T) * size_t(to));
    if (end <= first) return;
    const int64_t pages = int64_t((end - first + kPage - 1) / kPage);
    ParallelFor(
        pages,
        [first](int64_t begin, int64_t finish) {
            for (int64_t page = begin; page < finish; page++)
                *reinterpret_cast<volatile unsigned char*>(first + uintptr_t(page) * kPage) = 0;
        },
        512);
}

// A block of count entries all set to value, set from parts of the range at
// once: a large table zeroed on one thread spends most of that time faulting
// its pages in.
template <class T>
MeshBlock<T> FilledBlock(int count, T value)
{
    MeshBlock<T> block = AllocateBlock<T>(count);
    T* const first = block.get();
    ParallelFor(
        count, [first, value](int64_t begin, int64_t end) { std::fill(first + begin, first + end, value); }, 65536);
    return block;
}

// Arrays of owned values (slot names) are small and grow by copying.
template <class T>
void Regrow(std::unique_ptr<T[]>& array, int keep, int capacity)
{
    if (capacity <= 0) {
        array.reset();
        return;
    }
    auto grown = std::make_unique<T[]>(capacity);
    if (array) std::move(array.get(), array.get() + std::min(keep, capacity), grown.get());
    array = std::move(grown);
}

template <class T>
std::unique_ptr<T[]> CopyArray(const std::unique_ptr<T[]>& array, int count)
{
    if (!array || count <= 0) return nullptr;
    auto copy = std::make_unique<T[]>(count);
    std::copy(array.get(), array.get() + count, copy.get());
    return copy;
}
