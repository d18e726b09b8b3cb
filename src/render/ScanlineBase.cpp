/*
 * Holds the per-frame state the rendering engines share: matrices, pixel window, lights,
 * materials, shaders and an arena for the frame's records. Environment comes first, because it
 * resets the flags and light levels that later calls build on; SetOrtho or SetFrustum,
 * SetAntialias, AddLight and the material setters then fill the state in. AddLight turns lights
 * into eye space with the model-view current at that moment, and the material setters fetch
 * shaders from a per-frame list. EndFrame releases the arena, the lights and the shaders, so
 * pointers to them must not be kept from one frame to the next.
 */
#include "render/ScanlineBase.h"

#include "model/LightParameters.h"
#include "draw/Material.h"
#include "render/MaterialShader.h"
#include "render/OccluderSet.h"
#include "render/ScanlineLight.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <new>

int32_t theAAFilterIndex = 1;

namespace {
// Bounds the steps FrameAlloc takes from the newest block to older ones, so at most nine blocks
// are tested: the head and eight more.
constexpr int kBlocksSearched = 8;
}

namespace {

// Matrices are column-major, so 12 to 14 hold the translation. Each pair of bounds must differ,
// since their difference is a divisor: l = -2 and r = 2 give a scale of 0.5 and no shift.
void Ortho(float* m, double l, double r, double b, double t, double n, double f)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = float(2.0 / (r - l));
    m[5] = float(2.0 / (t - b));
    m[10] = float(-2.0 / (f - n));
    m[12] = float(-(r + l) / (r - l));
    m[13] = float(-(t + b) / (t - b));
    m[14] = float(-(f + n) / (f - n));
    m[15] = 1.0f;
}

void Frustum(float* m, double l, double r, double b, double t, double n, double f)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = float(2.0 * n / (r - l));
    m[5] = float(2.0 * n / (t - b));
    m[8] = float((r + l) / (r - l));
    m[9] = float((t + b) / (t - b));
    m[10] = float(-(f + n) / (f - n));
    // Makes the resulting w equal to -z, the distance in front of the eye; dividing by it gives
    // the perspective, with the near plane at -1 and the far plane at +1.
    m[11] = -1.0f;
    m[14] = float(-2.0 * f * n / (f - n));
}

// Red goes in the lowest byte: r 0x11, g 0x22, b 0x33, a 0xFF pack to 0xFF332211. Widening to
// unsigned before the shift keeps a high alpha out of the sign bit.
uint32_t DiffuseWord(const MaterialProperties* m)
{
    const ColorRGBA& c = m->diffuseColor;
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

// The model-view applied to the point (x, y, z).
void Transform(const float* m, float x, float y, float z, float* out)
{
    for (int r = 0; r < 3; r++) out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

} // namespace

// Expects a positive x. Zero gives a large finite number instead of infinity, so a caller that may
// pass a zero length has to test for it.
float FastInverseSqrt(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5F375A00u - (bits >> 1);
    float y0;
    std::memcpy(&y0, &bits, sizeof y0);
    const float t = x * y0 * y0;
    // Both Newton steps y(3 - xy²)/2 are multiplied out into one expression: with t = x·y0², the
    // second step's xy² is t(3 - t)²/4, which leaves the common divisor 16.
    return y0 * (3.0f - t) * (12.0f - t * (3.0f - t) * (3.0f - t)) / 16.0f;
}

ScanlineBase::ScanlineBase() : defaultMaterial(std::make_unique<MaterialProperties>())
{
    defaultMaterial->phongSize = 30.0f;
    // Other materials inherit from this record, so its own phong size has to count as set here.
    defaultMaterial->inherit[INHERIT_PHONG_SIZE] = false;
}

ScanlineBase::~ScanlineBase()
{
    // Members are destroyed after this body, so the default material is still alive while the
    // shaders built with a reference to it are freed.
    FreeLightList(lights);
    FreeShaderList(shaders);
    FreeOccluderSets(occluders);
    FreeFrameArena();
}

void ScanlineBase::EndFrame()
{
    FreeFrameArena();
    FreeLightList(lights);
    lights = nullptr;
    FreeShaderList(shaders);
    // The front and back shader pointers only alias entries of the list just freed, so all three
    // are cleared together; the destructor can then run the same frees again without harm.
    shaders = frontShader = backShader = nullptr;
}

void ScanlineBase::FreeFrameArena()
{
    // Only raw memory is returned and no destructors run, so arena records must not own anything
    // that needs one. The list ends up null, which makes a repeated call do nothing.
    while (frameBlocks) {
        FrameBlock* next = frameBlocks->next;
        delete[] frameBlocks->buffer;
        delete frameBlocks;
        frameBlocks = next;
    }
}

void* ScanlineBase::FrameAlloc(int32_t size)
{
    // A request that cannot fit one block is the caller's fault: tests stop
    // on it, the program gets null rather than a write past the block.
    assert(size >= 0 && size <= FrameBlock::kLargestRequest);
    if (size < 0 || size > FrameBlock::kLargestRequest) return nullptr;
    // Rounds up to a multiple of 4 and adds 4 for the stored size: 10 bytes take 16, and the
    // largest request, 32764, takes exactly one whole block of 32768.
    const int32_t n = ((size + 3) & ~3) + 4;
    // First fit among the newest few blocks: older ones are nearly full, and
    // walking all of them for every record of a large frame made the set-up
    // grow with the square of the triangles.
    FrameBlock* block = frameBlocks;
    for (int looked = 0; block && block->freeBytes < n; looked++)
        block = looked < kBlocksSearched ? block->next : nullptr;
    // A new block becomes the head and so is tried first by the next request. It is linked only
    // once its buffer exists, so a failed allocation leaves the list as it was.
    if (!block) {
        block = new (std::nothrow) FrameBlock;
        if (!block) return nullptr;
        block->buffer = new (std::nothrow) uint8_t[FrameBlock::kBufferSize];
        if (!block->buffer) {
            delete block;
            return nullptr;
        }
        block->cursor = block->buffer;
        block->freeBytes = FrameBlock::kBufferSize;
        block->next = frameBlocks;
        frameBlocks = block;
    }
    std::memcpy(block->cursor, &n, sizeof n);
    uint8_t* result = block->cursor + 4;
    block->cursor += n;
    block->freeBytes -= n;
    return result;
}

void* ScanlineBase::FrameAllocAligned(int32_t size, int32_t alignment)
{
    if (alignment <= 4) return FrameAlloc(size);
    // The padding must fit in the block too. An oversized request is passed on as -1 so that it
    // fails in the same way as in FrameAlloc.
    if (size < 0 || size > FrameBlock::kLargestRequest - (alignment - 4)) return FrameAlloc(-1);
    auto* p = static_cast<uint8_t*>(FrameAlloc(size + alignment - 4));
    if (!p) return nullptr;
    const uintptr_t misaligned = reinterpret_cast<uintptr_t>(p) & uintptr_t(alignment - 1);
    // FrameAlloc's addresses are multiples of 4, so alignment - 4 spare bytes are enough: for 16,
    // an address 4 past a boundary moves up by 12, the most that can be needed.
    return misaligned ? p + (uintptr_t(alignment) - misaligned) : p;
}

void ScanlineBase::SetAntialias(bool on)
{
    // Testing the flag keeps a repeated On from scaling the matrix and window a second time.
    if (on && !antialias) {
        static const int kRows[12] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14};
        for (int i : kRows) frameProjection[i] *= 4.0f;
        windowX0 *= 4;
        windowY0 *= 4;
        // The upper bound is inclusive, so the last pixel's four samples all belong to the window:
        // 0..399 becomes 0..1599.
        windowX1 = 4 * windowX1 + 3;
        windowY1 = 4 * windowY1 + 3;
        // The reconstruction filter reaches 8 samples past the raster: one
        // factor from the horizontal extent serves all three rows.
        const int32_t d = windowX1 - windowX0;
        // The ratio of the widened raster to the old one: for 0..1599, d is 1599 and the factor
        // 1608 / 1600 = 1.005, after which the window ends at 1607.
        const float factor = float(d + 9) / float(d + 1);
        for (int i : kRows) frameProjection[i] *= factor;
        windowX1 += 8;
        windowY1 += 8;
    }
    antialias = on;
}

void ScanlineBase::PrepareColumnSamples()
{
    // Reads the window's right edge as it stands, so this has to follow SetAntialias, which moves
    // it. An edge of 1607 gives 402 entries; a negative edge gives no table and a count of 0.
    const int32_t count = (windowX1 >> 2) + 1;
    columnSampleTable.reset(count > 0 ? new int32_t[size_t(count)]() : nullptr);
    columnSampleStarts = columnSampleTable.get();
    columnSampleCount = count > 0 ? count : 0;
}

void ScanlineBase::Environment(const float* mv, const float* proj, int x0, int y0, int x1, int y1)
{
    // A null matrix keeps the one from the previous call.
    if (mv) std::memcpy(modelView, mv, sizeof modelView);
    if (proj) std::memcpy(frameProjection, proj, sizeof frameProjection);
    windowX0 = x0;
    windowX1 = x1;
    windowY0 = y0;
    windowY1 = y1;
    width = x1 - x0 + 1;
    height = y1 - y0 + 1;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            viewRotation[3 * c + r] = modelView[4 * c + r];
            // The transpose undoes the rotation only while the model-view's 3 x 3 part is free of
            // scale and shear.
            inverseViewRotation[3 * r + c] = modelView[4 * c + r];
        }
    background[0] = 0x66;
    background[1] = 0x66;
    background[2] = 0x99;
    background[3] = 0xFF;
    hasRayShadows = hasReflection = bumpMapping = normalMapping = false;
    shadowRays = 0;
    sampleCursor = 0;
    // The previous frame's EndFrame has freed the arena.
    FreeFrameArena();
    ambientLevel = 0.2f;
    lightLevel = 1.0f;
    frontColour = 0xFFFFFFFF;
    fogDensity = 1.0f;
    drawBackFaces = drawFrontFaces = true;
    // Perspective and anti-aliasing are cleared here, so SetFrustum and SetAntialias take effect
    // only when called after Environment.
    perspective = antialias = fog = shadows = textures = extraOption = localViewer = radialFog = false;
    frontMaterial = backMaterial = nullptr;
    currentLight = nullptr;
    lightFlags = 0;
    lightCount = 0;
    lightingSetup = 1;
    primitiveFlags[0] = primitiveFlags[1] = false;
}

void ScanlineBase::SetOrtho(float l, float r, float b, float t, float n, float f)
{
    Ortho(projection, l, r, b, t, n, f);
    perspective = false;
}

void ScanlineBase::SetFrustum(float l, float r, float b, float t, float n, float f)
{
    Frustum(projection, l, r, b, t, n, f);
    perspective = true;
}

void ScanlineBase::SetFogColour(float r, float g, float b, float a)
{
    fogColour[0] = r;
    fogColour[1] = g;
    fogColour[2] = b;
    fogColour[3] = a;
}

void ScanlineBase::AddLight(float x, float y, float z, const LightParameters* light)
{
    if (!light) return;
    lightCount++;
    auto made = std::make_unique<ScanlineLight>();
    float origin[3], tip[3], d[3];
    // Subtracting the transformed origin from the transformed tip cancels the translation and
    // leaves the direction turned by the 3 x 3 part alone.
    Transform(modelView, 0, 0, 0, origin);
    Transform(modelView, light->direction.x, light->direction.y, light->direction.z, tip);
    // Point and spot lights shine along their direction: towards the light
    // is the other way.
    const bool local = light->kind == LIGHT_LOCAL || light->kind == LIGHT_SPOT;
    for (int i = 0; i < 3; i++) d[i] = local ? origin[i] - tip[i] : tip[i] - origin[i];
    made->SetDirection(d);
    if (local) lightFlags |= 1;
    Transform(modelView, x, y, z, made->position);
    made->colour[0] = light->color.r;
    made->colour[1] = light->color.g;
    made->colour[2] = light->color.b;
    // The level is multiplied in now, so changing lightLevel later does not affect lights already
    // added.
    made->intensity = lightLevel * light->intensity;
    made->kind = local ? light->kind : 0;
    made->shade = made->kind == 1 ? ShadePointLight : made->kind == 2 ? ShadeSpotLight : ShadeInfiniteLight;
    made->falloffStart = light->innerRadius;
    made->falloffEnd = light->outerRadius;
    made->falloffStart2 = light->innerRadius * light->innerRadius;
    made->falloffEnd2 = light->outerRadius * light->outerRadius;
    made->spotScale = light->falloffA;
    made->spotOffset = light->falloffB;
    made->castsShadows = light->castShadow;
    made->rayTraced = light->rayTracedShadow;
    // The share of light left in shadow: 70 percent gives 0.3, and 100 or more gives 0.
    made->shadowLevel = light->percentShadow < 100 ? float(100 - light->percentShadow) * 0.01f : 0.0f;
    made->soft = light->soft;
    made->softRadius = light->softSize;
    made->randomSampling = light->monteCarlo;
    made->firstSamples = light->minSamples;
    made->fullSamples = light->maxSamples;
    made->lightId = light->lastValue;  // the scene's number of the light
    made->source = light;
    made->next = lights;
    // Ownership passes to the list, which FreeLightList releases in EndFrame or the destructor.
    lights = made.release();
    if (lights->rayTraced) hasRayShadows = true;
}

void ScanlineBase::AddDefaultLights()
{
    // A warm light from the lower left behind the view and a white one from
    // the upper right in front of it.
    static const float kLights[2][6] = {{1.0f, 1.0f, 0.7f, -1.0f, -1.5f, -2.0f}, {1.0f, 1.0f, 1.0f, 1.0f, 1.5f, 2.0f}};
    for (const float* l : kLights) {
        LightParameters light;
        light.color = {l[0], l[1], l[2]};
        // Both vectors have length sqrt(7.25), about 2.69, so the first becomes roughly (-0.37,
        // -0.56, -0.74).
        const float length = std::sqrt(l[3] * l[3] + l[4] * l[4] + l[5] * l[5]);
        light.direction = {l[3] / length, l[4] / length, l[5] / length};
        light.kind = LIGHT_INFINITE;
        AddLight(100.0f, 200.0f, 0.0f, &light);
    }
}

MaterialShader* ScanlineBase::GetMaterialShader(const MaterialProperties* material)
{
    if (!material) material = defaultMaterial.get();
    // Materials are matched by address, not content, so two equal records get a shader each.
    for (MaterialShader* s = shaders; s; s = s->next)
        if (s->material == material) return s;
    auto* made = new MaterialShader(*material, *defaultMaterial, *this);
    made->next = shaders;
    shaders = made;
    return made;
}

void ScanlineBase::SetFrontMaterial(const MaterialProperties* material)
{
    // Drops any earlier back material, so a separate one has to be set after the front. With
    // twoSidedColour off, the front material and its colour serve both sides.
    backMaterial = nullptr;
    if (material) {
        frontMaterial = material;
        frontColour = DiffuseWord(material);
        if (!twoSidedColour) {
            backMaterial = material;
            backColour = frontColour;
        }
    } else {
        frontMaterial = defaultMaterial.get();
    }
    frontShader = GetMaterialShader(frontMaterial);
    hasReflection = frontShader->UsesEnvironment() || (backShader && backShader->UsesEnvironment());
    UpdateMaterialFlags();
}

void ScanlineBase::SetBackMaterial(const MaterialProperties* material)
{
    if (material) {
        backMaterial = material;
        backColour = DiffuseWord(material);
    } else {
        // The packed back colour is left unchanged on this path.
        backMaterial = frontMaterial;
    }
    // The front material can itself be null here, since Environment clears it; the default record
    // then stands in.
    backShader = GetMaterialShader(backMaterial ? backMaterial : defaultMaterial.get());
    hasReflection = (frontShader && frontShader->UsesEnvironment()) || backShader->UsesEnvironment();
    UpdateMaterialFlags();
}

void ScanlineBase::UpdateMaterialFlags()
{
    // The mask is the union over both sides, so a bump or normal map on either one turns the flag
    // on for the whole state.
    textureChannelMask = frontShader ? frontShader->channelMask : 0;
    if (backShader) textureChannelMask |= backShader->channelMask;
    bumpMapping = (textureChannelMask >> CHANNEL_BUMPMAP) & 1;
    normalMapping = (textureChannelMask >> CHANNEL_NORMALMAP) & 1;
}
