// Uniform Catmull-Clark refinement of the same cages by our subdivision and
// by OpenSubdiv's CPU refinement, levels 1 to 3, compared like with like:
//   FromFaces  both start from the cage's face list in every iteration: ours
//              builds the mesh and subdivides it, OpenSubdiv builds its
//              topology, refines it and interpolates the points;
//   Points     both made their topology once, before the loop, and only
//              recompute the points: ours with SubdivisionSteps, OpenSubdiv
//              with its primvar refiner (one thread) or its stencil table
//              evaluated by its OpenMP evaluator (all threads).
// The last argument is the thread count both sides are given: 1, or every
// worker (ParallelWorkers(); OpenMP gets the same number). OpenSubdiv builds
// and refines its topology on one thread whatever it is given, so its
// from-faces case is the same in both columns. Both sides run with the same
// allocator settings in one process: freed memory is kept (our block store
// keeps its blocks, and the C library maps nothing itself and keeps its freed
// heap), so neither side measures the kernel's page faults.
//
// Before timing, every cage and level is subdivided by both sides and the
// final points compared (the same surface within float rounding); a mismatch
// ends the run with an error. Built into bench_subdivision only when
// OpenSubdiv is installed; bench.sh prints the time ratios.
#include "mesh/SimpleSolid.h"
#include "mesh/SubdivisionSteps.h"

#include "foundation/Parallel.h"
#include "platform/System.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <omp.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/stencilTableFactory.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/osd/bufferDescriptor.h>
#include <opensubdiv/osd/ompEvaluator.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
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

// A bumpy grid of about the given number of faces, its cells made into a
// mix of faces: along each row a quad, two triangles, a hexagon over two
// cells, and a pentagon and a triangle over two cells, the pattern shifted
// from row to row (so points meet 3 to 8 edges); cells left at a row's end
// are quads.
Cage MakeMixed(int64_t faces)
{
    const int side = static_cast<int>(std::lround(std::sqrt(double(faces))));
    Cage cage;
    for (int j = 0; j <= side; j++)
        for (int i = 0; i <= side; i++)
            cage.points.push_back(Point3{float(i), float(j), 0.3f * std::sin(0.7f * float(i)) * std::cos(0.5f * float(j))});
    auto at = [side](int i, int j) { return j * (side + 1) + i; };
    // Corners listed counter-clockwise, stored the other way round as the grid's.
    auto face = [&cage](std::initializer_list<int> corners) {
        cage.counts.push_back(static_cast<int>(corners.size()));
        cage.corners.insert(cage.corners.end(), std::rbegin(corners), std::rend(corners));
    };
    for (int j = 0; j < side; j++) {
        int i = 0;
        for (int block = j % 4; i < side; block = (block + 1) % 4) {
            const int width = block < 2 ? 1 : 2;
            if (i + width > side || block == 0) {
                face({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            } else if (block == 1) {
                face({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                face({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            } else if (block == 2) {
                face({at(i, j), at(i + 1, j), at(i + 2, j), at(i + 2, j + 1), at(i + 1, j + 1), at(i, j + 1)});
            } else {
                face({at(i, j), at(i + 1, j), at(i + 2, j), at(i + 2, j + 1), at(i + 1, j + 1)});
                face({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            }
            i += i + width > side ? 1 : width;
        }
    }
    return cage;
}

// Cage kinds: 0 the cube; 1, 2 grids of 10^4 and 10^5 quads; 3, 4 mixed
// cages of about 10^4 and 10^5 faces.
Cage MakeCage(int64_t kind)
{
    switch (kind) {
    case 1: return MakeGrid(10000);
    case 2: return MakeGrid(100000);
    case 3: return MakeMixed(10000);
    case 4: return MakeMixed(100000);
    default: return MakeCube();
    }
}

const char* CageName(int64_t kind)
{
    static const char* const names[] = {"cube", "grid 10^4", "grid 10^5", "mixed 10^4", "mixed 10^5"};
    return names[std::clamp<int64_t>(kind, 0, 4)];
}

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

// Both sides get the case's thread count (its last argument: 1, or 0 for
// every worker).
int UseThreads(const benchmark::State& state)
{
    SetParallelWorkers(static_cast<int>(state.range(2)));
    const int threads = ParallelWorkers();
    omp_set_num_threads(threads);
    return threads;
}

std::unique_ptr<SimpleSolid> OurSubdivision(const Cage& cage, int levels)
{
    std::unique_ptr<SimpleSolid> level = BuildMesh(cage)->Subdivide(0.0f);
    for (int l = 1; l < levels; l++) level = level->Subdivide(0.0f);
    return level;
}

// Arguments of every case: the cage kind, the level and the threads.
void BM_OurFromFaces(benchmark::State& state)
{
    const Cage cage = MakeCage(state.range(0));
    state.counters["threads"] = UseThreads(state);
    int64_t faces = 0;
    for (auto _ : state) {
        std::unique_ptr<SimpleSolid> level = OurSubdivision(cage, static_cast<int>(state.range(1)));
        faces = level->faceCount;
        benchmark::DoNotOptimize(level.get());
    }
    state.counters["faces"] = double(faces);
}

void BM_OurPoints(benchmark::State& state)
{
    const Cage cage = MakeCage(state.range(0));
    state.counters["threads"] = UseThreads(state);
    auto base = BuildMesh(cage);
    SubdivisionSteps steps;
    std::unique_ptr<SimpleSolid> made = steps.Build(*base, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        if (!steps.UpdatePoints(*base, *made)) state.SkipWithError("the steps do not fit the cage");
        benchmark::DoNotOptimize(made->points.get());
    }
    state.counters["faces"] = double(made->faceCount);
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
    state.counters["threads"] = UseThreads(state);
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

// One thread: the primvar refiner level by level. All threads: the stencil
// table of the last level, made once, evaluated by the OpenMP evaluator.
void BM_OpenSubdivPoints(benchmark::State& state)
{
    const Cage cage = MakeCage(state.range(0));
    const int levels = static_cast<int>(state.range(1));
    const int threads = UseThreads(state);
    state.counters["threads"] = threads;
    std::unique_ptr<Far::TopologyRefiner> refiner = OsdRefiner(cage, levels);
    if (threads == 1) {
        std::vector<OsdVertex> vertices(refiner->GetNumVerticesTotal());
        for (auto _ : state) {
            OsdInterpolate(cage, *refiner, vertices);
            benchmark::DoNotOptimize(vertices.data());
        }
    } else {
        Far::StencilTableFactory::Options options;
        options.generateIntermediateLevels = false;
        options.generateOffsets = true;
        std::unique_ptr<const Far::StencilTable> stencils(Far::StencilTableFactory::Create(*refiner, options));
        std::vector<float> cagePoints(3 * cage.points.size());
        for (size_t i = 0; i < cage.points.size(); i++)
            std::copy(&cage.points[i].x, &cage.points[i].x + 3, cagePoints.begin() + 3 * i);
        std::vector<float> made(3 * static_cast<size_t>(stencils->GetNumStencils()));
        const Osd::BufferDescriptor from(0, 3, 3), to(0, 3, 3);
        for (auto _ : state) {
            Osd::OmpEvaluator::EvalStencils(cagePoints.data(), from, made.data(), to, &stencils->GetSizes()[0],
                                            &stencils->GetOffsets()[0], &stencils->GetControlIndices()[0],
                                            &stencils->GetWeights()[0], 0, stencils->GetNumStencils());
            benchmark::DoNotOptimize(made.data());
        }
    }
    state.counters["faces"] = double(refiner->GetLevel(levels).GetNumFaces());
}

// Whether both sides make the same points of every cage at every level: each
// of ours matched to one of OpenSubdiv's within float rounding of the cage's
// size (the numbering of the two differs beyond the first level).
bool SameSurfaces()
{
    bool same = true;
    for (int64_t kind = 0; kind <= 4; kind++) {
        const Cage cage = MakeCage(kind);
        float size = 1.0f;
        for (const Point3& p : cage.points) size = std::max({size, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
        const float tolerance = 16.0f * FLT_EPSILON * size;
        for (int levels = 1; levels <= 3; levels++) {
            const std::unique_ptr<SimpleSolid> ours = OurSubdivision(cage, levels);
            const std::unique_ptr<Far::TopologyRefiner> refiner = OsdRefiner(cage, levels);
            std::vector<OsdVertex> vertices(refiner->GetNumVerticesTotal());
            OsdInterpolate(cage, *refiner, vertices);
            const int theirCount = refiner->GetLevel(levels).GetNumVertices();
            const OsdVertex* theirs = vertices.data() + (vertices.size() - size_t(theirCount));
            // Their points by cell of four times the tolerance; each of ours
            // looks in the cells around its own.
            const float cell = 4.0f * tolerance;
            auto key = [cell](float x, float y, float z) {
                return std::make_tuple(int64_t(std::floor(x / cell)), int64_t(std::floor(y / cell)),
                                       int64_t(std::floor(z / cell)));
            };
            std::map<std::tuple<int64_t, int64_t, int64_t>, std::vector<int>> cells;
            for (int i = 0; i < theirCount; i++) cells[key(theirs[i].x, theirs[i].y, theirs[i].z)].push_back(i);
            std::vector<char> used(size_t(theirCount), 0);
            int unmatched = ours->pointCount == theirCount ? 0 : 1;
            float worst = 0.0f;
            for (int n = 0; n < ours->pointCount && !unmatched; n++) {
                const Point3 p = ours->points[n];
                const auto [x, y, z] = key(p.x, p.y, p.z);
                int found = -1;
                for (int64_t dx = -1; dx <= 1 && found < 0; dx++)
                    for (int64_t dy = -1; dy <= 1 && found < 0; dy++)
                        for (int64_t dz = -1; dz <= 1 && found < 0; dz++) {
                            const auto it = cells.find({x + dx, y + dy, z + dz});
                            if (it == cells.end()) continue;
                            for (int i : it->second) {
                                const float d = std::max({std::abs(theirs[i].x - p.x), std::abs(theirs[i].y - p.y),
                                                          std::abs(theirs[i].z - p.z)});
                                if (used[i] || d > tolerance) continue;
                                used[i] = 1;
                                found = i;
                                worst = std::max(worst, d);
                                break;
                            }
                        }
                if (found < 0) unmatched++;
            }
            std::printf("same surface, %s level %d: %d points, %s (largest difference %g, allowed %g)\n",
                        CageName(kind), levels, ours->pointCount, unmatched ? "DIFFERENT" : "matched", double(worst),
                        double(tolerance));
            if (unmatched) same = false;
        }
    }
    return same;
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
    // The same allocator settings for both: freed memory is kept for reuse
    // (the program's setting), and the C library takes every block from its
    // heap rather than mapping large ones afresh, so its freed memory is kept
    // too.
    plat::KeepFreedMemoryForReuse();
    mallopt(M_MMAP_MAX, 0);
    benchmark::Initialize(&argc, argv);
    // (An iteration count given on the command line, as
    // --benchmark_min_time=20x, replaces the cases' own times.)
    bool check = true, ownTimes = true;
    for (int i = 1; i < argc; i++) {
        if (std::string(argv[i]) == "--no_surface_check") check = false;
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_min_time=", 0) == 0 && arg.back() == 'x') ownTimes = false;
    }
    if (check && !SameSurfaces()) {
        std::fprintf(stderr, "bench_subdivision: the two sides make different surfaces\n");
        return 1;
    }
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"BM_OurFromFaces", BM_OurFromFaces},
        {"BM_OpenSubdivFromFaces", BM_OpenSubdivFromFaces},
        {"BM_OurPoints", BM_OurPoints},
        {"BM_OpenSubdivPoints", BM_OpenSubdivPoints}};
    for (int64_t kind = 0; kind <= 4; kind++) {
        for (int64_t level = 1; level <= 3; level++) {
            for (int64_t threads : {int64_t(1), int64_t(0)}) {
                for (const auto& [name, run] : runs) {
                    auto* registered =
                        benchmark::RegisterBenchmark(name, run)->Args({kind, level, threads})->Unit(benchmark::kMillisecond);
                    if (ownTimes) registered->MinWarmUpTime(0.5)->MinTime(2.0);
                }
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
