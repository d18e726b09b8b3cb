// Storage helpers of the mesh arrays: each array is a plain owned block whose
// capacity the mesh keeps beside it.
#pragma once

#include <algorithm>
#include <memory>

// Reallocates to capacity entries keeping the first keep; new entries are
// value-initialised. A capacity of 0 frees the array.
template <class T>
void Regrow(std::unique_ptr<T[]>& array, int keep, int capacity)
{
    if (capacity <= 0) {
        array.reset();
        return;
    }
    auto grown = std::make_unique<T[]>(capacity);
    if (array) std::copy(array.get(), array.get() + std::min(keep, capacity), grown.get());
    array = std::move(grown);
}

// As Regrow, with the entries past keep set to fill. The array stays present
// (possibly empty) even at capacity 0.
template <class T>
void RegrowFilled(std::unique_ptr<T[]>& array, int keep, int capacity, T fill)
{
    auto grown = std::make_unique<T[]>(std::max(capacity, 0));
    keep = std::max(0, std::min(keep, capacity));
    if (array) std::copy(array.get(), array.get() + keep, grown.get());
    std::fill(grown.get() + keep, grown.get() + std::max(capacity, 0), fill);
    array = std::move(grown);
}

// A copy of exactly count entries; absent when count is 0 or the source is.
template <class T>
std::unique_ptr<T[]> CopyArray(const std::unique_ptr<T[]>& array, int count)
{
    if (!array || count <= 0) return nullptr;
    auto copy = std::make_unique<T[]>(count);
    std::copy(array.get(), array.get() + count, copy.get());
    return copy;
}
