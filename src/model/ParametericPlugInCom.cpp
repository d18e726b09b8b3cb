/*
 * Keeps a shape's mesh in step with a script and the shape's own parameter copies. Edits change
 * parameters or settings and raise the rebuild flag; the next RebuildIfNeeded then calls Build,
 * which runs the script and stores its mesh and, when asked, a subdivided one beside it. A new
 * animation frame calls Build directly. Undoable edits make their record before the change,
 * capture the state after it and append it only if something differs.
 */
#include "model/ParametericPlugInCom.h"

#include "model/ComponentDialogs.h"
#include "model/PlugInShapes.h"
#include "model/UndoEditPlugIn.h"
#include "model/UndoEditPrimitives.h"

#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "mesh/MarkerMeshes.h"
#include "mesh/SimpleSolid.h"
#include "model/EditingSettings.h"
#include "model/MeshCom.h"
#include "model/SubDivisionCom.h"

#include <algorithm>

ParametericPlugInCom::ParametericPlugInCom(const char* name) : plugInName(name ? name : "") { kind = SHAPE_PLUGIN; }

// A vector does not promise the order in which it destroys its elements, so the loop settles it.
ParametericPlugInCom::~ParametericPlugInCom()
{
    // The parameters go from the last to the first.
    while (!parameters.empty()) parameters.pop_back();
}

// Parameters are cloned one by one, so the copy can be edited without touching this shape. The
// raised flag makes the copy run the script for itself when its mesh is next asked for.
ParametericPlugInCom* ParametericPlugInCom::Clone()
{
    auto* copy = new ParametericPlugInCom(plugInName.c_str());
    CopyCommon(copy);
    copy->smoothAngle = smoothAngle;
    copy->subdivide = subdivide;
    copy->workingLevel = workingLevel;
    copy->renderLevel = renderLevel;
    for (const auto& p : parameters) copy->AddParameter(*p);
    copy->rebuild = 1;
    return copy;
}

Installed<PlugInShapeBuilder> thePlugInShapeBuilder;

void ParametericPlugInCom::Build()
{
    changeCounter++;
    // Cleared before the script runs, so a failed build is not repeated at each RebuildIfNeeded;
    // the next change raises it again.
    rebuild = 0;
    PlugInShapeBuilder* builder = thePlugInShapeBuilder.Get();
    PlugInRun run;
    if (builder->HasScript(plugInName.c_str())) {
        // The script builds into a mesh component of its own that starts with
        // this shape's material in slot 0.
        auto solid = std::make_unique<SimpleSolid>();
        if (!materialName.empty()) solid->SetMaterialNameN(0, materialName.c_str());
        if (material) solid->SetMaterialN(0, material);
        auto start = std::make_unique<MeshCom>();
        // release gives up the unique_ptr's hold as the raw pointer is passed on, so the solid is
        // not freed at the end of this block.
        start->SetMesh(solid.release());
        start->Build();
        run = builder->RunScript(this, std::move(start));
    }
    if (!run.found) {
        // A missing script keeps whatever mesh the shape had.
        if (!errorReported) {
            // Both failure messages share this flag, so a shape whose script is missing and later
            // returns no mesh reports only the first trouble.
            errorReported = 1;
            ShowMessage4("Unable to locate script for Parameteric Plug-in:", plugInName.c_str(), "used to build:",
                         GetName());
        }
        // The cube stands in only for a shape that has no mesh yet. A mesh is needed in any case,
        // since RebuildIfNeeded would otherwise build again on each call.
        if (!mesh) mesh = MakeCubeMarkerMesh();
        return;
    }
    animated = run.animated ? 1 : 0;
    // Reached only when the script was found, so parameters stay fresh until a run has really
    // taken place. A run that returns no mesh clears the bit too.
    for (const auto& p : parameters)
        if (p->kind == PARAMETER_INT || p->kind == PARAMETER_FLOAT) p->flags &= ~PARAMETER_FRESH;
    if (run.mesh) {
        mesh = std::move(run.mesh);
        mesh->ShrinkToFit();
    } else {
        if (!errorReported) {
            errorReported = 1;
            ShowMessage4("Parameteric Plug-in:", plugInName.c_str(), "failed to return a mesh used to build:",
                         GetName());
        }
        // Unlike a missing script, a failed run replaces the earlier mesh. The cube then passes
        // through the steps below like a script's mesh and is subdivided if that is on.
        mesh = MakeCubeMarkerMesh();
        if (OS() && OS()->utils) OS()->utils->SendCommandTo(nullptr, CMD_TOOL_SELECT, 0);
    }
    TakeMeshMaterial();
    newShape = 0;
    // Dropped before the early returns below: RebuildIfNeeded prefers the subdivided mesh, so a
    // leftover one would hide the mesh just built.
    subdivided.reset();
    // The level is picked at build time from the rendering flag as it stands now.
    int32_t level = theRenderingFlag ? renderLevel : workingLevel;
    if (!subdivide || level <= 0 || !mesh) return;
    // A script can return a mesh large enough that the steps asked would not
    // fit in memory: as many as fit.
    level = mesh->StepsWithinFaceBudget(level);
    if (level <= 0) return;
    // The first step starts from the plain mesh, which is kept, and the loop does the rest: level
    // 3 means one step here and two in the loop.
    std::unique_ptr<SimpleSolid> s = mesh->Subdivide(0.0f);
    for (int32_t step = 1; step < level && s; step++) s = s->Subdivide(0.0f);
    // A failed step leaves subdivided empty, and RebuildIfNeeded falls back to the plain mesh.
    if (!s) return;
    // Set ahead of ComputeNormals so that the normals are worked out with this angle on the solid.
    s->smoothingAngle = std::clamp(smoothAngle, 0.0f, 180.0f);
    s->ComputeNormals(false);
    s->ShrinkToFit();
    subdivided = std::move(s);
}

SimpleSolid* ParametericPlugInCom::RebuildIfNeeded()
{
    if (rebuild || !mesh) Build();
    // The component keeps ownership, and a later Build replaces the mesh, so callers should ask
    // again and not hold the pointer.
    return subdivided ? subdivided.get() : mesh.get();
}

namespace {

// Snapping comes first and the range has the last word, so the result can lie off the grid: a
// value snapped to 10.5 with a maximum of 10 gives 10.
float SnapAndClamp(const FloatParameter& p, float v)
{
    v = SnapScaledValue(v);
    if (v < p.minimum) return p.minimum;
    if (v > p.maximum) return p.maximum;
    return v;
}

} // namespace

int ParametericPlugInCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    // Made before the pivot transform and the parameter changes, because it has to hold the state
    // from before them.
    auto record = undo ? std::make_unique<UndoEditParametericPlugIn>(this) : nullptr;
    TransformAboutPivot(matrix);
    // Only the first diagonal entry is read, so the matrix is taken as a uniform scale. With 1.5 a
    // value of 2 becomes 3 before snapping. Integer parameters fail the cast and keep their
    // values.
    const float s = matrix.At(0, 0);
    for (const auto& p : parameters)
        if (auto* f = dynamic_cast<FloatParameter*>(p.get()); f && (f->flags & PARAMETER_SCALE))
            f->value = SnapAndClamp(*f, f->value * s);
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    rebuild = 1;
    return 1;
}

int ParametericPlugInCom::TransformShape(const Float4x4& matrix, float, float, int, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    auto record = undo ? std::make_unique<UndoEditParametericPlugIn>(this) : nullptr;
    const float factors[3] = {matrix.At(0, 0), matrix.At(1, 1), matrix.At(2, 2)};
    const int32_t bits[3] = {PARAMETER_SCALE_X, PARAMETER_SCALE_Y, PARAMETER_SCALE_Z};
    for (const auto& p : parameters) {
        auto* f = dynamic_cast<FloatParameter*>(p.get());
        if (!f) continue;
        // A parameter with several axis bits takes each factor in turn and is snapped and clamped
        // after each one. With X and Y set and factors 1.5 and 2, a value of 2 goes to 3 and then
        // 6 if neither the grid nor the range interferes.
        for (int axis = 0; axis < 3; axis++)
            if (f->flags & bits[axis]) f->value = SnapAndClamp(*f, f->value * factors[axis]);
    }
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    rebuild = 1;
    return 1;
}

int ParametericPlugInCom::IsAnimated(void*, void*) { return animated; }

int ParametericPlugInCom::UpdateForFrame(void* a, void*)
{
    // A null pointer counts as frame 0. As frame also starts at 0, asking for frame 0 first does
    // not rebuild.
    const int32_t wanted = a ? *static_cast<int32_t*>(a) : 0;
    if (!animated || wanted == frame || !thePlugInShapeBuilder->HasScript(plugInName.c_str())) return 0;
    // Stored before Build, which passes this shape to the script run, so the run can read the new
    // frame.
    frame = wanted;
    Build();
    return 1;
}

Parameter* ParametericPlugInCom::FindParameter(const char* parameterName) const
{
    if (!parameterName) return nullptr;
    for (const auto& p : parameters)
        if (p->name == parameterName) return p.get();
    return nullptr;
}

// Refusing duplicates keeps names unique, which FindParameter relies on since it stops at the
// first match.
bool ParametericPlugInCom::AddParameter(const Parameter& parameter)
{
    if (FindParameter(parameter.name.c_str())) {
        ShowMessage2("Attempt to add a parameter that already exists", parameter.name.c_str());
        return false;
    }
    parameters.push_back(parameter.Clone());
    return true;
}

Parameter* ParametericPlugInCom::GetParameter(int32_t index) const
{
    if (index < 0 || index >= GetParameterCount()) return nullptr;
    return parameters[static_cast<size_t>(index)].get();
}

// The rebuild flag is raised even when the angle is unchanged, unlike in the level setters below.
// The NaN test is needed because clamp would pass a NaN on.
void ParametericPlugInCom::SetSmoothAngle(float degrees)
{
    smoothAngle = std::isnan(degrees) ? 0.0f : std::clamp(degrees, 0.0f, 180.0f);
    if (mesh) mesh->smoothingAngle = smoothAngle;
    rebuild = 1;
}

void ParametericPlugInCom::SetWorkingLevel(int32_t level)
{
    level = std::clamp(level, 0, kMaxLevel);
    // Compared after clamping, so asking for 9 when the level is already 4 costs no rebuild.
    if (level == workingLevel) return;
    workingLevel = level;
    rebuild = 1;
}

void ParametericPlugInCom::SetRenderLevel(int32_t level)
{
    level = std::clamp(level, 0, kMaxLevel);
    if (level == renderLevel) return;
    renderLevel = level;
    rebuild = 1;
}

int ParametericPlugInCom::EditProperties(UndoList* undo)
{
    // Taken before the dialog opens, since the dialog edits the component itself. On cancel the
    // record is discarded without reaching the undo list.
    auto record = undo ? std::make_unique<UndoEditParametericPlugIn>(this) : nullptr;
    if (!theComponentDialogs->EditPlugInShape(this)) return 0;
    rebuild = 1;
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}
