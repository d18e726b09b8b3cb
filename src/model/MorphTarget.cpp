/*
 * Records how an edited mesh differs from its base as sparse pairs of point index and
 * displacement, and adds those pairs to a mesh under a weight. ComputeFromMeshes fills a record
 * through Append, which makes room through Reserve; ApplyToMesh only reads it. The two arrays run
 * in parallel: entries below count are valid, and slots from there up to capacity are spare.
 */
#include "model/MorphTarget.h"

#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <climits>

MorphTarget::MorphTarget(const char* name) : NumberedNamedItem(name) {}
MorphTarget::~MorphTarget() = default;

MorphTarget* MorphTargetTree::FindByNumber(int32_t number) const
{
    for (MorphTarget* t = FirstTarget(); t; t = t->NextTarget())
        if (t->number == number) return t;
    return nullptr;
}

MorphTargetOffsets::~MorphTargetOffsets() = default;

void MorphTargetOffsets::Reserve(int32_t n)
{
    if (n <= 0) return;
    const int64_t needed = int64_t(count) + n;
    if (needed <= capacity) return;
    // With 8 entries in 8 slots, one more gives max(8 * 3 / 2 + 8, 9) = 20 slots. The sums are
    // 64-bit, so they cannot overflow before the limit is tested.
    const int64_t grown = std::max<int64_t>(int64_t(capacity) * 3 / 2 + 8, needed);
    if (grown > INT32_MAX) return;  // refuse rather than wrap
    const int32_t newCapacity = static_cast<int32_t>(grown);
    auto indices = std::make_unique<int32_t[]>(newCapacity);  // value-initialised: zeroed
    auto moved = std::make_unique<Point3[]>(newCapacity);
    std::copy_n(pointIndices.get(), count, indices.get());
    std::copy_n(offsets.get(), count, moved.get());
    pointIndices = std::move(indices);
    offsets = std::move(moved);
    capacity = newCapacity;
}

void MorphTargetOffsets::Append(int32_t point, const Point3& offset)
{
    Reserve(1);
    // Reserve returns nothing, so a refused growth shows only here: the entry is dropped and count
    // stays inside both arrays.
    if (count >= capacity) return;
    pointIndices[count] = point;
    offsets[count] = offset;
    count++;
}

std::unique_ptr<MorphTargetOffsets> MorphTargetOffsets::Clone() const
{
    auto copy = std::make_unique<MorphTargetOffsets>(GetName());
    copy->Reserve(count);
    std::copy_n(pointIndices.get(), count, copy->pointIndices.get());
    std::copy_n(offsets.get(), count, copy->offsets.get());
    copy->count = count;
    return copy;
}

int32_t MorphTargetOffsets::CopyFrom(const MorphTargetOffsets* source)
{
    pointIndices.reset();
    offsets.reset();
    count = capacity = 0;
    if (!source) return 0;
    auto copy = source->Clone();
    pointIndices = std::move(copy->pointIndices);
    offsets = std::move(copy->offsets);
    count = copy->count;
    capacity = copy->capacity;
    return count;
}

int32_t MorphTargetOffsets::ComputeFromMeshes(const SimpleSolid* base, const SimpleSolid* edited)
{
    // Only count goes back to zero; the storage is kept and Append fills it again.
    count = 0;
    if (!base || !edited) return 0;
    const int32_t n = std::min(base->pointCount, edited->pointCount);
    for (int32_t i = 0; i < n; i++) {
        const Point3 d = edited->points[i] - base->points[i];
        // Written as "not equal" so that a NaN coordinate counts as a change.
        if (!(d.x == 0.0f) || !(d.y == 0.0f) || !(d.z == 0.0f)) Append(i, d);
    }
    return count;
}

int32_t MorphTargetOffsets::ApplyToMesh(SimpleSolid* mesh, float weight) const
{
    if (!mesh) return count;
    bool applied = false;
    for (int32_t i = 0; i < count; i++) {
        const int32_t p = pointIndices[i];
        if (p < 0 || p >= mesh->pointCount) continue;
        // Adds to the current position, so several records accumulate on one mesh: an offset of 2
        // at weight 0.5 moves the point by 1, and a second call moves it by 1 again.
        mesh->points[p] += offsets[i] * weight;
        applied = true;
    }
    if (applied) {
        // The draw arrays hold the old positions: drop them so they are rebuilt.
        mesh->InvalidateGeometry();
        mesh->smoothCache.reset();
        mesh->facetedCache.reset();
    }
    return count;
}
