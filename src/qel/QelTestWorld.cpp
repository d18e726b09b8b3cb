// The developer test scenes: analytic shapes with the materials of the
// ray tracer, reached only through the Debug menu's first counter.
#include "qel/QelWorld.h"

#include "qel/QelCamera.h"
#include "qel/QelLight.h"
#include "qel/QelMaterial.h"
#include "qel/QelMaterialKinds.h"
#include "qel/QelShape.h"
#include "qel/QelTexture.h"

#include "foundation/ProgramSwitches.h"

#include <cmath>
#include <memory>

// A replaceable hook: the scenes get their materials through this pointer, and a null pointer or a
// null result leads to a plain QelMaterial.
QelTestMaterialMaker theQelTestMaterialMaker = QelMakeTestMaterial;

namespace {

// Has to be one more than the highest case in BuildTestWorld, as the counter is wrapped to 0 .. 14
// with it.
constexpr int kTestSceneCount = 15;
constexpr QelRGB kGrey{0.8f, 0.8f, 0.8f};

// Adds shapes and materials of the test scenes to one world.
class SceneBuilder {
public:
    explicit SceneBuilder(QelWorld& world) : world(world) {}

    // The fallback guarantees a non-null result. Each material goes into the world's list because
    // shapes hold only an unowned pointer to theirs.
    QelMaterial* Material(QelTestMaterialKind kind, const QelRGB& colour, QelTexture* texture = nullptr)
    {
        QelMaterial* m = theQelTestMaterialMaker ? theQelTestMaterialMaker(kind, colour, texture) : nullptr;
        if (!m) m = new QelMaterial;
        world.materials.push_back(m);
        return m;
    }

    QelTexture* Texture()
    {
        world.textures.push_back(new QelDefaultTexture);
        return world.textures.back();
    }

    // Adds a light only to a world that has none, so the first call decides the position and later
    // ones do nothing.
    void Light(const Point3& position = {100.0f, 50.0f, 50.0f})
    {
        if (!world.lights.empty()) return;
        auto* light = new QelPointLight;
        light->ls = 3.0f;
        light->shadows = true;
        light->position = position;
        world.lights.push_back(light);
    }

    void Sphere(const Point3& centre, float radius, QelMaterial* material)
    {
        auto* sphere = new QelSphere;
        sphere->centre = centre;
        sphere->radius = radius;
        // Comes after the radius is set, because the density is computed from it.
        sphere->SetInverseArea();
        sphere->material = material;
        sphere->shapeColour = kGrey;
        world.objects.push_back(sphere);
    }

    void Plane(float y, QelMaterial* material)
    {
        auto* plane = new QelPlane;
        plane->point = {0.0f, y, 0.0f};
        plane->normal = {0.0f, 1.0f, 0.0f};
        plane->material = material;
        world.objects.push_back(plane);
    }

    void Disk(const Point3& centre, float radius, QelMaterial* material)
    {
        auto* disk = new QelDisk;
        disk->centre = centre;
        // SetRadius rather than a plain assignment, so that the squared radius used by the hit
        // test follows. The normal then faces +z, the side the camera stands on.
        disk->SetRadius(radius);
        disk->SetNormal({0.0f, 0.0f, 1.0f});
        disk->material = material;
        world.objects.push_back(disk);
    }

    void TwoMatteSpheres()
    {
        Sphere({-40.0f, 0.0f, 0.0f}, 30.0f, Material(QEL_TEST_MATTE, {1.0f, 0.2f, 0.2f}));
        Sphere({40.0f, 0.0f, 0.0f}, 30.0f, Material(QEL_TEST_MATTE, {0.2f, 0.2f, 1.0f}));
    }

    // Twelve spheres 30° apart on a circle of radius 100 in the y = 0 plane. The material repeats
    // every 3 and the green step every 4, so no two share a colour: sphere 5 is reflective with
    // (1.0, 0.25, 0.6).
    void Ring()
    {
        const QelTestMaterialKind kinds[] = {QEL_TEST_MATTE, QEL_TEST_PHONG, QEL_TEST_REFLECTIVE};
        constexpr int kSpheres = 12;
        for (int i = 0; i < kSpheres; i++) {
            const double angle = kQelTwoPi * i / kSpheres;
            const Point3 centre{float(100.0 * std::cos(angle)), 0.0f, float(100.0 * std::sin(angle))};
            const QelRGB colour{float(i % 3) * 0.4f + 0.2f, float(i % 4) * 0.25f, 0.6f};
            Sphere(centre, 20.0f, Material(kinds[i % 3], colour));
        }
    }

    void GlossySpheres()
    {
        for (int i = -2; i <= 2; i++) {
            Sphere({float(i) * 50.0f, 0.0f, -60.0f}, 20.0f, Material(QEL_TEST_GLOSSY, {0.3f, 0.6f, 0.9f}));
        }
    }

    void ReflectivePlane(float y) { Plane(y, Material(QEL_TEST_REFLECTIVE, kGrey)); }

    void Dielectric(const Point3& centre, float radius = 25.0f)
    {
        Sphere(centre, radius, Material(QEL_TEST_DIELECTRIC, kQelWhite));
    }

    // Held by reference: the world has to outlive the builder.
    QelWorld& world;
};

}  // namespace

void QelWorld::BuildTestWorld()
{
    // The second modulo handles negative counters, for which % gives a negative remainder: −1
    // becomes −1 + 15 = 14, while 16 becomes 1.
    const int k = ((theDebugCounters.a % kTestSceneCount) + kTestSceneCount) % kTestSceneCount;
    // Has to precede the scene's Light call, which would otherwise keep a light already in the
    // world.
    ClearLights();
    SceneBuilder scene(*this);
    const Point3 highLight{100.0f, 50.0f, 150.0f};
    switch (k) {
    case 1: scene.Light(); scene.TwoMatteSpheres(); break;
    case 2: scene.Light(); scene.Ring(); break;
    // The two sets do not touch: the matte spheres reach out to x = ±70, and the ring's spheres
    // come in no closer than 80 to the centre.
    case 3: scene.Light(); scene.TwoMatteSpheres(); scene.Ring(); break;
    case 4:
        scene.Light();
        // The sphere rests on this plane: its lowest point is 10 − 30 = −20.
        scene.Plane(-20.0f, scene.Material(QEL_TEST_MATTE, kGrey));
        scene.Sphere({0.0f, 10.0f, 0.0f}, 30.0f, scene.Material(QEL_TEST_MATTE, {1.0f, 1.0f, 0.0f}));
        break;
    case 5:
        scene.Light();
        scene.ReflectivePlane(-20.0f);
        scene.Sphere({0.0f, 10.0f, 0.0f}, 30.0f, scene.Material(QEL_TEST_REFLECTIVE, {1.0f, 1.0f, 0.0f}));
        scene.Ring();
        break;
    // The dielectric sphere stands in front of the ring as the camera sees it: it spans z = 195 to
    // 245, and the ring ends at 120.
    case 6: scene.Light(); scene.ReflectivePlane(-20.0f); scene.Dielectric({0.0f, 10.0f, 220.0f}); scene.Ring(); break;
    case 7:
        scene.Light();
        scene.Plane(-20.0f, scene.Material(QEL_TEST_MATTE, kGrey));
        scene.GlossySpheres();
        break;
    case 8:
        scene.Light();
        scene.ReflectivePlane(-30.0f);
        scene.Sphere({0.0f, 10.0f, 100.0f}, 25.0f, scene.Material(QEL_TEST_TRANSPARENT, kQelWhite));
        scene.GlossySpheres();
        break;
    case 9:
        scene.Light();
        scene.ReflectivePlane(-30.0f);
        for (float x : {0.0f, -80.0f, 80.0f}) scene.Dielectric({x, 10.0f, 70.0f});
        scene.GlossySpheres();
        break;
    case 10:
        scene.Light();
        scene.ReflectivePlane(-30.0f);
        scene.Dielectric({0.0f, 10.0f, 70.0f});
        // A 4 × 4 grid with x from −60 to 60 and z from −120 to 0 in steps of 40. Radius 12 leaves
        // gaps of 16, and the grid lies behind the larger sphere at z = 70.
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) scene.Dielectric({float(i) * 40.0f - 60.0f, 10.0f, float(j) * 40.0f - 120.0f}, 12.0f);
        }
        break;
    case 11: scene.Light(); scene.ReflectivePlane(-30.0f); scene.Dielectric({0.0f, 10.0f, 70.0f}); break;
    case 12:
        scene.Light(highLight);
        scene.ReflectivePlane(-30.0f);
        scene.Sphere({0.0f, 10.0f, 0.0f}, 40.0f, scene.Material(QEL_TEST_TEXTURED, kQelWhite, scene.Texture()));
        break;
    case 13: scene.Light(highLight); scene.ReflectivePlane(-30.0f); scene.Dielectric({0.0f, 15.0f, 100.0f}); break;
    case 14:
        scene.Light(highLight);
        scene.ReflectivePlane(-30.0f);
        // The disks span x = −90 to −10 and 10 to 90, and their lower rims reach the plane at y =
        // −30.
        scene.Disk({-50.0f, 10.0f, 0.0f}, 40.0f, scene.Material(QEL_TEST_TEXTURED, kQelWhite, scene.Texture()));
        scene.Disk({50.0f, 10.0f, 0.0f}, 40.0f, scene.Material(QEL_TEST_TEXTURED, kQelWhite, scene.Texture()));
        break;
    // Only k = 0 comes here: it adds no shapes or light, but the camera below is still set.
    default: break;
    }
    auto pinhole = std::make_unique<QelPinholeCamera>();
    // Scene 1 is seen from half the distance. With the view plane at 850, lengths near the origin
    // project at about 850 / 500 = 1.7 times their size there, and 0.85 times in the other scenes.
    pinhole->eye = k == 1 ? Point3{0.0f, 0.0f, 500.0f} : Point3{0.0f, 0.0f, 1000.0f};
    pinhole->lookAt = {-5.0f, 0.0f, 0.0f};
    pinhole->viewPlaneDistance = 850.0f;
    // Takes no arguments, so eye and lookAt have to be set before it.
    pinhole->ComputeUVW();
    camera = std::move(pinhole);
}
