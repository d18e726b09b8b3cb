// Texture coordinates projected from a texture-coordinate generator: planar,
// spherical or cylindrical from the point positions, or from the corner
// normals.
#include "mesh/SimpleSolid.h"

#include "mesh/TexGen.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

float AroundU(const Point3& p) { return float(std::atan2(double(p.x), double(p.z)) / kTwoPi + 0.5); }

// Spherical coordinates of a direction; (0, 0) for one too short to tell.
Point2 Spherical(Point3 p)
{
    if (!p.Normalize()) return Point2{};
    const double b = std::clamp(double(p.y), -1.0, 1.0);
    return Point2{AroundU(p), float(std::asin(b) / kPi + 0.5)};
}

// A coordinate that came out infinite or no number (a zero scale) sits at the
// middle instead.
float Finite(float v) { return std::isfinite(v) ? v : 0.5f; }

} // namespace

bool SimpleSolid::ProjectTexCoords(const TexGen& generator, bool allFaces)
{
    const int mode = generator.mode >= 0 && generator.mode <= 4 ? generator.mode : 0;
    const float hScale = generator.scaleU, vScale = generator.scaleV;

    // 1. Generator space from object space: the inverse of the generator's
    // frame, scaled in planar mode.
    Float4x4 frame = generator.frame;
    if (mode == 0)
        for (int i = 0; i < 4; i++) {
            frame.At(0, i) *= hScale;
            frame.At(1, i) *= vScale;
        }
    bool invertible = false;
    Float4x4 toGenerator;
    frame.Inverse(toGenerator, &invertible);

    auto fromPosition = [&](const Point3& position) {
        if (!invertible) return Point2{}; // a flat generator maps every point nowhere
        const Point3 g = toGenerator.TransformPoint(position);
        switch (mode) {
        case 0:
            return Point2{g.x + 0.5f, g.y + 0.5f};
        case 1:
            return Spherical(g);
        default:
            return Point2{AroundU(g), Finite(g.y / vScale + 0.5f)};
        }
    };
    auto fromNormal = [&](const Point3& normal) {
        if (!invertible) return Point2{};
        const Point3 g = toGenerator.TransformVector(normal);
        if (mode == 3) return Spherical(g);
        const float ratio = vScale / hScale;
        // Straight up or down is infinitely high and ends at the clamp; only
        // no number at all (a zero normal or scale) sits at the middle.
        float v = float(g.y / std::sqrt(double(g.x) * g.x + double(g.z) * g.z)) / ratio * 0.5f + 0.5f;
        if (std::isnan(v)) v = 0.5f;
        return Point2{AroundU(g), std::clamp(v, 0.01f, 0.99f)};
    };

    // 2. The treated faces get a texture-coordinate run when they have none.
    std::vector<int> treated;
    for (int f = 0; f < faceCount; f++) {
        if (!allFaces && !(faces[f].flags & FACE_SELECTED)) continue;
        const int n = faces[f].edgeCount;
        if (n <= 0) continue;
        if (!(faces[f].flags & FACE_HAS_TEXCOORDS) || faces[f].texCoordBase < 0 ||
            faces[f].texCoordBase + n > indexCount) {
            const int base = ReserveIndices(n);
            faces[f].texCoordBase = base;
            faces[f].flags |= FACE_HAS_TEXCOORDS;
        }
        treated.push_back(f);
    }
    if (treated.empty()) return invertible;

    if (mode <= 2) {
        // 3. Per point: one coordinate shared by every corner there. A twin
        // is projected from its modelled partner.
        std::vector<int32_t> pointCoord(pointCount, -1);
        for (int f : treated) {
            for (int k = 0; k < faces[f].edgeCount; k++) {
                const int p = GetFacePoint(f, k);
                if (!ValidPoint(p)) continue;
                if (pointCoord[p] < 0) {
                    int source = p;
                    if (mirrored && mirrorPoints && (pointFlags[p] & SP_MIRROR_TWIN) && ValidPoint(mirrorPoints[p]))
                        source = mirrorPoints[p];
                    pointCoord[p] = AddTexCoord(fromPosition(points[source]));
                }
                indexPool[faces[f].texCoordBase + k] = pointCoord[p];
            }
        }
    } else {
        // 4. Per corner, from the corner's normal (the face normal when the
        // face has no corner normals).
        for (int f : treated) {
            Point3 faceNormal;
            const bool hasCorners = (faces[f].flags & FACE_HAS_NORMALS) != 0;
            if (!hasCorners) GetFaceNormal(f, faceNormal);
            for (int k = 0; k < faces[f].edgeCount; k++) {
                Point3 normal = faceNormal;
                if (hasCorners && !GetNormal(GetFaceCornerNormal(f, k), normal)) normal = faceNormal;
                indexPool[faces[f].texCoordBase + k] = AddTexCoord(fromNormal(normal));
            }
        }
    }

    // 5. Faces across the seam: corners more than half a turn below the
    // largest value move up by one (v too, except in cylindrical mode).
    if (mode != 0) {
        for (int f : treated) {
            const int base = faces[f].texCoordBase, n = faces[f].edgeCount;
            for (int axis = 0; axis < 2; axis++) {
                if (axis == 1 && mode == 2) continue;
                float low = 0.0f, high = 0.0f;
                for (int k = 0; k < n; k++) {
                    const Point2 uv = texCoords[indexPool[base + k]];
                    const float value = axis == 0 ? uv.x : uv.y;
                    low = k == 0 ? value : std::min(low, value);
                    high = k == 0 ? value : std::max(high, value);
                }
                if (!(high - low > 0.5f)) continue;
                for (int k = 0; k < n; k++) {
                    Point2 uv = texCoords[indexPool[base + k]];
                    float& value = axis == 0 ? uv.x : uv.y;
                    if (high - value <= 0.5f) continue;
                    value += 1.0f;
                    indexPool[base + k] = AddTexCoord(uv);
                }
            }
        }
    }

    // 6. Coordinates nothing refers to any more go.
    RemoveUnusedTexCoords();
    InvalidateGeometry();
    return invertible;
}
