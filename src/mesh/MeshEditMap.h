// MeshEditMap: what a mesh drag carries from the operation that builds the new
// mesh once, when the drag starts, to the drag loop that afterwards only moves
// points. Each moved point sits at base + amount * direction; each texture map
// writes one texture coordinate from the position of one point.
#pragma once

#include "foundation/Math3D.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class SimpleSolid;
class SSEditorCB;

// u (or v) = row . (x, y, z, 1) of the driving point's position.
using TextureMapRow = std::array<float, 4>;

class MeshEditMap {
public:
    MeshEditMap();
    ~MeshEditMap();
    MeshEditMap(const MeshEditMap&) = delete;
    MeshEditMap& operator=(const MeshEditMap&) = delete;

    // Frees the moved points and the texture maps and restores amount, limits
    // and scale; the mesh, mode flag and hook stay.
    void Reset();

    // Both append to parallel arrays that grow to count * 3 / 2 + 8 when full.
    // Indices refer to the record's mesh.
    void AddMovedPoint(int point, const Point3& base, const Point3& direction);
    // Room for count moved points in all, so that an operation that knows
    // how many it adds grows the arrays once, not by halves.
    void ReserveMoved(int count);
    void AddTextureMap(int point, int texCoord, const TextureMapRow& uRow, const TextureMapRow& vRow);

    // a = amount * scale clamped to lowerLimit..upperLimit; every moved point
    // with a valid index goes to base + a * direction, then every texture map
    // with a valid point writes its coordinate. Stores a. Allocates nothing.
    void Apply(float amount);

    // Renumbers after points of the mesh were removed: map[old] is the new index,
    // -1 for a removed point. A moved point that was removed is reported and
    // dropped, so later drags cannot move whatever point took its number; a
    // texture map driven by a removed point is dropped silently. Indices the map
    // does not cover stay as they are. Returns the number of moved points dropped.
    int RemapPoints(const std::vector<int32_t>& map);

    static constexpr float kDefaultLowerLimit = -99999.9f;
    static constexpr float kDefaultUpperLimit = 99999.9f;

    std::unique_ptr<SimpleSolid> mesh; // the new mesh; null until an operation stores one
    int32_t movedCount = 0, movedCapacity = 0;
    std::unique_ptr<int32_t[]> movedPoints;
    std::unique_ptr<Point3[]> basePositions;
    std::unique_ptr<Point3[]> directions;
    int32_t mapCount = 0, mapCapacity = 0;
    std::unique_ptr<int32_t[]> mapPoints;
    std::unique_ptr<int32_t[]> mapTexCoords;
    std::unique_ptr<TextureMapRow[]> mapRowsU;
    std::unique_ptr<TextureMapRow[]> mapRowsV;
    float amount = 0.0f;
    float lowerLimit = kDefaultLowerLimit;
    float upperLimit = kDefaultUpperLimit;
    float scale = 1.0f;
    // The counts of the mesh the clone was taken from: points and faces from
    // these on are the operation's own.
    int32_t clonedPointCount = -1, clonedFaceCount = -1;
    uint8_t modeFlag = 0;         // set by the tool before the operation runs
    SSEditorCB* hook = nullptr;   // the tool's drag callback, not owned

private:
    void GrowMoved();
    void GrowMaps();
};
