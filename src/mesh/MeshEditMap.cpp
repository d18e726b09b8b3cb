// The moved-point record of the interactive mesh tools.
#include "mesh/MeshEditMap.h"

#include "foundation/Messages.h"
#include "mesh/MeshArrays.h"
#include "mesh/SimpleSolid.h"

MeshEditMap::MeshEditMap() = default;

// Defined here, where SimpleSolid is a complete type: the header just declares the class, and
// unique_ptr needs the full type to delete the mesh.
MeshEditMap::~MeshEditMap() = default;

void MeshEditMap::Reset()
{
    movedPoints.reset();
    basePositions.reset();
    directions.reset();
    // Zero capacities make the next add find the freed arrays full and allocate them again.
    movedCount = movedCapacity = 0;
    mapPoints.reset();
    mapTexCoords.reset();
    mapRowsU.reset();
    mapRowsV.reset();
    mapCount = mapCapacity = 0;
    amount = 0.0f;
    lowerLimit = kDefaultLowerLimit;
    upperLimit = kDefaultUpperLimit;
    scale = 1.0f;
}

void MeshEditMap::GrowMoved()
{
    // Filled again and again from empty, the capacity runs 0, 8, 20, 38; the + 8 is what gets it
    // off zero.
    movedCapacity = movedCount * 3 / 2 + 8;
    Regrow(movedPoints, movedCount, movedCapacity);
    Regrow(basePositions, movedCount, movedCapacity);
    Regrow(directions, movedCount, movedCapacity);
}

void MeshEditMap::ReserveMoved(int count)
{
    // count is a total, not an addition, and a smaller one leaves the arrays as they are.
    if (count <= movedCapacity) return;
    movedCapacity = count;
    Regrow(movedPoints, movedCount, movedCapacity);
    Regrow(basePositions, movedCount, movedCapacity);
    Regrow(directions, movedCount, movedCapacity);
}

void MeshEditMap::GrowMaps()
{
    mapCapacity = mapCount * 3 / 2 + 8;
    Regrow(mapPoints, mapCount, mapCapacity);
    Regrow(mapTexCoords, mapCount, mapCapacity);
    Regrow(mapRowsU, mapCount, mapCapacity);
    Regrow(mapRowsV, mapCount, mapCapacity);
}

void MeshEditMap::AddMovedPoint(int point, const Point3& base, const Point3& direction)
{
    if (movedCount >= movedCapacity) GrowMoved();
    movedPoints[movedCount] = point;
    basePositions[movedCount] = base;
    directions[movedCount] = direction;
    movedCount++;
}

void MeshEditMap::AddTextureMap(int point, int texCoord, const TextureMapRow& uRow, const TextureMapRow& vRow)
{
    if (mapCount >= mapCapacity) GrowMaps();
    mapPoints[mapCount] = point;
    mapTexCoords[mapCount] = texCoord;
    mapRowsU[mapCount] = uRow;
    mapRowsV[mapCount] = vRow;
    mapCount++;
}

void MeshEditMap::Apply(float newAmount)
{
    // With a scale of 2 and an upper limit of 5, a newAmount of 3 becomes 6 and is held at 5.
    float a = newAmount * scale;
    if (a < lowerLimit) a = lowerLimit;
    if (a > upperLimit) a = upperLimit;

    if (mesh) {
        SimpleSolid& m = *mesh;
        bool moved = false;
        for (int i = 0; i < movedCount; i++) {
            const int p = movedPoints[i];
            if (p < 0 || p >= m.pointCount) continue;
            // Measured from the stored base, not from where the point is now, so repeated calls
            // during a drag do not add up.
            m.points[p] = basePositions[i] + directions[i] * a;
            moved = true;
        }

        // The texture maps come after all the points because they read the positions just written.
        for (int j = 0; j < mapCount; j++) {
            const int p = mapPoints[j];
            if (p < 0 || p >= m.pointCount) continue;
            const Point3& at = m.points[p];
            const TextureMapRow& u = mapRowsU[j];
            const TextureMapRow& v = mapRowsV[j];
            // The call stands before the || so that the coordinate is still written when moved is
            // already true.
            moved = m.SetTexCoord(mapTexCoords[j], Point2{u[0] * at.x + u[1] * at.y + u[2] * at.z + u[3],
                                                          v[0] * at.x + v[1] * at.y + v[2] * at.z + v[3]}) ||
                    moved;
        }
        if (moved) m.InvalidateGeometry();
    }
    amount = a;
}

// Closes the gaps in place. With map {0, -1, 1} and moved points {1, 2}, the first is dropped, the
// second becomes point 1, and the result is 1.
int MeshEditMap::RemapPoints(const std::vector<int32_t>& map)
{
    const int covered = static_cast<int>(map.size());
    auto newIndex = [&map, covered](int old) { return old >= 0 && old < covered ? map[old] : old; };

    int kept = 0, dropped = 0;
    for (int i = 0; i < movedCount; i++) {
        const int to = newIndex(movedPoints[i]);
        if (to < 0) {
            ShowMessage("Error - deleting mapped point!");
            dropped++;
            continue;
        }
        // kept is at most i, so no entry is overwritten before it is read. The three arrays share
        // one index and must shift together.
        movedPoints[kept] = to;
        basePositions[kept] = basePositions[i];
        directions[kept] = directions[i];
        kept++;
    }
    movedCount = kept;

    int keptMaps = 0;
    for (int j = 0; j < mapCount; j++) {
        const int to = newIndex(mapPoints[j]);
        if (to < 0) continue;
        mapPoints[keptMaps] = to;
        mapTexCoords[keptMaps] = mapTexCoords[j];
        mapRowsU[keptMaps] = mapRowsU[j];
        mapRowsV[keptMaps] = mapRowsV[j];
        keptMaps++;
    }
    mapCount = keptMaps;
    return dropped;
}
