// The plug-in shapes' builder: a shape's mesh made by running the mesh
// plug-in script it names on the shape's own parameter values.
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/ParametericPlugInCom.h"
#include "model/PlugInShapes.h"
#include "script/ScriptObject.h"
#include "script/ScriptRegistry.h"

#include <memory>

namespace {

// The shape's parameter values given to the script's parameters of the same
// name and kind.
void CopyParameters(const ParametericPlugInCom& shape, ScriptObject& script)
{
    for (const auto& own : shape.parameters) {
        Parameter* target = script.FindParameter(own->name.c_str());
        if (!target || target->kind != own->kind) continue;
        if (auto* to = dynamic_cast<IntParameter*>(target)) to->SetValue(static_cast<IntParameter&>(*own).value);
        else if (auto* f = dynamic_cast<FloatParameter*>(target)) f->SetValue(static_cast<FloatParameter&>(*own).value);
    }
}

class ScriptPlugInShapeBuilder : public PlugInShapeBuilder {
public:
    bool HasScript(const char* plugInName) override { return FindMeshPlugInScript(plugInName) != nullptr; }

    PlugInRun RunScript(ParametericPlugInCom* shape, std::unique_ptr<MeshCom> start) override
    {
        PlugInRun run;
        ScriptObject* script = shape ? FindMeshPlugInScript(shape->plugInName.c_str()) : nullptr;
        if (!script || !start) return run;
        run.found = true;
        run.animated = script->animated;
        script->ResetParameters();
        CopyParameters(*shape, *script);
        script->initialShape = start.get();
        script->initialShapeIsNew = shape->newShape != 0;
        // An animated shape is built for the frame it was last asked for
        // (UpdateForFrame), whichever frame its document shows.
        const int32_t documentFrame = script->evaluationFrame;
        if (script->animated) script->evaluationFrame = shape->frame;
        script->Run();
        script->evaluationFrame = documentFrame;
        script->initialShape = nullptr;
        script->initialShapeIsNew = false;
        // Only the shape the script was given counts as its result: any other
        // component it might return belongs to an object.
        const ScriptValue* result = script->GetResult();
        const bool returned = result && result->type == ST_SHAPE && result->Pointer() == start.get();
        // The result holds the component no longer: an error value.
        script->SetResult(std::make_unique<ScriptValue>());
        if (returned && start->mesh) run.mesh = std::move(start->mesh);
        return run;
    }
};

ScriptPlugInShapeBuilder theScriptPlugInShapeBuilder;

} // namespace

void InstallPlugInShapeBuilder() { thePlugInShapeBuilder.Install(&theScriptPlugInShapeBuilder); }
