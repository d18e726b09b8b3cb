// Components whose mesh is generated from a handful of parameters: the sphere,
// the box and the cylinder (and the script-built plug-in shape). A parameter
// change sets the rebuild flag; Build then replaces the whole mesh, so hand
// edits and selections of the built mesh never survive a rebuild.
//
// Their edits share one protocol: scaling acts only on a selected, editable
// component and snaps the scaled sizes to the grid; the property dialog edits
// the component live and is recorded only when confirmed. With an undo list
// the kind's record is built from the state before the change, takes the
// state after it and is appended unless nothing changed.
#pragma once

#include "model/ComRec.h"

class ParametericCom : public ThreeDCom {
public:
    ParametericCom();
    ~ParametericCom() override;

    bool IsParametric() override;
};
