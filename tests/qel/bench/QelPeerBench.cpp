// A frame of one generated scene rendered by our ray tracer and by POV-Ray
// 3.7 (the Debian package ./bench.sh installs): 20 spheres, half matte and
// half mirrors, a torus of 100,352 triangles, a floor, two point lights that
// cast shadows and a perspective camera, at 1280 x 720 with one sample a
// pixel and reflections traced 5 deep. The scene is written as our project
// (our writer), read back and rendered through the program's render driver;
// the same triangles go to POV-Ray as mesh2 objects (the floor as the same
// quad: an infinite plane would cover the background beyond it).
//
// BM_QelPeerScene/N: five frames with "MaxThreads" N (1: on the calling
// thread); the label gives min and median (wall clock and processor time) and,
// for N above 1, the speed-up of the medians over one thread.
// BM_PovRayPeerScene: five runs of povray +WT1 (anti-aliasing off, +UA),
// timed from outside, and five of the same file at 16 x 9 (reading the scene
// alone); the label gives min and median, our one-thread median over
// POV-Ray's whole run and over its run less the reading, and the share of
// pixels whose coverage (our alpha, POV-Ray's alpha) agrees. Our frame counts
// everything the render driver does (the scene drawn into the ray tracer,
// the grid built, the rows traced), not reading the project file.
// The files go into a fresh folder under the temporary one (see Folder).
// BM_QelPeerSceneSmall: one frame at 320 x 240 on one thread after a first
// one, for callgrind, which counts only that frame when started with
// valgrind --tool=callgrind --collect-atstart=no.
#include "anim/scene/ElementKinds.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/FigureDocuments.h"
#include "draw/Material.h"
#include "draw/soft/Draw3DGDI.h"
#include "edit/scene/SceneEditorServices.h"
#include "foundation/Attribute.h"
#include "foundation/OSLayer.h"
#include "mesh/SimpleSolid.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "model/LightParameters.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ViewParams.h"
#include "platform/MessageQueue.h"
#include "projectfile/ProjectFile.h"
#include "qel/QelSettings.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720, kRuns = 5, kRayDepth = 5;
constexpr float kFieldOfView = 60.0f;  // horizontal, as the drawer's frustum takes it
const Point3 kEye{0.0f, 120.0f, 420.0f}, kCentre{0.0f, 20.0f, 0.0f};

struct Triangle {
    Point3 a, b, c;
};

// One object of the scene: its name, material and triangles.
struct Piece {
    std::string name, material;
    std::vector<Triangle> triangles;
};

// A sphere of lon x lat bands (quads split in two, triangles at the poles),
// each triangle's corners clockwise seen from outside, as the program's
// meshes turn.
std::vector<Triangle> Sphere(Point3 centre, float radius, int lon, int lat)
{
    auto at = [&](int i, int j) {
        const double theta = 2.0 * M_PI * i / lon, phi = M_PI * j / lat - M_PI / 2;
        return Point3{centre.x + float(radius * std::cos(phi) * std::cos(theta)),
                      centre.y + float(radius * std::sin(phi)),
                      centre.z + float(radius * std::cos(phi) * std::sin(theta))};
    };
    std::vector<Triangle> out;
    for (int j = 0; j < lat; j++)
        for (int i = 0; i < lon; i++) {
            const Point3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (j > 0) out.push_back({a, b, c});
            if (j < lat - 1) out.push_back({a, c, d});
        }
    return out;
}

// A torus lying on the floor: ring x tube quads, two triangles each.
std::vector<Triangle> Torus(Point3 centre, float major, float minor, int ring, int tube)
{
    auto at = [&](int i, int j) {
        const double u = 2.0 * M_PI * i / ring, v = 2.0 * M_PI * j / tube;
        const double r = major + minor * std::cos(v);
        return Point3{centre.x + float(r * std::cos(u)), centre.y + float(minor * std::sin(v)),
                      centre.z + float(r * std::sin(u))};
    };
    std::vector<Triangle> out;
    for (int i = 0; i < ring; i++)
        for (int j = 0; j < tube; j++) {
            const Point3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            out.push_back({a, b, c});
            out.push_back({a, c, d});
        }
    return out;
}

// The scene's objects: four rows of five spheres (every other one a mirror)
// around a torus of 224 x 224 quads, on a floor of 800 x 800.
std::vector<Piece> ScenePieces()
{
    std::vector<Piece> pieces;
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 5; column++) {
            const int n = row * 5 + column;
            const float radius = 14.0f + 3.0f * float((n * 7) % 4);
            const Point3 centre{-200.0f + 100.0f * float(column) + 15.0f * float(row % 2), radius,
                                -180.0f + 110.0f * float(row)};
            pieces.push_back({"sphere" + std::to_string(n), (n % 2) ? "mirror" : "matte" + std::to_string(n % 4 / 2),
                              Sphere(centre, radius, 48, 24)});
        }
    pieces.push_back({"torus", "torus", Torus({0.0f, 45.0f, -20.0f}, 70.0f, 30.0f, 224, 224)});
    const Point3 a{-400, 0, -400}, b{400, 0, -400}, c{400, 0, 400}, d{-400, 0, 400};
    pieces.push_back({"floor", "floor", {{a, b, c}, {a, c, d}}});
    return pieces;
}

struct MaterialLook {
    const char* name;
    float r, g, b;
    bool mirror;
};
const MaterialLook kLooks[] = {{"matte0", 0.8f, 0.3f, 0.2f, false},
                               {"matte1", 0.2f, 0.5f, 0.8f, false},
                               {"mirror", 0.9f, 0.9f, 0.9f, true},
                               {"torus", 0.9f, 0.7f, 0.2f, false},
                               {"floor", 0.6f, 0.6f, 0.6f, false}};
const Point3 kLights[2] = {{-250.0f, 400.0f, 250.0f}, {300.0f, 300.0f, 100.0f}};

void AddAttribute(AttributeTree& tree, const char* name, const std::function<void(Attribute&)>& set)
{
    auto* attribute = new Attribute(name);
    set(*attribute);
    if (!tree.Add(attribute)) delete attribute;
}

// The scene as our project: materials, one object a piece, the scene with
// its elements and the render attributes.
std::unique_ptr<Project> BuildProject(const std::vector<Piece>& pieces)
{
    auto project = std::make_unique<Project>();
    std::map<std::string, Material*> materials;
    for (const MaterialLook& look : kLooks) {
        auto* material = new Material(look.name);
        material->front->SetDiffuseColor(look.r, look.g, look.b);
        material->front->SetAmbientColor(look.r, look.g, look.b);
        if (look.mirror) {
            if (!material->attributes) material->attributes = std::make_unique<AttributeTree>();
            AddAttribute(*material->attributes, "specular", [](Attribute& a) { a.SetString("reflection"); });
            AddAttribute(*material->attributes, "Kr", [](Attribute& a) { a.SetFloat(0.8f); });
        }
        project->AddGlobalMaterial(material);
        materials[look.name] = material;
    }
    auto* scene = static_cast<Scene*>(project->NewScene());
    scene->groundGrid = false;
    for (const Piece& piece : pieces) {
        auto mesh = std::make_unique<SimpleSolid>();
        mesh->SetMaterialCount(1, materials[piece.material]);
        for (const Triangle& t : piece.triangles) {
            const int a = mesh->AddPoint(t.a), b = mesh->AddPoint(t.b), c = mesh->AddPoint(t.c);
            mesh->OpenFace(0, 0);
            mesh->VertexN(a);
            mesh->VertexN(b);
            mesh->VertexN(c);
            mesh->CloseFace();
        }
        mesh->ComputeBounds();
        mesh->ComputeNormals();
        auto* component = new MeshCom;
        component->SetMeshPointer(mesh.release());
        auto* object = new Object(piece.name.c_str());
        object->AddComponent(component);
        project->AddObject(object);
        EObject* element = scene->AddObjectElement(object);
        element->castsShadows = element->receivesShadows = true;
    }
    for (int i = 0; i < 2; i++) {
        auto* light = new Light;
        light->SetName(("light" + std::to_string(i)).c_str());
        light->parameters.kind = LIGHT_LOCAL;
        light->parameters.castShadow = light->parameters.rayTracedShadow = true;
        light->parameters.innerRadius = 0.0f;  // no falloff
        light->SetPosition(kLights[i]);
        scene->AddElement(light);
    }
    scene->NumberLights();
    AddAttribute(scene->attributes, "RayDepth", [](Attribute& a) { a.SetInt(kRayDepth); });
    AddAttribute(scene->attributes, "MaxThreads", [](Attribute& a) { a.SetInt(1); });
    return project;
}

// The same scene for POV-Ray, whose space is left-handed: z turned round.
std::string PovScene(const std::vector<Piece>& pieces)
{
    auto v = [](const Point3& p) {
        char text[96];
        std::snprintf(text, sizeof text, "<%.6g,%.6g,%.6g>", p.x, p.y, -p.z);
        return std::string(text);
    };
    std::string s = "#version 3.7;\nglobal_settings { assumed_gamma 1.0 max_trace_level " + std::to_string(kRayDepth) +
                    " ambient_light rgb 1 }\nbackground { rgbt <0,0,0,1> }\n";
    s += "camera { perspective location " + v(kEye) + " look_at " + v(kCentre) + " right x*" +
         std::to_string(double(kWidth) / kHeight) + " angle " + std::to_string(kFieldOfView) + " }\n";
    for (const Point3& light : kLights) s += "light_source { " + v(light) + " color rgb 1 }\n";
    for (const MaterialLook& look : kLooks) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "#declare T_%s = texture { pigment { rgb <%g,%g,%g> } finish { ambient 0.2 diffuse 0.7%s } }\n",
                      look.name, look.r, look.g, look.b, look.mirror ? " reflection 0.8" : "");
        s += text;
    }
    for (const Piece& piece : pieces) {
        s += "mesh2 { vertex_vectors { " + std::to_string(piece.triangles.size() * 3);
        for (const Triangle& t : piece.triangles) s += ",\n" + v(t.a) + "," + v(t.b) + "," + v(t.c);
        s += " }\nface_indices { " + std::to_string(piece.triangles.size());
        for (size_t i = 0; i < piece.triangles.size(); i++)
            s += ",\n<" + std::to_string(3 * i) + "," + std::to_string(3 * i + 1) + "," + std::to_string(3 * i + 2) + ">";
        s += " }\ntexture { T_" + piece.material + " } }\n";
    }
    return s;
}

// The run's files (32 MB of scene text, the images); removed at the end
// unless KX_KEEP_PEER_FILES is set, for people to look at the images. The
// name outlives every static, so the removal at exit can still read it.
std::string Folder()
{
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-qel-peer-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return new std::string(std::filesystem::temp_directory_path().string());
        if (!std::getenv("KX_KEEP_PEER_FILES")) {
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(Folder(), ignored);
            });
        }
        return new std::string(pattern);
    }();
    return *folder;
}

double ProcessSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The scene written with our writer and read back, with a renderer list and
// the settings a frame of one sample a pixel needs.
struct OurScene {
    OurScene()
    {
        plat::SetUIThread();
        if (!OS()) CreateOSContainer();
        InstallAnimationDocuments();
        InstallSceneEditorServices();
        pieces = ScenePieces();
        std::unique_ptr<Project> built = BuildProject(pieces);
        Scene* builtScene = built->scenes.root ? static_cast<Scene*>(built->scenes.root) : nullptr;
        const std::string sceneName = builtScene ? builtScene->GetName() : "";
        path = Folder() + "/peer.vqm";
        if (!WriteProjectFile(built.get(), path.c_str(), true)) return;
        project.reset(ReadProjectFile(path.c_str(), "peer", READ_EVERYTHING));
        if (!project || !project->scenes.Find(sceneName.c_str())) return;
        scene = static_cast<Scene*>(project->scenes.Find(sceneName.c_str()));
        scene->EvaluateAtFrame(0);
        gdi.CreateRenderers();
        if (!SelectRenderer("QEL Ray Tracer")) scene = nullptr;
        view.viewType = VIEW_PERSPECTIVE;
        view.perspective = true;
        view.eyepoint = kEye;
        view.center = kCentre;
        view.SetFOV(kFieldOfView);
        options.shading = 2;
        options.shadows = true;
        theQelRenderSettings.fastAA = false;
    }
    ~OurScene() { DeleteAllRenderers(); }

    // One frame; false when it did not render.
    bool Render(int width, int height, int threads)
    {
        if (!scene) return false;
        Attribute* maxThreads = scene->attributes.FindAttribute("MaxThreads");
        if (maxThreads) maxThreads->SetInt(threads);
        theQelRenderSettings.multiThreaded = threads > 1;
        FrameSpec output;
        output.SetSize(width, height);
        output.background = 0;
        output.wantAlpha = true;
        output.antialiased = false;
        if (!CurrentRenderer || !CurrentRenderer->Install(&output)) return false;
        const bool rendered = LaunchRender(project.get(), nullptr, scene, &output, &view, &options, &images, 0, false);
        CurrentRenderer->End();
        return rendered && images.colour();
    }

    std::vector<Piece> pieces;
    std::string path;
    std::unique_ptr<Project> project;
    Scene* scene = nullptr;
    int32_t surfaceHeight = kHeight;
    Draw3DGDI gdi{&surfaceHeight};
    ViewParams view;
    ViewOptions options;
    RenderImages images;
};

OurScene& Ours()
{
    static OurScene scene;
    return scene;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double theOneThreadMedian = 0.0, theOneThreadCpuMedian = 0.0;

void BM_QelPeerScene(benchmark::State& state)
{
    const int threads = int(state.range(0));
    OurScene& ours = Ours();
    if (!ours.Render(kWidth, kHeight, threads)) {  // a warm-up frame
        state.SkipWithError("the scene did not render");
        return;
    }
    std::vector<double> wall, cpu, setup, rows;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; run++) {
            const double cpu0 = ProcessSeconds(RUSAGE_SELF);
            const auto start = std::chrono::steady_clock::now();
            ours.Render(kWidth, kHeight, threads);
            wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            cpu.push_back(ProcessSeconds(RUSAGE_SELF) - cpu0);
            // The renderer's own split of the frame (wall clock).
            setup.push_back(CurrentRenderer->GetElapsedSeconds());
            rows.push_back(CurrentRenderer->GetElapsedSeconds2());
        }
        state.SetIterationTime(Median(wall));
    }
    char label[320];
    int n = std::snprintf(label, sizeof label,
                          "wall min %.0f median %.0f ms, cpu min %.0f median %.0f ms (set-up %.0f, rows %.0f ms)",
                          Min(wall) * 1e3, Median(wall) * 1e3, Min(cpu) * 1e3, Median(cpu) * 1e3, Median(setup) * 1e3,
                          Median(rows) * 1e3);
    if (threads == 1) {
        theOneThreadMedian = Median(wall);
        theOneThreadCpuMedian = Median(cpu);
    } else if (theOneThreadMedian > 0.0) {
        std::snprintf(label + n, sizeof label - size_t(n), "; speed-up %.2f (bar %.1f)",
                      theOneThreadMedian / Median(wall), 0.8 * threads);
    }
    state.SetLabel(label);
}
BENCHMARK(BM_QelPeerScene)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The share of pixels both covered or both not, our alpha image (whose grey
// is 255 minus the coverage) beside POV-Ray's alpha.
double CoverageAgreement(const RenderImages& images, const std::string& povImage)
{
    const TBBitmap24* alpha = images.slot[1].get();
    TBBitmap24 pov(1, 1);
    if (!alpha || !ReadFilePNG(pov, povImage) || pov.width != alpha->width || pov.height != alpha->height) return -1.0;
    const int ourBytes = alpha->bitsPerPixel / 8, povBytes = pov.bitsPerPixel / 8;
    if (povBytes != 4) return -1.0;
    int64_t agree = 0;
    for (int y = 0; y < alpha->height; y++)
        for (int x = 0; x < alpha->width; x++) {
            const bool ours = alpha->Row(y)[size_t(x) * size_t(ourBytes)] < 128;
            const bool theirs = pov.Row(y)[size_t(x) * 4 + 3] >= 128;
            agree += ours == theirs;
        }
    return double(agree) / (double(alpha->width) * alpha->height);
}

void BM_PovRayPeerScene(benchmark::State& state)
{
    if (std::system("command -v povray >/dev/null 2>&1") != 0) {
        state.SkipWithError("povray is not installed (./bench.sh installs it)");
        return;
    }
    OurScene& ours = Ours();
    const std::string pov = Folder() + "/peer.pov", image = Folder() + "/peer-povray.png";
    std::ofstream(pov) << PovScene(ours.pieces);
    const std::string command = "povray +I" + pov + " +O" + image + " +W" + std::to_string(kWidth) + " +H" +
                                std::to_string(kHeight) + " -A +UA +FN -D -V +WT1 -GA >/dev/null 2>&1";
    // The same file at 16 x 9: reading the scene and its bounding without
    // the picture, taken off the totals for POV-Ray's render alone.
    std::string parseOnly = command;
    parseOnly.replace(parseOnly.find(" +W"), std::string(" +W1280 +H720").size(), " +W16 +H9");
    std::vector<double> wall, cpu, parseCpu;
    for (int run = 0; run < kRuns; run++) {
        const double cpu0 = ProcessSeconds(RUSAGE_CHILDREN);
        if (std::system(parseOnly.c_str()) != 0) break;
        parseCpu.push_back(ProcessSeconds(RUSAGE_CHILDREN) - cpu0);
    }
    for (auto _ : state) {
        for (int run = 0; run < kRuns; run++) {
            const double cpu0 = ProcessSeconds(RUSAGE_CHILDREN);
            const auto start = std::chrono::steady_clock::now();
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("povray failed");
                return;
            }
            wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            cpu.push_back(ProcessSeconds(RUSAGE_CHILDREN) - cpu0);
        }
        state.SetIterationTime(Median(wall));
    }
    // Ours beside POV-Ray's in the same folder, for people to look at.
    double agreement = -1.0;
    if (ours.Render(kWidth, kHeight, 1)) {
        agreement = CoverageAgreement(ours.images, image);
        WriteFilePNG(*ours.images.colour(), Folder() + "/peer-ours.png", false, 0.0f);
        if (ours.images.slot[1]) WriteFilePNG(*ours.images.slot[1], Folder() + "/peer-ours-alpha.png", false, 0.0f);
    }
    char label[512];
    int n = std::snprintf(label, sizeof label, "povray +WT1 wall min %.0f median %.0f ms, cpu min %.0f median %.0f ms",
                          Min(wall) * 1e3, Median(wall) * 1e3, Min(cpu) * 1e3, Median(cpu) * 1e3);
    const double renderCpu = parseCpu.empty() ? 0.0 : Median(cpu) - Median(parseCpu);
    if (!parseCpu.empty())
        n += std::snprintf(label + n, sizeof label - size_t(n), " (of which reading the scene %.0f ms)",
                           Median(parseCpu) * 1e3);
    if (theOneThreadMedian > 0.0)
        n += std::snprintf(label + n, sizeof label - size_t(n), "; ours / povray %.2f wall, %.2f cpu (bar 1.5)",
                           theOneThreadMedian / Median(wall), theOneThreadCpuMedian / Median(cpu));
    if (theOneThreadCpuMedian > 0.0 && renderCpu > 0.0)
        n += std::snprintf(label + n, sizeof label - size_t(n), ", %.2f cpu against its render alone",
                           theOneThreadCpuMedian / renderCpu);
    std::snprintf(label + n, sizeof label - size_t(n), "; coverage agrees on %.2f %% (bar 99)", agreement * 100.0);
    state.SetLabel(label);
}
BENCHMARK(BM_PovRayPeerScene)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QelPeerSceneSmall(benchmark::State& state)
{
    OurScene& ours = Ours();
    // The first frame also makes what the meshes keep for drawing; the one
    // measured is the next.
    ours.Render(320, 240, 1);
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        const bool rendered = ours.Render(320, 240, 1);
        CALLGRIND_TOGGLE_COLLECT;
        if (!rendered) state.SkipWithError("the scene did not render");
    }
    // Kept with the other files, to compare a frame's pixels across changes.
    if (std::getenv("KX_KEEP_PEER_FILES") && ours.images.colour())
        WriteFilePNG(*ours.images.colour(), Folder() + "/peer-small.png", false, 0.0f);
}
BENCHMARK(BM_QelPeerSceneSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
