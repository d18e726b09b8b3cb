// ModifierCom: a deformation cage placed in an object (kind 7). One other
// component of the object can be bound to it: the bound component leaves the
// object's component list and is shown, deformed, through the modifier.
// Only the binding lives here so far.
#pragma once

#include "model/ComRec.h"

#include <memory>

class ModifierCom : public ComRec {
public:
    ModifierCom();
    // Frees the deformed mesh; the bound component is not deleted (whoever
    // deletes a modifier takes its bound component first).
    ~ModifierCom() override;

    const char* GetClassName() override;
    const char* GetKindName() override;
    ModifierCom* Clone() override;

    // Lets the current bound component go (into no list), frees the deformed
    // mesh and flags a rebuild; with a component, every other modifier of the
    // object lets it go too, and it leaves the object's top-level list to
    // become this one's bound component. Nothing when it is bound already.
    bool Bind(Object* object, ComRec* component);
    // The component that was bound (or null); the caller puts it back.
    ComRec* Unbind();

    ComRec* boundComponent = nullptr;
    std::unique_ptr<SimpleSolid> deformedMesh;
};
