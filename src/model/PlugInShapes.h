// What a plug-in shape needs of the script language, which sits above the
// model: whether its mesh plug-in script is installed, and a run of that
// script on the shape's parameter values. The script layer installs the real
// builder at start-up; the base finds no script.
#pragma once

#include "foundation/Installed.h"
#include "mesh/SimpleSolid.h"

#include <memory>

class MeshCom;
class ParametericPlugInCom;

struct PlugInRun {
    bool found = false;     // the script was installed
    bool animated = false;  // the script declares itself animated
    // The mesh the script left in its return variable; null when it returned
    // no shape, another value, or a shape other than the one it was given.
    std::unique_ptr<SimpleSolid> mesh;
};

class PlugInShapeBuilder {
public:
    virtual ~PlugInShapeBuilder() = default;
    virtual bool HasScript(const char* plugInName)
    {
        (void)plugInName;
        return false;
    }
    // Hands the shape's parameter values (clamped to the script's ranges) and
    // its new-shape flag to the script and runs it on `start`, the empty mesh
    // component the script builds into.
    virtual PlugInRun RunScript(ParametericPlugInCom* shape, std::unique_ptr<MeshCom> start)
    {
        (void)shape;
        (void)start;
        return {};
    }
};
extern Installed<PlugInShapeBuilder> thePlugInShapeBuilder;
