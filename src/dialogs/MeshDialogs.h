// The property dialogs of the editable meshes: "EditMesh" ("Mesh Editor")
// and "EditSubdivision" ("Subdivision Editor"). Each edits its component in
// place (name, location, orientation, layer, smoothing angle and, for the
// subdivision surface, its working and render levels) and puts the edited
// values back when the dialog is not confirmed.
#pragma once

#include "dialogs/DialogLauncher.h"

class MeshCom;
class SubDivisionCom;

// 1 OK, 2 Cancel, 0 refused, -1 failure. On OK the smoothing angle is clamped
// to 0..180 and reaches the mesh.
int RunMeshDialog(MeshCom* mesh);
// As RunMeshDialog; a level the component cannot take (working below 0,
// render below 1) keeps its old value.
int RunSubdivisionDialog(SubDivisionCom* surface);
