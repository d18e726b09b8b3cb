/*
 * Collects one frame's lights and meshes into a ray-tracing world, renders it and hands the
 * finished rows to the output. Environment starts a frame: it saves the view, inverts it and makes
 * the world that the other calls fill. SetFrustum, the settings, AddLight and AddMesh follow, and
 * then RenderFrame builds the camera and traces. Lights and meshes arrive under the current
 * modelView and are brought into world space with the saved inverse view. WriteRow converts pixels
 * to bytes and answers whether rendering should stop. EndFrame drops the world, after which the
 * calls that add to it do nothing until the next Environment.
 */
#include "qel/QelScanline.h"

#include "qel/QelCamera.h"
#include "qel/QelGrid.h"
#include "qel/QelLight.h"
#include "qel/QelMaterialKinds.h"
#include "qel/QelMesh.h"
#include "qel/QelSampler.h"
#include "qel/QelShape.h"
#include "qel/QelTexture.h"
#include "qel/QelTracer.h"
#include "qel/QelTranslate.h"
#include "qel/QelWorld.h"

#include "draw/Material.h"
#include "foundation/Attribute.h"
#include "foundation/OSLayer.h"
#include "foundation/ProgramSwitches.h"
#include "foundation/Trace.h"
#include "mesh/SimpleSolid.h"
#include "model/LightParameters.h"
#include "model/SceneBackground.h"
#include "platform/MessageQueue.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The float one step below the one nearest π. It is a factor of the light scale, so exchanging it
// for a closer value can change the last bits of rendered colours.
constexpr float kPiSingle = 3.1415925f;

// Column-major 4 x 4 (the drawing layer's order): out = a · b, b applied first.
void MultiplyColumnMajor(float* out, const float* a, const float* b)
{
    // The product is built in a local array, so out may be the same array as a or b.
    float r[16];
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            // Element (row, column) lies at 4 · column + row. For out[12], the x translation, this
            // sums a[0]·b[12] + a[4]·b[13] + a[8]·b[14] + a[12]·b[15]: the translation of b
            // carried through a.
            for (int k = 0; k < 4; k++) sum += a[4 * k + row] * b[4 * c + k];
            r[4 * c + row] = sum;
        }
    std::memcpy(out, r, sizeof r);
}

// The general inverse by cofactors in double precision; the identity for a
// singular matrix.
void InvertColumnMajor(float* out, const float* m)
{
    // The copy widens the sums to double and also lets out be the same array as m, since m is not
    // read again.
    double a[16], inv[16];
    for (int i = 0; i < 16; i++) a[i] = m[i];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The determinant reuses four of the cofactors already in inv, so it must come before the
    // division. For a scale by 2 (a[0] = a[5] = a[10] = 2, a[15] = 1), inv[0] is 4 and det is 8,
    // which gives out[0] = 0.5.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // An exact zero is tested, so a nearly singular matrix is still inverted and can give very
    // large entries. The finite test also catches NaN and overflow from bad input.
    if (det == 0.0 || !std::isfinite(det)) {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(out, kIdentity, sizeof kIdentity);
        return;
    }
    for (int i = 0; i < 16; i++) out[i] = float(inv[i] / det);
}

// The bottom row of w is ignored and there is no division by a fourth coordinate, so this suits
// affine matrices, not projections.
Point3 TransformPoint(const float* w, float x, float y, float z)
{
    return {w[0] * x + w[4] * y + w[8] * z + w[12], w[1] * x + w[5] * y + w[9] * z + w[13],
            w[2] * x + w[6] * y + w[10] * z + w[14]};
}

// Leaves out the translation w[12] to w[14], as a direction has no position. A scale in w changes
// the length, so callers that need a unit vector pass the result through Unit.
Point3 TransformVector(const float* w, float x, float y, float z)
{
    return {w[0] * x + w[4] * y + w[8] * z, w[1] * x + w[5] * y + w[9] * z, w[2] * x + w[6] * y + w[10] * z};
}

// A vector whose squared length does not exceed kQelTinySquared comes back unchanged, which avoids
// dividing by almost nothing. Callers can therefore receive a vector that is not of unit length,
// the zero vector for instance.
Point3 Unit(const Point3& p) { return Dot(p, p) > kQelTinySquared ? QelNormalizedDouble(p) : p; }


// The emissive surface of a soft light's shape.
QelMaterial* MakeLightEmissive(QelWorld& world, const QelRGB& colour, float scale, const char* name)
{
    // The material is entered in world.materials here, so callers just store the returned pointer
    // in the shape and the light and must not enter it again.
    auto* emissive = new QelEmissive;
    emissive->ce = colour;
    emissive->ls = scale;
    emissive->name = name;
    world.materials.push_back(emissive);
    return emissive;
}

// A soft light's sampler: the kind its light's "sampler" attribute names
// ("regular" or "jittered", exactly; anything else multi-jittered), seeded
// from the world's counter, with the frame's samples per pixel.
std::unique_ptr<QelSampler> MakeLightSampler(QelWorld& world, const LightParameters& light)
{
    // A light without an attribute tree, without this attribute, or with one that is not a string
    // ends in the multi-jittered branch.
    const Attribute* kind = light.attributes ? light.attributes->FindAttribute("sampler") : nullptr;
    std::unique_ptr<QelSampler> sampler;
    if (kind && kind->type == ATTR_STRING && kind->stringValue == "regular")
        sampler = std::make_unique<QelRegularSampler>();
    else if (kind && kind->type == ATTR_STRING && kind->stringValue == "jittered")
        sampler = std::make_unique<QelJitteredSampler>();
    else
        sampler = std::make_unique<QelMultiJittered>();
    // The seed has to be set before GenerateSamples, because the random points are drawn from it.
    // Advancing the counter gives the next light a different pattern, while the same lights in the
    // same order from the same counter repeat theirs.
    sampler->seed = uint32_t(world.samplerSeedCounter++);
    sampler->numSamples = std::max(world.samplesPerPixel, 1);
    sampler->GenerateSamples();
    // Comes after GenerateSamples because that may lower numSamples to a square, 10 becoming 9 for
    // example, and the permutations must have the reduced length. The caller then applies the one
    // map its shape needs, which works from the square samples as shuffled here.
    sampler->SetupShuffledIndices();
    sampler->ShuffleSamples();
    return sampler;
}

// The material is made on the first call and lives until the program ends, so its address can be
// kept in lists and stands in wherever a mesh has a null material.
const Material& DefaultProgramMaterial()
{
    static const Material material(kDefaultMaterialName);
    return material;
}

}  // namespace

// Rounds down to a square number between 1 and 4096: 10 gives 3 · 3 = 9, 5000 gives 70 · 70 = 4900
// and is cut to 4096, and 0 or a negative request gives 1. The 64-bit product keeps k · k exact
// before the clamp.
int QelSamplesPerPixel(int requested)
{
    const float root = std::sqrt(float(std::max(requested, 0)));
    const int64_t k = int64_t(root);
    return int(std::clamp<int64_t>(k * k, 1, 4096));
}

QelScanline::QelScanline() = default;

// The world was given a pointer to this object, so it is destroyed first, while the members here
// still exist.
QelScanline::~QelScanline() { world.reset(); }

void QelScanline::Environment(const float* mv, const float* proj, int x0, int y0, int x1, int y1)
{
    ScanlineBase::Environment(mv, proj, x0, y0, x1, y1);
    frameStartTicks = plat::GetTickCount();
    // modelView changes as objects are placed, so the view is kept apart here. AddLight and
    // AddMesh need its inverse to take the view out of the matrix current at their call.
    std::memcpy(cameraView, modelView, sizeof cameraView);
    InvertColumnMajor(inverseView, cameraView);
    // Replaces a world left over from a frame that was not ended. All the settings below belong to
    // the new world, so nothing set on the old one carries over by itself.
    world = std::make_unique<QelWorld>(this);
    world->imageWidth = width;
    world->imageHeight = height;
    world->antiAlias = antialias;
    world->AddGrid();
    world->traceWindow[0] = theTraceSettings.xMin;
    world->traceWindow[1] = theTraceSettings.xMax;
    world->traceWindow[2] = theTraceSettings.yMin;
    world->traceWindow[3] = theTraceSettings.yMax;
    world->traceWindowOn = theTraceSettings.rangeOn;
    world->traceBreakpoint = theTraceSettings.breakpoint;
    world->tracing = false;
    world->tracePixel = false;
    // The camera sits at the origin of view space, so the inverse view takes that origin to the
    // eye's position in the world.
    world->eye = TransformPoint(inverseView, 0.0f, 0.0f, 0.0f);
    // viewRotation is stored by columns, three floats each: row 0, column 2 is read from element
    // 6.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) world->viewRotation.At(r, c) = viewRotation[3 * c + r];
    objectCount = 0;
    // Zero means that no frustum is known, and RenderFrame then falls back on the field of view.
    // SetFrustum must therefore be called after Environment.
    frustumWidthAtOne = 0.0f;
    stopped = false;
    refused = false;
}

void QelScanline::SetFrustum(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    ScanlineBase::SetFrustum(left, right, bottom, top, nearZ, farZ);
    // The width of the view at distance 1, by similar triangles: left −0.5, right 0.5 and near 2
    // give 0.5. A near plane at or below 0, or an empty range, gives 0, which stands for no
    // frustum.
    frustumWidthAtOne = nearZ > 0.0f && right > left ? (right - left) / nearZ : 0.0f;
}

void QelScanline::EndFrame()
{
    world.reset();
    ScanlineBase::EndFrame();
}

void QelScanline::SetAntialias(bool on)
{
    // The member serves the worlds of later frames and the second line the current one. AddLight
    // reads the world's flag when a light is added, so a later change does not turn lights already
    // made soft or hard.
    antialias = on;
    if (world) world->antiAlias = on;
}

void QelScanline::ApplyAmbient()
{
    if (world) world->ambientScale = ambientLevel;
}

void QelScanline::BeginObject(void*) { objectCount++; }

// An attribute that is missing or of another type leaves the world's value as it was, since no
// type is converted beyond the pairs tested here. Environment makes a new world, so attributes
// have to be set again in each frame.
void QelScanline::SetAttributes(const AttributeTree* tree)
{
    if (!world || !tree) return;
    QelWorld& w = *world;
    auto find = [tree](const char* name) { return tree->FindAttribute(name); };
    if (const Attribute* a = find("AmbientOccluder")) {
        if (a->type == ATTR_BOOL) w.ambientOccluder = a->boolValue != 0;
        else if (a->type == ATTR_INT) w.ambientOccluder = a->intValue != 0;
    }
    // Limits the depth to 0 .. 100, so 250 becomes 100 and −3 becomes 0.
    if (const Attribute* a = find("RayDepth"); a && a->type == ATTR_INT) w.rayDepth = std::clamp(a->intValue, 0, 100);
    if (const Attribute* a = find("ShowFastAA"); a && a->type == ATTR_INT) w.showFastAA = a->intValue;
    if (const Attribute* a = find("UseOldFastAA"); a && a->type == ATTR_INT) w.useOldFastAA = a->intValue != 0;
    if (const Attribute* a = find("ChunkSize"); a && a->type == ATTR_INT) w.chunkSize = a->intValue;
    // Larger numbers are cut to kQelMaxThreads, because the samplers keep that many copies, one
    // per thread index.
    if (const Attribute* a = find("MaxThreads"); a && a->type == ATTR_INT)
        w.maxThreads = std::min(a->intValue, kQelMaxThreads);
    if (const Attribute* a = find("FastAAangle")) {
        if (a->type == ATTR_INT) w.fastAAangle = float(a->intValue);
        else if (a->type == ATTR_FLOAT) w.fastAAangle = a->floatValue;
    }
    if (const Attribute* a = find("PrintShapeTree"); a && a->type == ATTR_INT) w.printShapeTree = a->intValue;
}

void QelScanline::AddLight(float x, float y, float z, const LightParameters* light)
{
    if (!world || !light) return;
    QelWorld& w = *world;
    lightCount++;
    float toWorld[16];
    // modelView takes the light's coordinates to view space and inverseView goes on to the world,
    // so the view cancels out and the object's own placement remains.
    MultiplyColumnMajor(toWorld, inverseView, modelView);
    const Point3 position = TransformPoint(toWorld, x, y, z);
    const Point3 direction = Unit(TransformVector(toWorld, light->direction.x, light->direction.y, light->direction.z));
    const QelRGB colour{light->color.r, light->color.g, light->color.b};
    const bool shadows = this->shadows && light->castShadow;
    // Without antialiasing a soft light is built as the hard light of its kind, with no shape,
    // sampler or emissive material.
    const bool soft = light->soft && w.antiAlias;
    const float scale = lightLevel * kPiSingle;
    // softSize is a diameter for the local and spot kinds, so 4 gives a radius of 2. The infinite
    // kind reads the same field as a full angle in degrees instead.
    const float radius = 0.5f * light->softSize;
    static const char* const kEmissiveNames[3] = {"InfiniteLightEmissive", "LocalLightEmissive", "SpotLightEmissive"};

    // Each known kind sets this before the push at the end and an unknown kind returns early, so
    // no null gets into the world's lights.
    QelLight* made = nullptr;
    switch (light->kind) {
    case LIGHT_INFINITE: {
        QelInfiniteLight* infinite;
        if (soft) {
            auto* area = new QelAreaInfiniteLight;
            auto* disk = new QelInfiniteDisk;
            // Half of the full angle, in radians: a softSize of 10 degrees gives about 0.0873,
            // hence cosLimit of about 0.996.
            const float halfAngle = float(0.5 * double(light->softSize) * kDegreesToRadians);
            disk->normal = direction;
            disk->cosLimit = std::cos(halfAngle);
            std::unique_ptr<QelSampler> sampler = MakeLightSampler(w, *light);
            // The cone adds the spread times a unit-disk point to the unit axis, so a point on the
            // disk's rim leans by exactly the half angle when the spread is its tangent. The
            // sampled directions thus fill the same cone that cosLimit bounds.
            sampler->MapToCone(direction, std::tan(halfAngle));
            disk->SetSampler(std::move(sampler));
            disk->material = MakeLightEmissive(w, colour, scale, kEmissiveNames[0]);
            w.lightShapes.push_back(disk);
            area->shape = disk;
            area->material = disk->material;
            infinite = area;
        } else {
            infinite = new QelInfiniteLight;
        }
        infinite->direction = direction;
        infinite->colour = colour;
        infinite->shadows = shadows;
        infinite->ls = scale * light->intensity;
        made = infinite;
        break;
    }
    case LIGHT_LOCAL:
        if (soft) {
            auto* area = new QelAreaLight;
            auto* sphere = new QelSphere;
            sphere->centre = position;
            sphere->radius = radius;
            // Must follow the radius, on which the area depends.
            sphere->SetInverseArea();
            std::unique_ptr<QelSampler> sampler = MakeLightSampler(w, *light);
            // The map is made while the sampler is still held here; the next line gives it to the
            // shape.
            sampler->MapToSphere();
            sphere->SetSampler(std::move(sampler));
            sphere->material = MakeLightEmissive(w, colour, scale, kEmissiveNames[1]);
            w.lightShapes.push_back(sphere);
            area->shape = sphere;
            area->material = sphere->material;
            area->position = position;
            area->colour = colour;
            area->ls = scale;
            area->shadows = true;
            area->ignoreFacing = true;
            area->SetFalloff(light->innerRadius, light->outerRadius);
            made = area;
        } else {
            auto* point = new QelPointLight;
            point->position = position;
            point->colour = colour;
            point->shadows = shadows;
            point->ls = scale;
            point->SetFalloff(light->innerRadius, light->outerRadius);
            made = point;
        }
        break;
    case LIGHT_SPOT: {
        QelSpotLight* spot;
        if (soft) {
            auto* area = new QelAreaSpotLight;
            auto* disk = new QelDisk;
            disk->centre = position;
            disk->SetRadius(radius);
            disk->SetNormal(direction);
            std::unique_ptr<QelSampler> sampler = MakeLightSampler(w, *light);
            sampler->MapToUnitDisk();
            disk->SetSampler(std::move(sampler));
            disk->material = MakeLightEmissive(w, colour, scale, kEmissiveNames[2]);
            w.lightShapes.push_back(disk);
            area->shape = disk;
            area->material = disk->material;
            spot = area;
        } else {
            spot = new QelSpotLight;
        }
        spot->position = position;
        spot->direction = direction;
        spot->colour = colour;
        spot->shadows = shadows;
        spot->ls = scale;
        // Each angle is decided separately: one above 0 is converted from degrees, 30 becoming
        // about 0.5236, and one at or below 0 keeps the value the new spot light was constructed
        // with.
        spot->SetAngles(light->spotInnerAngle > 0.0f ? float(light->spotInnerAngle * kDegreesToRadians)
                                                     : spot->innerAngle,
                        light->spotOuterAngle > 0.0f ? float(light->spotOuterAngle * kDegreesToRadians)
                                                     : spot->outerAngle);
        spot->spotFactor1 = light->falloffA;
        spot->spotFactor2 = light->falloffB;
        made = spot;
        break;
    }
    // An unknown kind has already been counted in lightCount but adds nothing to the world. If no
    // other light is added, RenderFrame still finds the list empty and adds the default lights.
    default:
        DebugPrint("Internal error: the ray tracer does not know light kind %d; the light was left out.\n",
                   int(light->kind));
        return;
    }
    w.lights.push_back(made);
}

void QelScanline::AddMesh(const void* meshPointer)
{
    if (!world || !meshPointer) return;
    QelWorld& w = *world;
    const auto* mesh = static_cast<const SimpleSolid*>(meshPointer);
    int32_t triangleCount = 0, vertexCount = 0, materialCount = 0, marker = 0;
    std::vector<int32_t> indices, triangleMaterials;
    std::vector<float> positions, normals, binormals, texCoords;
    std::vector<Material*> materials;
    mesh->BuildTriData(triangleCount, vertexCount, materialCount, indices, positions, normals, binormals, texCoords,
                       triangleMaterials, materials, &marker);
    if (triangleCount <= 0 || vertexCount <= 0) return;
    // The loops below trust the counts, so arrays shorter than the counts would be read past their
    // end. A mesh of 12 triangles, for example, needs at least 36 indices; otherwise it is left
    // out.
    if (indices.size() < size_t(triangleCount) * 3 || positions.size() < size_t(vertexCount) * 3) return;

    float toWorld[16];
    MultiplyColumnMajor(toWorld, inverseView, modelView);
    std::vector<Point3> points(static_cast<size_t>(vertexCount)), vertexNormals(static_cast<size_t>(vertexCount));
    std::vector<Point3> tangents;
    std::vector<Point2> uvs(static_cast<size_t>(vertexCount));
    // Normals, binormals and texture coordinates are optional, and each is used only when there is
    // enough for all the vertices. Without normals each vertex gets (0, 0, 1), and without
    // binormals a null pointer goes to the triangle mesh.
    const bool haveNormals = normals.size() >= size_t(vertexCount) * 3;
    const bool haveTangents = binormals.size() >= size_t(vertexCount) * 3;
    if (haveTangents) tangents.resize(size_t(vertexCount));
    const bool haveUVs = texCoords.size() >= size_t(vertexCount) * 2;
    for (int i = 0; i < vertexCount; i++) {
        const float* p = &positions[size_t(i) * 3];
        points[size_t(i)] = TransformPoint(toWorld, p[0], p[1], p[2]);
        if (haveNormals) {
            const float* n = &normals[size_t(i) * 3];
            vertexNormals[size_t(i)] = TransformVector(toWorld, n[0], n[1], n[2]);
        } else {
            vertexNormals[size_t(i)] = {0.0f, 0.0f, 1.0f};
        }
        if (haveTangents) {
            const float* t = &binormals[size_t(i) * 3];
            tangents[size_t(i)] = TransformVector(toWorld, t[0], t[1], t[2]);
        }
        if (haveUVs) uvs[size_t(i)] = {texCoords[size_t(i) * 2], texCoords[size_t(i) * 2 + 1]};
    }

    // A mesh made without a component material still has triangles: it
    // gets one material (the override, else the default), and material
    // indices outside the mesh's materials take its first.
    std::vector<const Material*> sources;
    if (materialCount <= 0) {
        sources.push_back(materialOverride && overrideMaterial ? overrideMaterial : &DefaultProgramMaterial());
    } else {
        // An active override replaces the material in each slot, but the number of slots stays, so
        // the triangles' material indices keep their meaning. A slot that is null or beyond the
        // list gets the default material.
        for (int i = 0; i < materialCount; i++) {
            const Material* m = size_t(i) < materials.size() ? materials[size_t(i)] : nullptr;
            if (materialOverride && overrideMaterial) m = overrideMaterial;
            sources.push_back(m ? m : &DefaultProgramMaterial());
        }
    }
    std::vector<QelMaterial*> translated;
    translated.reserve(sources.size());
    for (const Material* m : sources) translated.push_back(TranslateMaterial(*m, w));
    const int m = int(translated.size());
    // The resize gives exactly one index per triangle, filling missing ones with 0 and cutting
    // surplus ones. Since sources has at least one entry, index 0 exists even for a mesh without
    // materials.
    triangleMaterials.resize(size_t(triangleCount), 0);
    for (int32_t& index : triangleMaterials)
        if (index < 0 || index >= m) index = 0;

    auto* made = new QelTriangleMesh(triangleCount, vertexCount, m, indices.data(), points.data(),
                                     vertexNormals.data(), haveTangents ? tangents.data() : nullptr, nullptr,
                                     uvs.data(), triangleMaterials.data(), translated.data());
    // Either a nonzero marker from BuildTriData or a cleared primitiveFlags[1] is enough to stop
    // the mesh from casting shadows.
    if (marker != 0 || !primitiveFlags[1]) made->SetNoShadow(true);
    // A nonzero debug counter, or a world without a grid, sends the mesh to the plain object list
    // instead of the grid.
    if (theDebugCounters.a == 0 && w.grid) w.grid->AddObject(made);
    else w.objects.push_back(made);
}

void QelScanline::RenderFrame()
{
    if (!world) return;
    QelWorld& w = *world;
    renderStartTicks = plat::GetTickCount();
    if (w.lights.empty()) {
        // The default lights stay where they are for the viewer.
        float saved[16];
        std::memcpy(saved, modelView, sizeof saved);
        // AddLight multiplies by modelView, which still holds whatever was set last. The frame's
        // own view takes its place for this call, and the old matrix is put back afterwards.
        std::memcpy(modelView, cameraView, sizeof modelView);
        AddDefaultLights();
        std::memcpy(modelView, saved, sizeof modelView);
    }
    std::unique_ptr<QelCamera> camera;
    const bool fast = w.antiAlias && w.fastAA;
    if (perspective) {
        std::unique_ptr<QelPinholeCamera> pinhole;
        if (fast) pinhole = std::make_unique<QelPinholeCameraFastAA>();
        else pinhole = std::make_unique<QelPinholeCamera>();
        pinhole->viewPlaneDistance = 1.0f;
        pinhole->fieldOfView = fieldOfView;
        // The rays span the frustum the drawer set up, so that the picture
        // covers what the other renderers show; without one, the field of
        // view decides.
        const double half = 0.5 * double(fieldOfView) * kDegreesToRadians;
        // A field of view of 90 degrees gives t = 1 and a zoom of 0.5. The frustum gives the same
        // when viewScale is 1 and its width at distance 1 is 2. A field of view of 0 would divide
        // by zero, so the zoom is then 1.
        const double t = std::tan(half);
        pinhole->zoom = t > 0.0 && std::isfinite(t) ? float(0.5 / t) : 1.0f;
        if (frustumWidthAtOne > 0.0f && width > 0 && viewScale > 0.0f)
            pinhole->zoom = viewScale / frustumWidthAtOne;
        camera = std::move(pinhole);
    } else if (fast) {
        camera = std::make_unique<QelOrthoCameraFastAA>();
    } else {
        camera = std::make_unique<QelOrthoCamera>();
    }
    // The camera in world space is the view matrix undone.
    camera->eye = TransformPoint(inverseView, 0.0f, 0.0f, 0.0f);
    // The camera looks along −z in view space. The point one unit ahead is transformed with the
    // translation, while up is a direction and goes without it.
    camera->lookAt = TransformPoint(inverseView, 0.0f, 0.0f, -1.0f);
    camera->up = TransformVector(inverseView, 0.0f, 1.0f, 0.0f);
    // Needs eye, lookAt and up, so it comes after all three are set.
    camera->ComputeUVW();
    w.camera = std::move(camera);
    w.viewScale = viewScale;
    // Runs once the lights, the meshes and the camera are in place, and before the row timer
    // starts, so its time counts as preparation rather than rendering.
    w.BuildForFrame();
    rowsStartTicks = plat::GetTickCount();
    refused = !w.camera->RenderScene(w);
    endTicks = plat::GetTickCount();
    // The ray count is 64 bits wide and the field 32, so 3,000,000,000 rays are reported as
    // 2,147,483,647.
    frameCount = int32_t(std::min<int64_t>(w.RayCount(), INT32_MAX));
    if (OScontainer* os = OS(); os && os->utils && !os->utils->CheckHeap())
        DebugPrint("Internal error: the heap check after a ray-traced frame failed.\n");
}

// Handles the pixels x0 to x1 − 1 of row y. True asks for the rendering to stop; false means go
// on, also when there is no progress object. Pixels that cannot be written are skipped, but
// progress is still reported.
bool QelScanline::WriteRow(const QelRGB* colours, const float* depths, const float* coverage, int x0, int x1, int y,
                           int threadIndex)
{
    if (x1 > x0 && x0 >= 0 && colours && depths && coverage && output) {
        // The buffers are indexed by absolute x, not from x0: for x0 = 100 and x1 = 200 they hold
        // 800 bytes and the first pixel starts at byte 400. The output callbacks receive the last
        // pixel inclusively, as x1 − 1.
        std::vector<uint8_t> colourBytes(size_t(x1) * 4), depthBytes(size_t(x1) * 4);
        auto toByte = [](float value) {
            // Adding 0.5 rounds to the nearest byte, so 0.5 becomes 128. A NaN passes through the
            // clamp and is turned into 0 before the conversion, which is undefined for NaN.
            const float v = std::clamp(value * 255.0f + 0.5f, 0.0f, 255.0f);
            return uint8_t(std::isnan(v) ? 0.0f : v);
        };
        for (int x = x0; x < x1; x++) {
            uint8_t* c = &colourBytes[size_t(x) * 4];
            // The byte order is blue, green, red, coverage. The alpha callback gets this same
            // buffer because the coverage is in its fourth byte.
            c[0] = toByte(colours[x].b);
            c[1] = toByte(colours[x].g);
            c[2] = toByte(colours[x].r);
            c[3] = toByte(coverage[x]);
            const float d = (depths[x] - depthNear) * depthScale;
            // Written as "not above 0" so that NaN also becomes 0. Values are cut off rather than
            // rounded: near 10, scale 2.55 and depth 60 give 127.5 and so 127.
            const uint8_t grey = !(d > 0.0f) ? 0 : d > 255.0f ? 255 : uint8_t(d);
            uint8_t* g = &depthBytes[size_t(x) * 4];
            g[0] = g[1] = g[2] = grey;
            g[3] = 255;
        }
        // The second stereo pass is shifted right by the window's width. The bounds are inclusive,
        // hence the + 1: 0 to 639 shifts by 640.
        const int offset = progress && progress->stereoPass == 2 ? windowX1 - windowX0 + 1 : 0;
        if (output->WriteColourRow) output->WriteColourRow(output, colourBytes.data(), x0, x1 - 1, y, offset);
        if (output->WriteAlphaRow) output->WriteAlphaRow(output, colourBytes.data(), x0, x1 - 1, y, offset);
        if (output->WriteDepthRow) output->WriteDepthRow(output, depthBytes.data(), x0, x1 - 1, y, offset);
    }
    if (!progress) return false;
    progress->Update(x0, x1, y, threadIndex);
    // Tested after Update, so an abort requested during that call takes effect with this row.
    if (progress->abortRequested) {
        progress->aborted = true;
        stopped = true;
        return true;
    }
    return false;
}

// The first flag set wins, in the order cube map, panorama, image; otherwise the plain colour is
// used. The returned background is new and not entered in the world, so the caller must take it
// over, while textures are entered in world.textures.
QelBackground* QelMakeBackground(QelWorld& world, const SceneBackground* scene, const QelRGB& colour,
                                 float fieldOfView, int width, int height)
{
    auto plain = [&colour] {
        auto* background = new QelBackground;
        background->colour = colour;
        return background;
    };
    if (!scene) return plain();
    if (scene->cubeMap) {
        auto* texture = new QelCubeMapTexture;
        texture->image = scene->cubeMapTexture;
        world.textures.push_back(texture);
        return new QelDirectionalBackground(texture);
    }
    if (scene->panorama) {
        // A span of no width would divide by zero: such a panorama shows
        // nothing but the background colour.
        if (scene->latitudeMax == scene->latitudeMin || scene->longitudeMax == scene->longitudeMin) return plain();
        auto* texture = new QelPanoramaTexture;
        // A plain pointer is taken from the scene's owning one, so the image must live as long as
        // the texture uses it.
        texture->image = scene->imageTexture.get();
        texture->SetSpans(scene->longitudeMin, scene->longitudeMax, scene->latitudeMin, scene->latitudeMax, colour);
        // Scale is the full range divided by the span, and offset is where the span begins as a
        // fraction of that range. Latitudes 0 to 90 give vScale 2 and vOffset 0.5, longitudes −90
        // to 90 give uScale 2 and uOffset 0.25, and a full panorama gives 1 and 0 for both.
        texture->vScale = 180.0f / (scene->latitudeMax - scene->latitudeMin);
        texture->vOffset = (scene->latitudeMin + 90.0f) / 180.0f;
        texture->uScale = 360.0f / (scene->longitudeMax - scene->longitudeMin);
        texture->uOffset = (scene->longitudeMin + 180.0f) / 360.0f;
        world.textures.push_back(texture);
        auto* background = new QelDirectionalBackground(texture);
        background->colour = colour;
        return background;
    }
    if (scene->image) {
        auto* texture = new QelImageTexture;
        texture->image = scene->imageTexture.get();
        world.textures.push_back(texture);
        auto* background = new QelImageBackground(texture);
        const float radians =
            std::clamp(float(double(fieldOfView) * kDegreesToRadians), 0.0017453292f, 3.1241393f);
        background->SetFieldOfView(radians);
        background->viewDirection = {0.0f, 0.0f, 1.0f};
        // The aspect is height over width: 800 × 600 gives 0.75. A width of 0 gives 1 instead of a
        // division by zero.
        background->aspect = width > 0 ? float(height) / float(width) : 1.0f;
        world.GetViewRotation(background->transform);
        background->colour = colour;
        return background;
    }
    return plain();
}
