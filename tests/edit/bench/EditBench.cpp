// Component edits on large meshes, each beside a plain copy of the same
// arrays as the floor: a one-point move's commit and its Undo on 10^6 faces,
// and a 10^4-face extrude's commit and Undo on 10^6 faces. A commit or Undo
// is timed with the rebuild the next frame asks of the component, not with
// the drawing.
#include "edit/object/PointEditHelpers.h"
#include "mesh/DragOperation.h"
#include "mesh/MeshArrays.h"
#include "mesh/MeshEditMap.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/UndoList.h"

#include "GridMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

namespace {

// A grid of side x side quads, normals made.
std::unique_ptr<SimpleSolid> BuildGrid(int side)
{
    auto mesh = BuildGridMesh(side);
    mesh->ComputeNormals();
    return mesh;
}

struct Scene {
    std::unique_ptr<Object> object;
    MeshCom* component = nullptr;
    UndoList undo;
};

std::unique_ptr<Scene> BuildScene(int side)
{
    auto scene = std::make_unique<Scene>();
    scene->object = std::make_unique<Object>("bench");
    scene->component = new MeshCom();
    scene->component->mesh = BuildGrid(side);
    scene->object->AddComponent(scene->component);
    scene->component->Select();
    scene->component->Build();
    return scene;
}

// The floor: one copy of the arrays a whole-mesh record copies.
void CopyArrays(const SimpleSolid& mesh, std::vector<char>& out)
{
    size_t bytes = size_t(mesh.pointCount) * (sizeof(Point3) + 1) + size_t(mesh.edgeCount) * sizeof(SSEdge) +
                   size_t(mesh.faceCount) * sizeof(SSFace) + size_t(mesh.indexCount) * 4 +
                   size_t(mesh.normalCount) * sizeof(Point3);
    out.resize(bytes);
    char* at = out.data();
    auto put = [&](const void* from, size_t n) {
        std::memcpy(at, from, n);
        at += n;
    };
    put(mesh.points.get(), size_t(mesh.pointCount) * sizeof(Point3));
    put(mesh.pointFlags.get(), size_t(mesh.pointCount));
    put(mesh.edges.get(), size_t(mesh.edgeCount) * sizeof(SSEdge));
    put(mesh.faces.get(), size_t(mesh.faceCount) * sizeof(SSFace));
    put(mesh.indexPool.get(), size_t(mesh.indexCount) * 4);
    put(mesh.normals.get(), size_t(mesh.normalCount) * sizeof(Point3));
}

void BM_PlainCopyOfMeshArrays(benchmark::State& state)
{
    auto mesh = BuildGrid(int(state.range(0)));
    std::vector<char> copy;
    CopyArrays(*mesh, copy); // the pages are written once before timing
    for (auto _ : state) {
        CopyArrays(*mesh, copy);
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["faces"] = mesh->faceCount;
    state.counters["MB"] = double(copy.size()) / 1048576.0;
}

// Drags one point of the middle of the grid and ends the drag the way the
// move tool does: put back, then committed in one undo step. Only the end
// (the commit and the rebuild it leaves for the next frame) is timed.
void MovePoint(Scene& scene, int point, float by, benchmark::State* timed = nullptr)
{
    SimpleSolid& mesh = *scene.component->mesh;
    mesh.DeselectAllPoints();
    mesh.SelectPoint(point);
    PointEditSelection selection(scene.object.get());
    Float4x4 m;
    m.m[14] = by;
    selection.TransformGroup(m, 0);
    if (timed) timed->ResumeTiming();
    selection.RestoreSaved();
    scene.undo.Begin("move points");
    selection.CommitWithUndo(&scene.undo);
    scene.undo.End();
    scene.component->RebuildIfNeeded();
    if (timed) timed->PauseTiming();
}

void BM_OnePointMoveCommit(benchmark::State& state)
{
    const int side = int(state.range(0));
    auto scene = BuildScene(side);
    const int point = (side / 2) * (side + 1) + side / 2;
    float by = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        by += 0.25f;
        MovePoint(*scene, point, by, &state);
        state.ResumeTiming();
    }
    state.counters["faces"] = scene->component->mesh->faceCount;
}

// Times the Undo of the scene's last step with the rebuild it leaves; the
// Redo that sets up the next round is not timed.
void TimeUndo(benchmark::State& state, Scene& scene)
{
    for (auto _ : state) {
        scene.undo.Undo(nullptr);
        scene.component->RebuildIfNeeded();
        state.PauseTiming();
        scene.undo.Redo(nullptr);
        scene.component->RebuildIfNeeded();
        state.ResumeTiming();
    }
}

void BM_OnePointMoveUndo(benchmark::State& state)
{
    const int side = int(state.range(0));
    auto scene = BuildScene(side);
    const int point = (side / 2) * (side + 1) + side / 2;
    MovePoint(*scene, point, 0.5f);
    scene->component->RebuildIfNeeded();
    TimeUndo(state, *scene);
    state.counters["faces"] = scene->component->mesh->faceCount;
}

// Selects a block of faces x faces in the grid's corner.
void SelectBlock(SimpleSolid& mesh, int side, int block)
{
    mesh.DeselectAllFaces();
    for (int j = 0; j < block; j++)
        for (int i = 0; i < block; i++) mesh.SelectFace(j * side + i);
}

// One extrude: started, pulled out, committed in an undo step.
void Extrude(Scene& scene)
{
    MeshDrag drag([](SimpleSolid& mesh, MeshEditMap& record) { return mesh.ExtrudeFaces(record); });
    drag.Start({scene.component});
    drag.Step(2.0f);
    scene.undo.Begin("extrude");
    scene.component->dragUndoList = &scene.undo;
    drag.Commit(true);
    scene.component->dragUndoList = nullptr;
    scene.undo.End();
}

void BM_ExtrudeCommit(benchmark::State& state)
{
    const int side = int(state.range(0)), block = int(state.range(1));
    auto scene = BuildScene(side);
    for (auto _ : state) {
        state.PauseTiming();
        SelectBlock(*scene->component->mesh, side, block);
        MeshDrag drag([](SimpleSolid& mesh, MeshEditMap& record) { return mesh.ExtrudeFaces(record); });
        drag.Start({scene->component});
        scene->component->RebuildIfNeeded();
        drag.Step(2.0f);
        scene->component->RebuildIfNeeded();
        scene->undo.Begin("extrude");
        scene->component->dragUndoList = &scene->undo;
        state.ResumeTiming();
        drag.Commit(true);
        scene->undo.End();
        scene->component->RebuildIfNeeded();
        state.PauseTiming();
        scene->component->dragUndoList = nullptr;
        scene->undo.Undo(nullptr);
        scene->component->RebuildIfNeeded();
        scene->undo.DiscardRedo();
        state.ResumeTiming();
    }
    state.counters["faces"] = scene->component->mesh->faceCount;
    state.counters["extruded"] = block * block;
}

void BM_ExtrudeUndo(benchmark::State& state)
{
    const int side = int(state.range(0)), block = int(state.range(1));
    auto scene = BuildScene(side);
    SelectBlock(*scene->component->mesh, side, block);
    Extrude(*scene);
    scene->component->RebuildIfNeeded();
    TimeUndo(state, *scene);
    state.counters["faces"] = scene->component->mesh->faceCount;
    state.counters["extruded"] = block * block;
}

// Resident bytes at their peak since the last reset (Linux: writing 5 to
// clear_refs resets the peak).
long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The bytes of the arrays CopyArrays copies.
double MeshMb(const SimpleSolid& mesh)
{
    const size_t bytes = size_t(mesh.pointCount) * (sizeof(Point3) + 1) + size_t(mesh.edgeCount) * sizeof(SSEdge) +
                         size_t(mesh.faceCount) * sizeof(SSFace) + size_t(mesh.indexCount) * 4 +
                         size_t(mesh.normalCount) * sizeof(Point3);
    return double(bytes) / 1048576.0;
}

// Every face extruded, committed with undo: the time, and the peak resident
// memory it added over what the mesh and its normals held before, in all and
// at each stage (the drag's start, its first step, the commit, the rebuild
// the next frame asks for), beside the size of the mesh before and after.
void BM_ExtrudeAllFaces(benchmark::State& state)
{
    const int side = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = BuildScene(side);
        SimpleSolid& mesh = *scene->component->mesh;
        for (int f = 0; f < mesh.faceCount; f++) mesh.SelectFace(f);
        const double meshMb = MeshMb(mesh);
        auto reset = [] { std::ofstream("/proc/self/clear_refs") << "5"; };
        reset();
        const long before = ResidentKb();
        double stagePeak[4] = {0, 0, 0, 0};
        auto stage = [&](int i) {
            stagePeak[i] = double(PeakResidentKb() - before) / 1024.0;
            reset();
        };
        state.ResumeTiming();
        MeshDrag drag([](SimpleSolid& m, MeshEditMap& record) { return m.ExtrudeFaces(record); });
        drag.Start({scene->component});
        stage(0);
        drag.Step(2.0f);
        scene->component->RebuildIfNeeded();
        stage(1);
        scene->undo.Begin("extrude");
        scene->component->dragUndoList = &scene->undo;
        drag.Commit(true);
        scene->component->dragUndoList = nullptr;
        scene->undo.End();
        stage(2);
        scene->component->RebuildIfNeeded();
        stage(3);
        state.PauseTiming();
        state.counters["mesh MB"] = meshMb;
        state.counters["result MB"] = MeshMb(*scene->component->mesh);
        state.counters["peak added MB"] = *std::max_element(stagePeak, stagePeak + 4);
        state.counters["start MB"] = stagePeak[0];
        state.counters["step MB"] = stagePeak[1];
        state.counters["commit MB"] = stagePeak[2];
        scene.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_PlainCopyOfMeshArrays)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePointMoveCommit)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePointMoveUndo)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtrudeCommit)->Args({1000, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtrudeUndo)->Args({1000, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtrudeAllFaces)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
