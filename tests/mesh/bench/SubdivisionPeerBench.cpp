// Uniform Catmull-Clark refinement of the same cages by our Subdivide and by
// OpenSubdiv's CPU refinement (topology refinement plus vertex interpolation),
// levels 1 to 3. Built into bench_subdivision only when OpenSubdiv is installed;
// bench.sh prints the time ratio of each case.
#include "mesh/SimpleSolid.h"

#include "platform/System.h"

#include <benchmark/benchmark.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <cmath>
#include <memory>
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
void BM_OurSubdivide(benchmark::State& state)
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

void BM_OpenSubdiv(benchmark::State& state)
{
    const Cage cage = MakeCage(state.range(0));
    const int levels = static_cast<int>(state.range(1));
    Far::TopologyDescriptor desc;
    desc.numVertices = static_cast<int>(cage.points.size());
    desc.numFaces = static_cast<int>(cage.counts.size());
    desc.numVertsPerFace = cage.counts.data();
    desc.vertIndicesPerFace = cage.corners.data();
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    int64_t faces = 0;
    for (auto _ : state) {
        std::unique_ptr<Far::TopologyRefiner> refiner(
            Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options)));
        refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(levels));
        std::vector<OsdVertex> vertices(refiner->GetNumVerticesTotal());
        for (size_t i = 0; i < cage.points.size(); i++)
            vertices[i] = OsdVertex{cage.points[i].x, cage.points[i].y, cage.points[i].z};
        Far::PrimvarRefiner primvar(*refiner);
        OsdVertex* source = vertices.data();
        for (int level = 1; level <= levels; level++) {
            OsdVertex* target = source + refiner->GetLevel(level - 1).GetNumVertices();
            primvar.Interpolate(level, source, target);
            source = target;
        }
        faces = refiner->GetLevel(levels).GetNumFaces();
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["faces"] = double(faces);
}

void Cases(benchmark::internal::Benchmark* b)
{
    for (int64_t kind : {int64_t(0), int64_t(10000), int64_t(100000)})
        for (int64_t level = 1; level <= 3; level++) b->Args({kind, level});
}

} // namespace

// A case longer than the minimum time runs once: without a warm-up its figure
// is the page faults of a process that has not yet mapped that much memory,
// set against the other side's mostly warm iterations. Both sides warm up,
// and run for two seconds so that one slow iteration on a busy machine does
// not make the figure.
BENCHMARK(BM_OurSubdivide)->Apply(Cases)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2.0);
BENCHMARK(BM_OpenSubdiv)->Apply(Cases)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2.0);

// Measured with the allocator settings the program runs with.
const bool kProgramMemorySettings = (plat::KeepFreedMemoryForReuse(), true);

BENCHMARK_MAIN();
