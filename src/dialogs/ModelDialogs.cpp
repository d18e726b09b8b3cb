/*
 * Connects the model's dialog interfaces to the real dialogs. Two adapter classes forward each
 * request to a run function and reduce its result to a bool, true for DIALOG_OK alone.
 * InstallModelDialogs registers one instance of each through theComponentDialogs and
 * theDocumentRenaming, then calls InstallRendererDialogs; the model's requests can reach these
 * adapters only once it has run.
 */
#include "dialogs/ProgramSettingsDialogs.h"
#include "dialogs/ModelDialogs.h"

#include "dialogs/DialogLauncher.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/EditUVDialog.h"
#include "dialogs/GroupComDialog.h"
#include "dialogs/ImageDialog.h"
#include "dialogs/MeshDialogs.h"
#include "dialogs/ModifierComDialog.h"
#include "dialogs/NamedComDialog.h"
#include "dialogs/PathComDialog.h"
#include "dialogs/PlugInShapeDialog.h"
#include "dialogs/PrimitiveDialogs.h"
#include "dialogs/TextComDialog.h"
#include "model/ComponentDialogs.h"
#include "model/DocumentRenaming.h"
#include "model/EditableScreen.h"

#include <optional>

namespace {

// Only OK confirms; Cancel, a refused dialog (ten open) and a template that
// cannot be shown all leave the component as it was.
bool Confirmed(int result) { return result == DIALOG_OK; }

// Holds no data, so one instance serves all calls. Cancel, refusal and failure all come back as
// false, and a caller cannot tell them apart.
class RealComponentDialogs : public ComponentDialogs {
public:
    bool EditSphere(SphereCom* sphere) override { return Confirmed(RunSphereDialog(sphere)); }
    bool EditCube(CubeCom* cube) override { return Confirmed(RunCubeDialog(cube)); }
    bool EditCylinder(CylinderCom* cylinder) override { return Confirmed(RunCylinderDialog(cylinder)); }
    bool EditMesh(MeshCom* mesh) override { return Confirmed(RunMeshDialog(mesh)); }
    bool EditSubdivision(SubDivisionCom* surface) override { return Confirmed(RunSubDivisionDialog(surface)); }
    bool EditGroup(GroupCom* group) override { return Confirmed(RunGroupComDialog(group)); }
    bool EditImage(ImageCom* image) override { return Confirmed(RunImageDialog(image)); }
    bool EditModifier(ModifierCom* modifier) override { return Confirmed(RunModifierComDialog(modifier)); }
    bool EditPlugInShape(ParametericPlugInCom* shape) override
    {
        return Confirmed(RunParametericPlugInDialog(shape));
    }
    bool EditPath(PathCom* path) override { return Confirmed(RunPathComDialog(path)); }
    bool EditText(Project* project, TextCom* text) override { return Confirmed(RunTextComDialog(project, text)); }
    bool EditNamedObject(NamedObjectCom* named) override { return Confirmed(RunNamedComDialog(named)); }
    bool EditTexGen(ViewProjection* view, ComRec* component, TexGen* generator) override
    {
        return Confirmed(RunEditUVDialog(view, component, generator));
    }
};

// Objects, figures and sequences have a properties dialog; other kinds are
// never renamed on import.
class RealDocumentRenaming : public DocumentRenaming {
public:
    bool AskNewName(int kind, EditableScreen* document, std::string* name,
                    std::optional<std::string>* folder) override
    {
        // The name and folder pointers go straight to the chosen dialog. Another kind answers
        // false without showing anything, just as a cancelled dialog would, and leaves both
        // untouched.
        switch (kind) {
        case SCREEN_OBJECT: return Confirmed(RunObjectDialog(document, name, folder));
        case SCREEN_FIGURE: return Confirmed(RunFigureDialog(document, name, folder));
        case SCREEN_SEQUENCE: return Confirmed(RunSequenceDialog(document, name, folder));
        default: return false;
        }
    }
};

} // namespace

void InstallModelDialogs()
{
    // Both adapters are handed over by address, so they are static and live until the program
    // ends; locals on the stack would be gone on return. A repeated call hands over the same two
    // objects.
    static RealComponentDialogs componentDialogs;
    static RealDocumentRenaming documentRenaming;
    theComponentDialogs.Install(&componentDialogs);
    theDocumentRenaming.Install(&documentRenaming);
    InstallRendererDialogs();
}
