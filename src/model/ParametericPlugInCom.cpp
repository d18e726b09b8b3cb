#include "model/ParametericPlugInCom.h"

#include "model/ComponentDialogs.h"
#include "model/PlugInShapes.h"
#include "model/UndoEditPlugIn.h"
#include "model/UndoEditPrimitives.h"

#include "foundation/Messages.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>

ParametericPlugInCom::ParametericPlugInCom(const char* name) : plugInName(name ? name : "") { kind = SHAPE_PLUGIN; }

ParametericPlugInCom::~ParametericPlugInCom()
{
    // The parameters go from the last to the first.
    while (!parameters.empty()) parameters.pop_back();
}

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
    rebuild = 0;
    thePlugInShapeBuilder->BuildPlugInShape(this);
}

Parameter* ParametericPlugInCom::FindParameter(const char* parameterName) const
{
    if (!parameterName) return nullptr;
    for (const auto& p : parameters)
        if (p->name == parameterName) return p.get();
    return nullptr;
}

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

void ParametericPlugInCom::SetSmoothAngle(float degrees)
{
    smoothAngle = std::isnan(degrees) ? 0.0f : std::clamp(degrees, 0.0f, 180.0f);
    if (mesh) mesh->smoothingAngle = smoothAngle;
    rebuild = 1;
}

void ParametericPlugInCom::SetWorkingLevel(int32_t level)
{
    level = std::clamp(level, 0, kMaxLevel);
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
    auto record = undo ? std::make_unique<UndoEditParametericPlugIn>(this) : nullptr;
    if (!theComponentDialogs->EditPlugInShape(this)) return 0;
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}
