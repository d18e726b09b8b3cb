// The part of an object that holds its components and its own materials:
// every component (top-level ones and group members) in a name tree that owns
// them, the top-level ones in draw order on the tree's first-item chain, and
// the chain of the object's materials.
#pragma once

#include "foundation/NamedItem.h"

class Material;

struct ComponentContainer {
    NameTree components;
    Material* materials = nullptr;  // owned chain
};
