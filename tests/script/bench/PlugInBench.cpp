// Plug-in scripts at work: a mesh plug-in building a grid of 200 x 200 quads
// (40,401 points, 40,000 faces) for a plug-in shape, rebuilt as the plug-in
// tool's drag changes its "size" (the step's own work without drawing: the
// parameter set, the bounds and the rebuild by the script); and an export
// plug-in writing 10^5 lines of three floats to its file.
#include "mesh/SimpleSolid.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ParametericPlugInCom.h"
#include "script/ScriptObject.h"
#include "script/ScriptRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A project whose object is being edited, as in the object editor.
struct EditedObject {
    EditedObject()
    {
        object = project.NewObject();
        project.editedScreen = object;
        project.currentObject = object;
        CurrentProject = &project;
    }
    // Runs before the members are destroyed, so the global pointer is already null while project
    // goes away.
    ~EditedObject() { CurrentProject = nullptr; }
    Project project;
    Object* object = nullptr;
};

// The <= loops make $n + 1 points a side, so point ($i, $j) has index $i * ($n + 1) + $j. With 200
// cells the second row starts at 201, and the first face joins points 0, 201, 202 and 1. At size
// 10 the points lie 10 / 200 = 0.05 apart.
constexpr const char* kGrid = R"(#plugin ("object", "mesh", "Grid");
#parameter ("cells", int, 200, 1, 400);
#parameter ("size", float, 10, 1, 1000, scale);
#return ($g);
shape $g;
int $n, $i, $j, $row;
float $s, $d;
$n = parameter ("cells");
$s = parameter ("size");
$d = $s / $n;
$g.Open ();
for ($i = 0; $i <= $n; $i++)
  for ($j = 0; $j <= $n; $j++)
    $g.AddPoint (($i * $d, $j * $d, 0));
for ($i = 0; $i < $n; $i++) {
  $row = $i * ($n + 1);
  for ($j = 0; $j < $n; $j++) {
    $g.OpenFace (0, 0);
    $g.VertexN ($row + $j);
    $g.VertexN ($row + $n + 1 + $j);
    $g.VertexN ($row + $n + 2 + $j);
    $g.VertexN ($row + $j + 1);
    $g.CloseFace ();
  }
}
$g.Close ();
)";

// Round $i prints $i * 0.5, $i * 0.25 and 1.0, so round 4 prints 2, 1 and 1. $done becomes 1 after
// the last line is printed.
constexpr const char* kPoints = R"(#plugin ("object", "export", "Lines", ".txt");
#file ($out, "text");
#return ($done);
file $out;
int $done, $i;
for ($i = 0; $i < 100000; $i++)
  $out.print ("%f %f %f\n", $i * 0.5, $i * 0.25, 1.0);
$done = 1;
)";

void BM_PlugInGridRebuildAsTheDragSizesIt(benchmark::State& state)
{
    // Declared before the shape and therefore destroyed after it: CurrentProject stays set for the
    // shape's whole life.
    EditedObject edited;
    InstallPlugInShapeBuilder();
    auto* script = new ScriptObject;
    if (!script->CompileString(kGrid) || !RegisterScript(script, "Grid", SCRIPT_PARAMETRIC_MESH)) {
        state.SkipWithError("the grid plug-in did not compile");
        return;
    }
    // "Grid" is the name the script was registered under. The parameters added below repeat by
    // hand the names, ranges and defaults of the script's #parameter lines, so a change to one
    // belongs in the other.
    ParametericPlugInCom shape("Grid");
    shape.SetName("grid");
    IntParameter cells("cells");
    cells.minimum = 1;
    cells.maximum = 400;
    cells.value = 200;
    shape.AddParameter(cells);
    FloatParameter size("size");
    size.minimum = 1;
    size.maximum = 1000;
    size.value = size.initialValue = 10;
    size.flags |= PARAMETER_SCALE;
    shape.AddParameter(size);
    // The loop writes to the parameter found in the shape, not to the local size. The cast relies
    // on "size" having been added as a FloatParameter.
    auto* sized = static_cast<FloatParameter*>(shape.FindParameter("size"));
    int step = 0;
    for (auto _ : state) {
        // Runs from 10 to 59 and starts over, within the range of 1 to 1000; step 50 gives 10
        // again. Each round thus differs in size from the one before.
        sized->value = 10.0f + float(step++ % 50);
        // Writing value directly marks nothing as changed, so the flag is set by hand before the
        // rebuild.
        shape.rebuild = 1;
        shape.UpdateBounds();
        benchmark::DoNotOptimize(shape.RebuildIfNeeded());
    }
    SimpleSolid* mesh = shape.mesh.get();
    // Looks at the mesh of the last rebuild, outside the timed loop. A missing mesh counts as a
    // failure too.
    if (!mesh || mesh->pointCount != 201 * 201 || mesh->faceCount != 200 * 200)
        state.SkipWithError("the grid is not 200 x 200 quads");
    else
        state.SetLabel(std::to_string(mesh->pointCount) + " points, " + std::to_string(mesh->faceCount) + " faces");
    // The function runs anew for each repetition and registers "Grid" again, so it leaves the
    // registry empty.
    ClearScriptRegistry(theMeshPlugInScripts);
}
BENCHMARK(BM_PlugInGridRebuildAsTheDragSizesIt)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ExportPlugInWritesTenToTheFiveLines(benchmark::State& state)
{
    EditedObject edited;
    auto* script = new ScriptObject;
    if (!script->CompileString(kPoints) || !RegisterScript(script, "Lines", SCRIPT_OBJECT_EXPORT)) {
        state.SkipWithError("the export plug-in did not compile");
        return;
    }
    // The process id keeps two benchmark programs running at once from writing to the same file.
    const std::string path = std::filesystem::temp_directory_path() / ("kestrix-bench-" + std::to_string(getpid()) + ".txt");
    for (auto _ : state)
        if (!RunExportPlugIn(path.c_str(), script)) state.SkipWithError("the export failed");
    // With an error code these calls do not throw; the size of a file that is missing comes back
    // as the largest uintmax_t. The size has to be read before the file is removed.
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    state.SetLabel(std::to_string(bytes) + " bytes written");
    std::filesystem::remove(path, error);
    ClearScriptRegistry(theExportPlugInScripts);
}
BENCHMARK(BM_ExportPlugInWritesTenToTheFiveLines)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace
