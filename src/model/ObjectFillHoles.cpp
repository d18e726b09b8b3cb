// Filling the holes of every editable mesh.
#include "model/Object.h"

#include "mesh/SimpleSolid.h"

int Object::FillHoles()
{
    return EditEditableMeshes(
        [](SimpleSolid* mesh, ComRec*) {
            // The fill only adds faces: a change shows in their number.
            const int facesBefore = mesh->faceCount;
            mesh->FillHoles();
            return mesh->faceCount != facesBefore;
        },
        "Filling holes");
}
