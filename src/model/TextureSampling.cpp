// Texture lookups of the software renderers: bilinear sampling of a plain
// texture and nearest or bilinear sampling of a cube map, all on the prepared
// power-of-two pixels. They allocate nothing and need no bounds tests: every
// index is masked into its face.
#include "model/TextureObject.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kOne = 16384;      // one repeat in fixed point
constexpr int32_t kWrap = kOne - 1;  // position within a repeat

// w * 16384 to the nearest integer: adding 768 leaves 14 fraction bits in the
// mantissa, whose low 22 bits are the signed result. Any float gives a value
// in -2^21..2^21-1, so NaN and huge coordinates still index inside a face.
int32_t ToFixed(float w)
{
    float shifted = w + 768.0f;
    uint32_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<int32_t>(bits << 10) >> 10;
}

// The low 8 bits of round(w * 256), the same way.
uint32_t FractionByte(float w)
{
    float shifted = w + 49152.0f;
    uint32_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return bits & 255u;
}

TextureColour FromTexel(uint32_t t)
{
    return {float(t & 255u) / 255.0f, float((t >> 8) & 255u) / 255.0f, float((t >> 16) & 255u) / 255.0f,
            float(t >> 24) / 255.0f};
}

// What a face without pixels shows: the fractions of its coordinates.
TextureColour TestColour(int32_t u, int32_t v)
{
    return {float((u >> 6) & 255) / 255.0f, float((v >> 6) & 255) / 255.0f, 0.0f, 1.0f};
}

// Blends four texels: x0/x1 the lower and upper column, y0/y1 the rows.
TextureColour Blend(uint32_t x0y0, uint32_t x0y1, uint32_t x1y0, uint32_t x1y1, float fx, float fy)
{
    float c[4];
    for (int k = 0; k < 4; k++) {
        int s = 8 * k;
        auto t = [s](uint32_t texel) { return float((texel >> s) & 255u); };
        c[k] = ((t(x1y0) * (1.0f - fy) + t(x1y1) * fy) * fx + (t(x0y0) * (1.0f - fy) + t(x0y1) * fy) * (1.0f - fx)) /
               255.0f;
    }
    return {c[0], c[1], c[2], c[3]};
}

// Chooses the face a direction hits and the face coordinates there (GL's cube
// rules; ties go to X before Y before Z).
int SelectCubeFace(float x, float y, float z, float* u, float* v)
{
    float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    int face;
    float s, t, m;
    if (ax >= ay && ax >= az) {
        face = x >= 0.0f ? 0 : 1;
        s = x >= 0.0f ? -z : z;
        t = -y;
        m = ax;
    } else if (ay >= az) {
        face = y >= 0.0f ? 2 : 3;
        t = y >= 0.0f ? z : -z;
        s = x;
        m = ay;
    } else {
        face = z >= 0.0f ? 4 : 5;
        s = z >= 0.0f ? x : -x;
        t = -y;
        m = az;
    }
    if (!(m > 0.0f)) {
        *u = *v = 0.5f;
        return face;
    }
    *u = s * 0.5f / m + 0.5f;
    *v = t * 0.5f / m + 0.5f;
    return face;
}

// Where a coordinate past a face edge continues: the neighbour face and, for
// its column and row, the source: 1 u, 2 u mirrored, 3 v, 4 v mirrored.
struct EdgeEntry {
    int8_t face, column, row;
};
// Per face: left (U < 0), lower (V < 0), right (U >= 1), upper (V >= 1).
constexpr EdgeEntry kCubeFaceEdges[6][4] = {
    {{4, 1, 3}, {2, 3, 2}, {5, 1, 3}, {3, 4, 1}},
    {{5, 1, 3}, {2, 4, 1}, {4, 1, 3}, {3, 3, 2}},
    {{1, 3, 2}, {5, 2, 4}, {0, 4, 1}, {4, 1, 3}},
    {{1, 4, 1}, {4, 1, 3}, {0, 3, 2}, {5, 2, 4}},
    {{1, 1, 3}, {2, 1, 3}, {0, 1, 3}, {3, 1, 3}},
    {{0, 1, 3}, {2, 2, 4}, {1, 1, 3}, {3, 2, 4}},
};

}  // namespace

void TextureSampling::Set(int32_t ew, int32_t eh)
{
    widthExponent = ew;
    heightExponent = eh;
    stepU = 1 << (14 - ew);
    stepV = 1 << (14 - eh);
    scaleU = 1.0f / float(stepU);
    scaleV = 1.0f / float(stepV);
    maskU = stepU - 1;
    maskV = stepV - 1;
    halfU = stepU >> 1;
    halfV = stepV >> 1;
}

TextureColour TextureObject::SampleBilinear(float u, float v) const
{
    int32_t U = ToFixed(u), V = ToFixed(v);
    const std::vector<uint32_t>& texels = prepared[0];
    if (texels.empty()) return TestColour(U, V);
    const TextureSampling& s = sampling[0];
    int32_t shiftU = 14 - s.widthExponent, shiftV = 14 - s.heightExponent;

    // The lower texel lies half a texel below the point, so texel centres
    // return their texel unmixed.
    int32_t x0 = ((U - s.halfU) & kWrap) >> shiftU, x1 = ((U + s.halfU) & kWrap) >> shiftU;
    int32_t y0 = ((V - s.halfV) & kWrap) >> shiftV, y1 = ((V + s.halfV) & kWrap) >> shiftV;
    float fx = float((U - s.halfU) & s.maskU) * s.scaleU;
    float fy = float((V - s.halfV) & s.maskV) * s.scaleV;
    auto t = [&](int32_t x, int32_t y) { return texels[(static_cast<size_t>(y) << s.widthExponent) + x]; };
    return Blend(t(x0, y0), t(x0, y1), t(x1, y0), t(x1, y1), fx, fy);
}

TextureColour TextureObject::SampleCubeNearest(float x, float y, float z) const
{
    float u, v;
    int face = SelectCubeFace(x, y, z, &u, &v);
    int32_t U = ToFixed(u), V = ToFixed(v);
    const std::vector<uint32_t>& texels = prepared[face];
    if (texels.empty()) return TestColour(U, V);
    const TextureSampling& s = sampling[face];
    int32_t column = (U & kWrap) >> (14 - s.widthExponent), row = (V & kWrap) >> (14 - s.heightExponent);
    return FromTexel(texels[(static_cast<size_t>(row) << s.widthExponent) + column]);
}

TextureColour TextureObject::SampleCubeBilinear(float x, float y, float z) const
{
    float u, v;
    int face = SelectCubeFace(x, y, z, &u, &v);
    int32_t U = ToFixed(u), V = ToFixed(v);
    const TextureSampling& s = sampling[face];
    int32_t u0 = U - s.halfU, u1 = U + s.halfU, v0 = V - s.halfV, v1 = V + s.halfV;
    float fx = float(u0 & s.maskU) * s.scaleU;
    float fy = float(v0 & s.maskV) * s.scaleV;
    return Blend(FetchCubeTexel(face, u0, v0), FetchCubeTexel(face, u0, v1), FetchCubeTexel(face, u1, v0),
                 FetchCubeTexel(face, u1, v1), fx, fy);
}

uint32_t TextureObject::FetchCubeTexel(int face, int32_t U, int32_t V) const
{
    if (face < 0 || face >= kFaceCount) return 0xFF000000u;
    int32_t uw = U & kWrap, vw = V & kWrap;
    int edge = U < 0 ? 0 : V < 0 ? 1 : U >= kOne ? 2 : V >= kOne ? 3 : -1;

    int target = face;
    // Positions along the target face in fixed point. Remapping here rather
    // than on texel indices keeps neighbours of another size inside their
    // own pixels; on faces of one size it picks the same texels.
    int32_t column = uw, row = vw;
    if (edge >= 0) {
        const EdgeEntry& e = kCubeFaceEdges[face][edge];
        const int32_t sources[5] = {0, uw, kWrap - uw, vw, kWrap - vw};
        target = e.face;
        column = sources[e.column];
        row = sources[e.row];
    }
    const std::vector<uint32_t>& texels = prepared[target];
    const TextureSampling& s = texels.empty() ? sampling[face] : sampling[target];
    int32_t ci = column >> (14 - s.widthExponent), ri = row >> (14 - s.heightExponent);
    if (texels.empty()) {
        // The own face's coordinates, or the indices on the neighbour.
        uint32_t red = uint32_t(((edge < 0 ? U : ci) >> 6) & 255);
        uint32_t green = uint32_t(((edge < 0 ? V : ri) >> 6) & 255);
        return 0xFF000000u | (green << 8) | red;
    }
    return texels[(static_cast<size_t>(ri) << s.widthExponent) + ci];
}

TextureColour SampleTextureUV(const TextureObject* texture, float u, float v)
{
    if (texture) return texture->SampleBilinear(u, v);
    return {float(FractionByte(u)) / 255.0f, float(FractionByte(v)) / 255.0f, 0.0f, 1.0f};
}

TextureColour SampleTextureCubeNearest(const TextureObject* texture, float x, float y, float z)
{
    if (texture) return texture->SampleCubeNearest(x, y, z);
    return {float(FractionByte(x)) / 255.0f, float(FractionByte(y)) / 255.0f, 0.0f, 1.0f};
}

TextureColour SampleTextureCubeBilinear(const TextureObject* texture, float x, float y, float z)
{
    if (texture) return texture->SampleCubeBilinear(x, y, z);
    return {float(FractionByte(x)) / 255.0f, float(FractionByte(y)) / 255.0f, 0.0f, 1.0f};
}
