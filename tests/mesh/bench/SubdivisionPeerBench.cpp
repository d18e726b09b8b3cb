// Uniform Catmull-Clark refinement of the same cages by our subdivision and
// by OpenSubdiv's CPU refinement, levels 1 to 3, compared like with like:
//   FromFaces  both start from the cage's face list in every iteration: ours
//              builds the mesh and subdivides it, OpenSubdiv builds its
//              topology, refines it and interpolates the points;
//   Points     both made their topology once, before the loop, and only
//              recompute the points: ours with SubdivisionSteps, OpenSubdiv
//              with its primvar refiner.
// BM_OurFromMesh is what a subdivision component does on a rebuild: the cage
// is already a mesh. Built into bench_subdivision only when OpenSubdiv is
// installed; bench.sh prints the time ratios.
#include "mesh/SimpleSolid.h"
#include "mesh/SubdivisionSteps.h"

#include "platform/System.h"

#include <benchmark/benchmark.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace OpenSubdiv;

namespace {

// A cage as plain arrays, turned into either mesh.
struct Cage {
    std::vector<Point3> points;
    std::vector<int> counts;
    std::vector<int> corners;
};

Cage MakeCube()
{
    Cage cage;
    for (int i = 0; i < 8; i++)
        cage.points.push_back(Point3{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces) {
        cage.counts.push_back(4);
        cage.corners.insert(cage.corners.end(), face, face + 4);
    }
    return cage;
}

Cage MakeGrid(int64_t quads)
{
    const int side = static_cast<int>(std::lround(std::sqrt(double(quads))));
    Cage cage;
    for (int j = 0; j <= side; j++)
        for (int i = 0; i <= side; i++) cage.points.push_back(Point3{float(i), float(j), 0.0f});
    for (int j = 0; j < side; j++) {
        for (int i = 0; i < side; i++) {
            const int p = j * (side + 1) + i;
            cage.counts.push_back(4);
            cage.corners.insert(cage.corners.end(), {p, p + side + 1, p + side + 2, p + 1});
        }
    }
    return cage;
}

Cage MakeCage(int64_t kind) { return kind == 0 ? MakeCube() : MakeGrid(kind); }

std::unique_ptr<SimpleSolid> BuildMesh(const Cage& cage)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (const Point3& p : cage.points) mesh->AddPoint(p);
    size_t next = 0;
    for (int count : cage.counts) {
        mesh->OpenFace(0, 0);
        for (int k = 0; k < count; k++) mesh->VertexN(cage.corners[next++]);
        mesh->CloseFace();
    }
    return mesh;
}


// The cage kind (0 cube, else the grid's quad count) and the level.
void BM_OurFromFaces(benchmark::State& state)
{
    const Cage cage = MakeCage(state.range(0));
    int64_t faces = 0;
    for (auto _ : state) {
        std::unique_ptr<SimpleSolid> level = BuildMesh(cage)->Subdivide(0.0f);
        for (int64_t l = 1; l < state.range(1); l++) level = level->Subdivide(0.0f);
        faces = level->faceCount;
        benchmark::DoNotOptimize(level.get());
    }
    state.counters["faces"] = double(faces);
}

void BM_OurPoints(benchmark::State& state)
{
    const Cage cage = MakeCage(state.range(0));
    auto base = BuildMesh(cage);
    SubdivisionSteps steps;
    std::unique_ptr<SimpleSolid> made = steps.Build(*base, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        if (!steps.UpdatePoints(*base, *made)) state.SkipWithError("the steps do not fit the cage");
        benchmark::DoNotOptimize(made->points.get());
    }
    state.counters["faces"] = double(made->faceCount);
}

void BM_OurFromMesh(benchmark::State& state)
{
    const Cage cage = MakeCage(state.range(0));
    auto base = BuildMesh(cage);
    int64_t faces = 0;
    for (auto _ : state) {
        std::unique_ptr<SimpleSolid> level = base->Subdivide(0.0f);
        for (int64_t l = 1; l < state.range(1); l++) level = level->Subdivide(0.0f);
        faces = level->faceCount;
        benchmark::DoNotOptimize(level.get());
    }
    state.counters["faces"] = double(faces);
}

struct OsdVertex {
    float x, y, z;
    void Clear(void* = nullptr) { x = y = z = 0.0f; }
    void AddWithWeight(const OsdVertex& s, float w)
    {
        x += w * s.x;
        y += w * s.y;
        z += w * s.z;
    }
};

using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;

std::unique_ptr<Far::TopologyRefiner> OsdRefiner(const Cage& cage, int levels)
{
    Far::TopologyDescriptor desc;
    desc.numVertices = static_cast<int>(cage.points.size());
    desc.numFaces = static_cast<int>(cage.counts.size());
    desc.numVertsPerFace = cage.counts.data();
    desc.vertIndicesPerFace = cage.corners.data();
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    std::unique_ptr<Far::TopologyRefiner> refiner(
        Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options)));
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(levels));
    return refiner;
}

// The cage's points through every level into vertices (room for all levels).
void OsdInterpolate(const Cage& cage, const Far::TopologyRefiner& refiner, std::vector<OsdVertex>& vertices)
{
    for (size_t i = 0; i < cage.points.size(); i++)
        vertices[i] = OsdVertex{cage.points[i].x, cage.points[i].y, cage.points[i].z};
    Far::PrimvarRefiner primvar(refiner);
    OsdVertex* source = vertices.data();
    for (int level = 1; level <= refiner.GetMaxLevel(); level++) {
        OsdVertex* target = source + refiner.GetLevel(level - 1).GetNumVertices();
        primvar.Interpolate(level, source, target);
        source = target;
    }
}

void BM_OpenSubdivFromFaces(benchmark::State& state)
{
    const Cage cage = MakeCage(state.range(0));
    const int levels = static_cast<int>(state.range(1));
    int64_t faces = 0;
    for (auto _ : state) {
        std::unique_ptr<Far::TopologyRefiner> refiner = OsdRefiner(cage, levels);
        std::vector<OsdVertex> vertices(refiner->GetNumVerticesTotal());
        OsdInterpolate(cage, *refiner, vertices);
        faces = refiner->GetLevel(levels).GetNumFaces();
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["faces"] = double(faces);
}

void BM_OpenSubdivPoints(benchmark::State& state)
{
    const Cage cage = MakeCage(state.range(0));
    const int levels = static_cast<int>(state.range(1));
    std::unique_ptr<Far::TopologyRefiner> refiner = OsdRefiner(cage, levels);
    std::vector<OsdVertex> vertices(refiner->GetNumVerticesTotal());
    for (auto _ : state) {
        OsdInterpolate(cage, *refiner, vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["faces"] = double(refiner->GetLevel(levels).GetNumFaces());
}

} // namespace

// Each case runs ours and then OpenSubdiv's, one right after the other, so
// that a change in the machine's load between cases weighs on both sides. A
// case longer than the minimum time would run once: without a warm-up its
// figure is the page faults of a process that has not yet mapped that much
// memory, set against the other side's mostly warm iterations. Both sides
// warm up, and run for two seconds so that one slow iteration on a busy
// machine does not make the figure.
int main(int argc, char** argv)
{
    // Measured with the allocator settings the program runs with.
    plat::KeepFreedMemoryForReuse();
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"BM_OurFromFaces", BM_OurFromFaces}, {"BM_OpenSubdivFromFaces", BM_OpenSubdivFromFaces},
        {"BM_OurPoints", BM_OurPoints},       {"BM_OpenSubdivPoints", BM_OpenSubdivPoints},
        {"BM_OurFromMesh", BM_OurFromMesh}};
    for (int64_t kind : {int64_t(0), int64_t(10000), int64_t(100000)}) {
        for (int64_t level = 1; level <= 3; level++) {
            for (const auto& [name, run] : runs) {
                benchmark::RegisterBenchmark(name, run)
                    ->Args({kind, level})
                    ->Unit(benchmark::kMillisecond)
                    ->MinWarmUpTime(0.5)
                    ->MinTime(2.0);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
