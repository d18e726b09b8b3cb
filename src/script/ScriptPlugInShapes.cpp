// The plug-in shapes' builder: a shape's mesh made by running the mesh
// plug-in script it names on the shape's own parameter values.
#include "foundation/Trace.h"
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
    bool BuildPlugInShape(ParametericPlugInCom* shape) override
    {
        if (!shape) return false;
        ScriptObject* script = FindMeshPlugInScript(shape->plugInName.c_str());
        if (!script) {
            // Said once per shape, on the console: a project read where the
            // plug-in is not installed would otherwise stop on a box per
            // shape. The shape stays without a mesh.
            if (!shape->errorReported) {
                shape->errorReported = 1;
                DebugPrint("Unable to locate script for Parameteric Plug-in: %s\nused to build: %s\n",
                           shape->plugInName.c_str(), shape->GetName());
            }
            shape->mesh = std::make_unique<SimpleSolid>();
            return false;
        }
        script->ResetParameters();
        CopyParameters(*shape, *script);
        // The script builds into a mesh component of this build, handed to it
        // in its return variable.
        auto built = std::make_unique<MeshCom>();
        built->mesh = std::make_unique<SimpleSolid>();
        script->initialShape = built.get();
        script->plugInIsNew = shape->newShape != 0;
        const bool ran = script->Run();
        script->initialShape = nullptr;
        script->plugInIsNew = false;
        const ScriptValue* result = script->GetResult();
        const bool returned = result && result->type == ST_SHAPE && result->Pointer() == built.get();
        // The result holds the component no longer: an error value.
        script->SetResult(std::make_unique<ScriptValue>());
        shape->newShape = 0;
        if (ran && returned && built->mesh) {
            shape->mesh = std::move(built->mesh);
            shape->mesh->smoothingAngle = shape->smoothAngle;
            return true;
        }
        shape->mesh = std::make_unique<SimpleSolid>();
        return false;
    }
};

ScriptPlugInShapeBuilder theScriptPlugInShapeBuilder;

} // namespace

void InstallPlugInShapeBuilder() { thePlugInShapeBuilder.Install(&theScriptPlugInShapeBuilder); }
