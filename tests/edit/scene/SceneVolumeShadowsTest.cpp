// A scene rendered the way Render Image renders it (LaunchRender through the
// soft drawer's scanline engine, the scene drawing itself in passes): a box
// above a floor and a point light above and beside it. A light whose shadows
// are not ray traced shadows the floor through the volumes the scene's
// elements build for it; those shadows fall where the ray tracer puts them.
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "draw/soft/Draw3DGDI.h"
#include "edit/scene/SceneEditorServices.h"
#include "model/LightParameters.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ViewParams.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "support/Headless.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kShadowWidth = 160, kShadowHeight = 120;

class SceneVolumeShadows : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        InstallSceneEditorServices();
        savedOptions = theViewOptions;
        scene.groundGrid = false;
        // A floor 200 across at y = 0 and a box 20 across floating at y = 30.
        AddBox("floor", {100, 1, 100}, {0, -1, 0}, false, true);
        AddBox("box", {10, 10, 10}, {0, 30, 0}, true, true);
        light = new Light;
        light->SetName("bulb");
        light->parameters.kind = LIGHT_LOCAL;
        light->parameters.castShadow = true;
        light->parameters.rayTracedShadow = false;
        light->parameters.percentShadow = 100;
        light->SetPosition({40, 100, 0});
        scene.AddElement(light);
        scene.EvaluateAtFrame(0);

        gdi.CreateRenderers();
        view.viewType = VIEW_PERSPECTIVE;
        view.perspective = true;
        view.eyepoint = {0, 150, 220};
        view.center = {0, 0, 0};
        view.SetFOV(50.0f);
        output.SetSize(kShadowWidth, kShadowHeight);
        output.background = 0;
        options.shading = 2;
        options.shadows = true;
    }
    void TearDown() override
    {
        DeleteAllRenderers();
        theViewOptions = savedOptions;
        HeadlessTest::TearDown();
    }

    static MeshCom* Box(Point3 half, Point3 at)
    {
        auto* component = new MeshCom;
        std::unique_ptr<SimpleSolid> cube = MakeCube();
        for (int i = 0; i < cube->pointCount; i++) {
            Point3& p = cube->points[i];
            p = {p.x * half.x + at.x, p.y * half.y + at.y, p.z * half.z + at.z};
        }
        cube->ComputeBounds();
        cube->ComputeNormals();
        component->SetMesh(cube.release());
        return component;
    }
    void AddBox(const char* name, Point3 half, Point3 at, bool casts, bool receives)
    {
        auto* object = new Object(name);
        object->AddComponent(Box(half, at));
        ASSERT_TRUE(project.AddObject(object));
        EObject* element = scene.AddObjectElement(object);
        ASSERT_NE(element, nullptr);
        element->castsShadows = casts;
        element->receivesShadows = receives;
        if (casts) box = element;
    }
    // The same box held by a bone of a figure in place of the object.
    void CastByAFigure()
    {
        auto* figure = new Figure("holder");
        ASSERT_TRUE(project.AddFigure(figure));
        auto* bone = new Bone("arm");
        figure->RegisterBone(bone);
        figure->root->AddChild(bone);
        bone->AddComponent(Box({10, 10, 10}, {0, 30, 0}));
        EFigure* element = scene.AddFigureElement(figure);
        ASSERT_NE(element, nullptr);
        element->castsShadows = true;
        element->receivesShadows = true;
        box->castsShadows = false;
    }

    // The red bytes of one render, the top row first.
    std::vector<int> Render()
    {
        scene.EvaluateAtFrame(0);
        std::vector<int> red;
        if (!CurrentRenderer || !CurrentRenderer->Install(&output)) return red;
        const bool rendered = LaunchRender(&project, nullptr, &scene, &output, &view, &options, &images, 0, false);
        CurrentRenderer->End();
        if (!rendered || !images.colour()) return red;
        for (int y = 0; y < kShadowHeight; y++)
            for (int x = 0; x < kShadowWidth; x++) red.push_back(images.colour()->Row(y)[x * 4 + 2]);
        return red;
    }

    ViewOptionSets savedOptions;
    Project project;
    Scene scene{&project, "shadows"};
    Light* light = nullptr;
    Element* box = nullptr;
    int32_t surfaceHeight = kShadowHeight;
    Draw3DGDI gdi{&surfaceHeight};
    ViewParams view;
    FrameSpec output;
    ViewOptions options;
    RenderImages images;
};

} // namespace

// The floor darkens where the ray tracer finds the box between it and the
// light, and nowhere else, for a point light and a sun, cast by an object or by a figure's bone; with shadows off on
// the light, or the render's "Shadows" switch off, the floor is lit all over.
TEST_F(SceneVolumeShadows, AVolumeShadowFallsWhereTheRayTracedOneDoes)
{
    struct Case {
        const char* what;
        int32_t kind;
        bool figure;  // a figure's bone holds the box
    };
    for (const Case& c : {Case{"point light", LIGHT_LOCAL, false}, Case{"sun", LIGHT_INFINITE, false},
                          Case{"point light, figure", LIGHT_LOCAL, true}}) {
        SCOPED_TRACE(c.what);
        if (c.figure) CastByAFigure();
        light->parameters.kind = c.kind;
        // A sun's direction points toward it.
        light->parameters.direction = Point3{0.4f, 1.0f, 0.0f} * (1.0f / std::sqrt(1.16f));
        options.shadows = true;
        light->parameters.castShadow = false;
        const std::vector<int> lit = Render();
        ASSERT_EQ(lit.size(), size_t(kShadowWidth) * kShadowHeight);
        light->parameters.castShadow = true;
        const std::vector<int> volume = Render();
        light->parameters.rayTracedShadow = true;
        const std::vector<int> traced = Render();
        light->parameters.rayTracedShadow = false;
        options.shadows = false;
        const std::vector<int> switchedOff = Render();
        ASSERT_EQ(volume.size(), lit.size());
        ASSERT_EQ(traced.size(), lit.size());

        auto darker = [&](const std::vector<int>& image, size_t i) { return image[i] + 8 < lit[i]; };
        int tracedShade = 0, volumeShade = 0, both = 0, brighter = 0;
        for (size_t i = 0; i < lit.size(); i++) {
            tracedShade += darker(traced, i);
            volumeShade += darker(volume, i);
            both += darker(traced, i) && darker(volume, i);
            brighter += volume[i] > lit[i] + 2;
        }
        ASSERT_GT(tracedShade, 60) << "the ray tracer shadows the floor";
        EXPECT_GT(volumeShade, tracedShade * 9 / 10);
        EXPECT_GT(both, tracedShade * 9 / 10) << volumeShade << " shaded by the volumes";
        EXPECT_LT(volumeShade - both, tracedShade / 10) << "volume shadow outside the ray-traced one";
        EXPECT_EQ(brighter, 0);
        EXPECT_EQ(switchedOff, lit);
    }
}

// The ray tracer traces its shadows: a frame of it neither builds the
// volumes nor draws them, yet the floor is shadowed; the scanline engine
// that renders next still gets them.
TEST_F(SceneVolumeShadows, TheRayTracerNeedsNoVolumes)
{
    ASSERT_TRUE(SelectRenderer("QEL Ray Tracer"));
    light->parameters.castShadow = false;
    const std::vector<int> lit = Render();
    ASSERT_EQ(lit.size(), size_t(kShadowWidth) * kShadowHeight);
    light->parameters.castShadow = true;
    scene.lightsDirty = true;
    const std::vector<int> traced = Render();
    ASSERT_EQ(traced.size(), lit.size());
    EXPECT_TRUE(box->shadowLists.empty());
    EXPECT_TRUE(scene.lightsDirty);
    int shaded = 0;
    for (size_t i = 0; i < lit.size(); i++) shaded += traced[i] + 8 < lit[i];
    EXPECT_GT(shaded, 60);

    ASSERT_TRUE(SelectRenderer("Scanline"));
    Render();
    EXPECT_FALSE(box->shadowLists.empty());
    EXPECT_FALSE(scene.lightsDirty);
    // Volumes built by an earlier frame change nothing in a traced one.
    ASSERT_TRUE(SelectRenderer("QEL Ray Tracer"));
    EXPECT_EQ(Render(), traced);
}

// Anti-aliasing changes the edges, not where the shadows fall: ray-traced and
// volume shadows darken the same floor pixels with the output settings'
// "Antialiased" on as with it off.
TEST_F(SceneVolumeShadows, AntialiasedRendersKeepTheirShadows)
{
    for (const bool traced : {true, false}) {
        SCOPED_TRACE(traced ? "ray traced" : "volumes");
        light->parameters.rayTracedShadow = traced;
        std::vector<int> images[2][2];  // [antialiased][shadow]
        for (const bool aa : {false, true}) {
            output.antialiased = aa;
            for (const bool shadow : {false, true}) {
                light->parameters.castShadow = shadow;
                images[aa][shadow] = Render();
                ASSERT_EQ(images[aa][shadow].size(), size_t(kShadowWidth) * kShadowHeight);
            }
        }
        int plain = 0, smoothed = 0, apart = 0;
        for (size_t i = 0; i < images[0][0].size(); i++) {
            const bool a = images[0][1][i] + 8 < images[0][0][i];
            const bool b = images[1][1][i] + 8 < images[1][0][i];
            plain += a;
            smoothed += b;
            apart += a != b;
        }
        ASSERT_GT(plain, 60);
        EXPECT_GT(smoothed, plain * 8 / 10);
        EXPECT_LT(apart, plain / 5);
    }
}
