// What a plug-in shape needs of the script language, which sits above the
// model: building its mesh by running the mesh plug-in script it names. The
// script layer installs the real builder at start-up; the base finds no
// script and builds nothing.
#pragma once

#include "foundation/Installed.h"

class ParametericPlugInCom;

class PlugInShapeBuilder {
public:
    virtual ~PlugInShapeBuilder() = default;
    // Runs the plug-in's script on the shape's parameters and gives the shape
    // the mesh it built; false (the shape keeps no mesh) when the script is
    // not installed or its run failed.
    virtual bool BuildPlugInShape(ParametericPlugInCom* shape)
    {
        (void)shape;
        return false;
    }
};
extern Installed<PlugInShapeBuilder> thePlugInShapeBuilder;
