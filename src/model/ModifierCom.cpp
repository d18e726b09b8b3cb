#include "model/ModifierCom.h"

#include "mesh/SimpleSolid.h"
#include "model/Object.h"

ModifierCom::ModifierCom() { kind = SHAPE_MODIFIER; }

ModifierCom::~ModifierCom() { deformedMesh.reset(); }

const char* ModifierCom::GetClassName() { return "ModifierCom"; }
const char* ModifierCom::GetKindName() { return "modifier"; }

ModifierCom* ModifierCom::Clone()
{
    auto* copy = new ModifierCom;
    CopyCommon(copy);
    if (boundComponent) copy->boundComponent = boundComponent->Clone();
    return copy;
}

bool ModifierCom::Bind(Object* object, ComRec* component)
{
    if (component && component == boundComponent) return true;
    Unbind();
    if (!component) return true;
    if (object) {
        for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) {
            if (c == this || c->kind != SHAPE_MODIFIER) continue;
            auto* other = static_cast<ModifierCom*>(c);
            if (other->boundComponent == component) other->Unbind();
        }
        component->RemoveFromList(&object->container.components.first);
    }
    boundComponent = component;
    return true;
}

ComRec* ModifierCom::Unbind()
{
    ComRec* was = boundComponent;
    boundComponent = nullptr;
    deformedMesh.reset();
    rebuild = 1;
    return was;
}
