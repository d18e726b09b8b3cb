// What the material, texture and object bindings share: the project's record
// of a texture, adding a texture by name, and the user-attribute functions
// that materials and objects both offer.
#pragma once

#include "script/ScriptValue.h"

#include <cstdint>

class AttributeTree;
class Project;
class ProjectTexture;
class TextureObject;

// The project's list entry of the texture; null when the project does not
// list it (or either is null).
ProjectTexture* ScriptFindProjectTexture(Project* project, const TextureObject* texture);

// A new texture of that name without an image (a cube map when asked),
// added to the project; null without a project, for an empty name or when
// the name is taken.
TextureObject* ScriptAddProjectTexture(Project* project, const char* name, bool cubeMap);

// The attribute functions of materials and objects on a tree (null: the
// failure results). GetNumAttributes gives the count; GetAttribute the one at
// a position (null outside the list); LookupAttribute the one of a name;
// NewAttribute a new attribute of a free name, or null.
enum ScriptAttributeFunction : int32_t {
    ATTRIBUTES_COUNT = 0,
    ATTRIBUTES_GET = 1,
    ATTRIBUTES_LOOKUP = 2,
    ATTRIBUTES_NEW = 3,
};
void ScriptAttributeCall(AttributeTree* tree, const ScriptValue* arguments, int32_t argumentCount,
                         ScriptValue* value, int32_t function);
