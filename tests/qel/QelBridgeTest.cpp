// The bridge from the engine protocol to the ray tracer: samples per pixel,
// backgrounds, lights, attributes, meshes and their materials, the rows
// written, and the renderer in the list with its dialog.
#include "qel/QelTexture.h"

#include "draw/Material.h"
#include "draw/soft/Draw3DGDI.h"
#include "draw/soft/QelRenderer.h"
#include "foundation/Attribute.h"
#include "model/LightParameters.h"
#include "model/SceneBackground.h"
#include "support/MeshFixtures.h"

#include "QelFrameFixture.h"

#include <gtest/gtest.h>

namespace {

// Scene data goes in through the calls the engine protocol offers, such as AddLight, AddMesh and
// SetAttributes, and the tests then look at the ray tracer world that results. Most of them use a
// small QelFrame, which holds the engine, its world and the output it writes to. Order matters:
// sampling is set before lights are added, since it decides what a soft light becomes, and a world
// is built before rays are sent into it. Exact types are compared with typeid, kinds of object
// with dynamic_cast.
TEST(QelBridge, RequestedSamplesBecomeASquareFromOneTo4096)
{
    // The result is the largest square not above the request, held between 1 and 64² = 4096: 26
    // gives 5² = 25, 50 gives 7² = 49, and 0 or a negative number still gives one sample.
    const std::pair<int, int> cases[] = {{16, 16}, {0, 1},  {26, 25},   {50, 49}, {5000, 4096},
                                         {2, 1},   {3, 1},  {10, 9},    {4097, 4096}, {-5, 1}};
    for (const auto& [requested, expected] : cases) EXPECT_EQ(QelSamplesPerPixel(requested), expected) << requested;
}

TEST(QelBridge, SceneBackgroundsBecomeRayTracerBackgrounds)
{
    QelWorld world;
    const QelRGB colour{0.2f, 0.4f, 0.6f};
    // None: the plain colour.
    std::unique_ptr<QelBackground> none(QelMakeBackground(world, nullptr, colour, 60.0f, 320, 240));
    // typeid is needed here: a dynamic_cast to the base class would also accept the cube map,
    // panorama and image backgrounds.
    EXPECT_EQ(typeid(*none), typeid(QelBackground));
    ExpectRGB(none->colour, 0.2f, 0.4f, 0.6f);
    // Cube map and image both set: the cube map wins.
    SceneBackground both;
    both.cubeMap = both.image = true;
    std::unique_ptr<QelBackground> cube(QelMakeBackground(world, &both, colour, 60.0f, 320, 240));
    EXPECT_NE(dynamic_cast<QelDirectionalBackground*>(cube.get()), nullptr);
    EXPECT_NE(dynamic_cast<const QelCubeMapTexture*>(cube->texture), nullptr);
    // A panorama's mapping from its spans.
    SceneBackground panorama;
    panorama.panorama = true;
    // The picture covers the middle 180 of 360 degrees across and the middle 60 of 180 degrees up.
    // The scales are therefore 360 / 180 = 2 and 180 / 60 = 3, and the offsets are the parts left
    // out before it, 90 / 360 = 0.25 and 60 / 180 = 1/3.
    panorama.longitudeMin = -90.0f;
    panorama.longitudeMax = 90.0f;
    panorama.latitudeMin = -30.0f;
    panorama.latitudeMax = 30.0f;
    std::unique_ptr<QelBackground> pano(QelMakeBackground(world, &panorama, colour, 60.0f, 320, 240));
    const auto* texture = dynamic_cast<const QelPanoramaTexture*>(pano->texture);
    ASSERT_NE(texture, nullptr);
    EXPECT_FLOAT_EQ(texture->vScale, 3.0f);
    EXPECT_FLOAT_EQ(texture->vOffset, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(texture->uScale, 2.0f);
    EXPECT_FLOAT_EQ(texture->uOffset, 0.25f);
    // A span of no width would divide by zero: the plain colour instead.
    panorama.latitudeMax = panorama.latitudeMin;
    std::unique_ptr<QelBackground> flat(QelMakeBackground(world, &panorama, colour, 60.0f, 320, 240));
    EXPECT_EQ(typeid(*flat), typeid(QelBackground));
    ExpectRGB(flat->colour, 0.2f, 0.4f, 0.6f);
    // An image seen through the view's field of view at the output's aspect.
    SceneBackground image;
    image.image = true;
    // The field of view arrives in degrees and is kept in radians; 500 is out of range and is cut
    // to 179 degrees, 3.12414. The aspect is height over width, 240 / 320 = 0.75.
    std::unique_ptr<QelBackground> seen(QelMakeBackground(world, &image, colour, 500.0f, 320, 240));
    const auto* imageBackground = dynamic_cast<QelImageBackground*>(seen.get());
    ASSERT_NE(imageBackground, nullptr);
    EXPECT_FLOAT_EQ(imageBackground->fieldOfView, 3.1241393f);  // 179 degrees at most
    EXPECT_FLOAT_EQ(imageBackground->aspect, 0.75f);
}

// The kind is a plain int, so a test can also ask for one that does not exist. Fields not set here
// keep their defaults, among them the inner radius that gives a local light its falloff.
LightParameters Light(int kind, float intensity = 1.0f)
{
    LightParameters light;
    light.kind = kind;
    light.intensity = intensity;
    light.direction = {0.0f, 0.0f, 1.0f};
    return light;
}

TEST(QelBridge, ProgramLightsBecomeRayTracerLights)
{
    QelFrame frame(8, 8);
    QelScanline& engine = frame.engine;
    // Used twice: first in a frame without anti-aliasing, where softness is ignored, then in one
    // with it.
    LightParameters soft = Light(LIGHT_LOCAL);
    soft.soft = true;
    soft.softSize = 10.0f;
    soft.innerRadius = 0.0f;  // no falloff
    engine.AddLight(1.0f, 2.0f, 3.0f, &soft);  // without anti-aliasing: an ordinary light
    const LightParameters bright = Light(LIGHT_LOCAL, 2.0f);
    engine.AddLight(0.0f, 0.0f, 0.0f, &bright);
    const LightParameters sun = Light(LIGHT_INFINITE), sun2 = Light(LIGHT_INFINITE, 2.0f);
    engine.AddLight(0.0f, 0.0f, 0.0f, &sun);
    engine.AddLight(0.0f, 0.0f, 0.0f, &sun2);
    const LightParameters strange = Light(7);
    engine.AddLight(0.0f, 0.0f, 0.0f, &strange);  // an internal error, left out
    const std::vector<QelLight*>& lights = frame.World().lights;
    // Five lights were added and the one of kind 7 is dropped, so later lights move up and no
    // empty entry is left. The test stops here on a mismatch because the lines below index the
    // list.
    ASSERT_EQ(lights.size(), 4u);
    const auto* point = dynamic_cast<QelPointLight*>(lights[0]);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(typeid(*lights[0]), typeid(QelPointLight));
    EXPECT_FALSE(point->falloff);
    ExpectPoint(point->position, {1.0f, 2.0f, 3.0f});
    const float scale = 3.1415925f;
    EXPECT_FLOAT_EQ(point->ls, scale);
    EXPECT_FLOAT_EQ(dynamic_cast<QelPointLight*>(lights[1])->ls, scale);  // intensity not applied
    EXPECT_TRUE(dynamic_cast<QelPointLight*>(lights[1])->falloff);        // near 500 by default
    // Infinite lights multiply their intensity into ls, so an intensity of 2 doubles it. The local
    // light of intensity 2 above stays at the plain scale.
    EXPECT_FLOAT_EQ(dynamic_cast<QelInfiniteLight*>(lights[2])->ls, scale);
    EXPECT_FLOAT_EQ(dynamic_cast<QelInfiniteLight*>(lights[3])->ls, 2.0f * scale);

    // Anti-aliased, the soft light is an area light over a sphere.
    QelFrame aa(8, 8);
    // Has to come before AddLight, which picks between a point light and an area light at the
    // moment it is called.
    aa.Sampling(16, false);
    aa.engine.AddLight(0.0f, 0.0f, 0.0f, &soft);
    ASSERT_EQ(aa.World().lights.size(), 1u);
    EXPECT_NE(dynamic_cast<QelAreaLight*>(aa.World().lights[0]), nullptr);
    ASSERT_EQ(aa.World().lightShapes.size(), 1u);
    // The sphere is kept in lightShapes, apart from the light itself. softSize is a diameter: 10
    // gives a radius of 5.
    EXPECT_FLOAT_EQ(dynamic_cast<QelSphere*>(aa.World().lightShapes[0])->radius, 5.0f);
}

// The light element's "sampler" attribute picks a soft light's sample
// generator: "regular" and "jittered" exactly, anything else (another case, a
// text of another type, none) multi-jittered; for every kind of light.
TEST(QelBridge, ASoftLightsSamplerAttributeChoosesItsSampleGenerator)
{
    struct Case {
        AttributeType type;
        const char* text;
        // A reference is enough, and the only choice: type_info cannot be copied, and the objects
        // typeid refers to last until the program ends.
        const std::type_info& expected;
    } cases[] = {
        {ATTR_STRING, "regular", typeid(QelRegularSampler)},
        {ATTR_STRING, "jittered", typeid(QelJitteredSampler)},
        {ATTR_STRING, "Regular", typeid(QelMultiJittered)},
        {ATTR_STRING, "random", typeid(QelMultiJittered)},
        {ATTR_INT, nullptr, typeid(QelMultiJittered)},
        {ATTR_NONE, nullptr, typeid(QelMultiJittered)},
    };
    for (const Case& c : cases) {
        AttributeTree attributes;
        // For ATTR_NONE the tree stays empty but is still attached to the light. The integer case
        // stores a value under the right name, so finding the name is not enough to choose a
        // generator; the type has to match as well.
        if (c.type != ATTR_NONE) {
            auto* sampler = new Attribute("sampler");
            if (c.type == ATTR_STRING)
                sampler->SetString(c.text);
            else
                sampler->SetInt(1);
            attributes.Add(sampler);
        }
        for (int kind : {LIGHT_INFINITE, LIGHT_LOCAL, LIGHT_SPOT}) {
            LightParameters light = Light(kind);
            light.soft = true;
            light.softSize = 4.0f;
            light.attributes = &attributes;
            // A new frame for each kind, so that lightShapes holds just the one shape and index 0
            // is the light under test.
            QelFrame frame(8, 8);
            frame.Sampling(4, false);
            frame.engine.AddLight(0.0f, 0.0f, 0.0f, &light);
            ASSERT_EQ(frame.World().lightShapes.size(), 1u);
            const QelSampler* sampler = frame.World().lightShapes[0]->sampler.Get();
            ASSERT_NE(sampler, nullptr);
            EXPECT_EQ(typeid(*sampler), c.expected) << (c.text ? c.text : "no text") << ", light kind " << kind;
            // The generator takes the frame's number of samples per pixel, set to 4 above,
            // whichever type was chosen.
            EXPECT_EQ(sampler->numSamples, 4);
        }
    }
}

TEST(QelBridge, AttributesAreCopiedWhenTheirTypeIsAccepted)
{
    // The table shows which values are limited and which are taken as they come. RayDepth is held
    // to 0 to 100, MaxThreads to 16 at most but with no lower limit, so -3 stays. AmbientOccluder
    // and UseOldFastAA become 0 or 1, while ShowFastAA and PrintShapeTree keep their numbers. A
    // float for RayDepth is not accepted, and its default of 12 remains.
    struct Case {
        const char* name;
        AttributeType type;
        float value;
        std::function<float(const QelWorld&)> read;
        float expected;
    } cases[] = {
        {"RayDepth", ATTR_INT, 101, [](const QelWorld& w) { return float(w.rayDepth); }, 100},
        {"RayDepth", ATTR_INT, -1, [](const QelWorld& w) { return float(w.rayDepth); }, 0},
        {"RayDepth", ATTR_FLOAT, 5, [](const QelWorld& w) { return float(w.rayDepth); }, 12},  // ignored
        {"MaxThreads", ATTR_INT, 17, [](const QelWorld& w) { return float(w.maxThreads); }, 16},
        {"MaxThreads", ATTR_INT, -3, [](const QelWorld& w) { return float(w.maxThreads); }, -3},
        {"FastAAangle", ATTR_INT, 45, [](const QelWorld& w) { return w.fastAAangle; }, 45},
        {"FastAAangle", ATTR_FLOAT, 12.5f, [](const QelWorld& w) { return w.fastAAangle; }, 12.5f},
        {"ChunkSize", ATTR_INT, -5, [](const QelWorld& w) { return float(w.chunkSize); }, -5},
        {"AmbientOccluder", ATTR_INT, 2, [](const QelWorld& w) { return float(w.ambientOccluder); }, 1},
        {"AmbientOccluder", ATTR_BOOL, 1, [](const QelWorld& w) { return float(w.ambientOccluder); }, 1},
        {"ShowFastAA", ATTR_INT, 42, [](const QelWorld& w) { return float(w.showFastAA); }, 42},
        {"UseOldFastAA", ATTR_INT, 3, [](const QelWorld& w) { return float(w.useOldFastAA); }, 1},
        {"PrintShapeTree", ATTR_INT, 2, [](const QelWorld& w) { return float(w.printShapeTree); }, 2},
    };
    for (const Case& c : cases) {
        // Each case starts from a new world, so a value that was ignored shows up as the default
        // and not as what the case before it left behind.
        QelFrame frame(4, 4);
        AttributeTree tree;
        auto* attribute = new Attribute(c.name);
        // The value is stored as a float in the table and converted to the type under test here,
        // since the type decides whether it is accepted.
        if (c.type == ATTR_INT) attribute->SetInt(int32_t(c.value));
        else if (c.type == ATTR_BOOL) attribute->SetBool(int(c.value));
        else attribute->SetFloat(c.value);
        ASSERT_TRUE(tree.Add(attribute));
        frame.engine.SetAttributes(&tree);
        EXPECT_FLOAT_EQ(c.read(frame.World()), c.expected) << c.name << " " << c.value;
    }
}

TEST(QelBridge, AFrameWithoutLightsIsLitByTheTwoDefaultLights)
{
    QelFrame frame(8, 8);
    frame.Render();
    // Looked at after Render, because the default lights come in while rendering: the test itself
    // adds none.
    EXPECT_EQ(frame.World().lights.size(), 2u);
}

// The material of what the ray along −z through (x, y) hits first.
const QelMaterial* MaterialSeen(QelWorld& world, float x, float y)
{
    // The ray starts at z = 100, well outside the unit-sized meshes used here, and looks down on
    // the +z face. A miss gives null, so callers check the result before they read a name.
    const QelShadeRecord sr = world.HitObjects(QelRay{{x, y, 100.0f}, {0.0f, 0.0f, -1.0f}}, 0);
    return sr.hit ? sr.material : nullptr;
}

// Exists to give the test below its own suite name on top of the shared mesh fixture, which
// supplies MakeCube.
class QelBridgeMeshes : public MeshTest {};

TEST_F(QelBridgeMeshes, MeshesTakeTheirMaterialsTheOverrideOrTheDefault)
{
    Material red("red"), blue("blue"), override("override");
    auto twoMaterials = MakeCube();
    // Puts red into both slots; the next line then replaces the second with blue. Faces not
    // changed below stay on slot 0 and show red.
    twoMaterials->SetMaterialCount(2, &red);
    twoMaterials->SetMaterialN(1, &blue);
    twoMaterials->faces[1].material = 1;  // the front face (+z) blue
    twoMaterials->faces[2].material = 9;  // outside the slots: the first
    auto noMaterials = MakeCube();
    // With no slots at all there is no first material to fall back on, which is the case where the
    // default material has to step in.
    noMaterials->SetMaterialCount(0, nullptr);

    struct Case {
        SimpleSolid* mesh;
        bool override;
        const char* front;  // the name of what the front face shows
    } cases[] = {
        {twoMaterials.get(), false, "blue"},
        {twoMaterials.get(), true, "override"},
        {noMaterials.get(), false, " -- default --"},
        {noMaterials.get(), true, "override"},
    };
    for (const Case& c : cases) {
        QelFrame frame(8, 8);
        // Both fields are set before AddMesh, so the override is in place when the mesh's
        // materials are taken over. The override material is supplied in every case, which shows
        // that the flag alone decides.
        frame.engine.materialOverride = c.override;
        frame.engine.overrideMaterial = &override;
        frame.engine.AddMesh(c.mesh);
        // Prepares the added shapes for the ray queries below.
        frame.World().BuildForFrame();
        const QelMaterial* seen = MaterialSeen(frame.World(), 0.2f, 0.3f);
        ASSERT_NE(seen, nullptr) << c.front;
        EXPECT_EQ(seen->name, c.front);
        // A second ray, onto the +x face, shows that materials are chosen per face: the
        // two-material cube is blue in front but red here. With the override or the default, both
        // faces agree.
        const QelShadeRecord side =
            frame.World().HitObjects(QelRay{{100.0f, 0.2f, 0.3f}, {-1.0f, 0.0f, 0.0f}}, 0);
        ASSERT_TRUE(side.hit);
        EXPECT_EQ(side.material->name, c.override ? "override" : c.mesh == noMaterials.get() ? " -- default --" : "red");
    }
}

TEST(QelBridge, WriteRowTurnsColoursAndDepthsIntoBytes)
{
    QelFrame frame(8, 2);
    QelScanline& engine = frame.engine;
    // Depth bytes are (depth - depthNear) × depthScale, held to 0 to 255: 500 would give 980 and
    // becomes 255, and 0 would give -20 and becomes 0.
    engine.depthNear = 10.0f;
    engine.depthScale = 2.0f;
    const QelRGB colours[4] = {{2.0f, -1.0f, 0.25f}, {0.1f, 0.5f, 1.0f}, {}, {}};
    const float depths[4] = {10.0f, 20.0f, 500.0f, 0.0f};
    const float coverage[4] = {1.0f, 0.5f, 0.0f, 0.0f};
    EXPECT_FALSE(engine.WriteRow(colours, depths, coverage, 0, 4, 1, 0));
    const uint8_t* p = frame.output.At(0, 1);
    // The bytes are in the order blue, green, red, coverage, each clamped to 0 to 1, multiplied by
    // 255 and rounded. The first pixel's blue is 0.25 × 255 = 63.75, so 64; its red of 2 becomes
    // 255 and its green of -1 becomes 0. A coverage of 0.5 gives 128.
    EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{64, 0, 255, 255, 255, 128, 26, 128}));
    EXPECT_EQ(frame.output.DepthAt(0, 1), 0);    // at depthNear
    EXPECT_EQ(frame.output.DepthAt(1, 1), 20);   // (20 − 10) × 2
    EXPECT_EQ(frame.output.DepthAt(2, 1), 255);  // beyond
    EXPECT_EQ(frame.output.DepthAt(3, 1), 0);    // before the near depth

    // The right half of a stereo frame lands at the window's width.
    RenderProgress progress;
    progress.stereoPass = 2;
    engine.progress = &progress;
    engine.WriteRow(colours, depths, coverage, 0, 2, 0, 3);
    // The frame is 8 pixels wide, so the second pass starts 8 pixels further on in the output.
    EXPECT_EQ(frame.output.spans.back().offset, 8);
    // The last argument of WriteRow names the worker, and its row is noted in that worker's own
    // progress entry.
    EXPECT_EQ(progress.workers[3].row, 0);
    progress.abortRequested = true;
    // A return of true tells the caller to stop. The first call above returned false, with no
    // abort requested.
    EXPECT_TRUE(engine.WriteRow(colours, depths, coverage, 0, 2, 0, 3));
    EXPECT_TRUE(engine.Stopped());
}

// Plays the user at the dialog: it either cancels, or changes the values through the pointers it
// is given and accepts.
class RecordingQelDialogs : public RendererDialogs {
public:
    int RunQelAA(int32_t* samples, int32_t* kind) override
    {
        // Noted before the answer is decided, so that a cancelled call is recorded too.
        asked = {*samples, *kind};
        if (!ok) return 0;
        *samples = 36;
        *kind = 2;
        // Fast anti-aliasing has no pointer among the arguments, so the dialog writes it straight
        // into the global settings record.
        theQelRenderSettings.fastAA = false;
        return 1;
    }
    bool ok = true;
    std::pair<int32_t, int32_t> asked;
};

TEST(QelBridge, TheRendererConfiguresTheSettingsRecordThroughItsDialog)
{
    QelSettingsGuard guard;
    Draw3DGDI drawer(nullptr, nullptr, false);
    QelRenderer renderer("QEL Ray Tracer", &drawer, std::make_unique<QelScanline>());
    EXPECT_TRUE(renderer.CanConfigure());
    RecordingQelDialogs dialogs;
    // The dialogs object is local, so the previous one has to be put back before the test ends, or
    // the global would point at a dead object. The checks in between are EXPECTs, which do not
    // leave the test early.
    RendererDialogs* previous = theRendererDialogs.Install(&dialogs);
    theQelRenderSettings = QelRenderSettings{};
    dialogs.ok = false;
    EXPECT_FALSE(renderer.Configure());
    EXPECT_EQ(theQelRenderSettings.numSamples, 16u);
    dialogs.ok = true;
    EXPECT_TRUE(renderer.Configure());
    theRendererDialogs.Install(previous);
    // The dialog was offered 16 and 3, the defaults. As this is the second call, it also shows
    // that the cancelled first one changed nothing.
    EXPECT_EQ(dialogs.asked, std::make_pair(16, 3));
    EXPECT_EQ(theQelRenderSettings.numSamples, 36u);
    EXPECT_EQ(theQelRenderSettings.samplerKind, 2);
    EXPECT_FALSE(theQelRenderSettings.fastAA);
}

}  // namespace
