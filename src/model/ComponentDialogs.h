// ComponentDialogs: how a component asks the user for its properties. The
// dialogs sit above the model, so the program installs the real ones at
// start-up and a component reaches them only through this interface.
//
// Every operation is virtual and its base body stands for a cancelled dialog:
// it answers false and leaves the component (and every out value) as it was,
// so a program without dialogs still runs every edit command safely.
#pragma once

#include "foundation/Installed.h"

class ComRec;
class CubeCom;
class CylinderCom;
class GroupCom;
class ImageCom;
class MeshCom;
class ModifierCom;
class NamedObjectCom;
class ParametericPlugInCom;
class PathCom;
class Project;
class SphereCom;
class SubDivisionCom;
class TextCom;
class ViewProjection;
struct TexGen;

// Each answers true when the user confirmed: the component then holds the
// values the dialog left in it. On false the dialog has put back what it
// showed at opening.
class ComponentDialogs {
public:
    virtual ~ComponentDialogs() = default;

    virtual bool EditSphere(SphereCom* sphere) { return (void)sphere, false; }
    virtual bool EditCube(CubeCom* cube) { return (void)cube, false; }
    virtual bool EditCylinder(CylinderCom* cylinder) { return (void)cylinder, false; }
    virtual bool EditMesh(MeshCom* mesh) { return (void)mesh, false; }
    virtual bool EditSubdivision(SubDivisionCom* surface) { return (void)surface, false; }
    virtual bool EditGroup(GroupCom* group) { return (void)group, false; }
    virtual bool EditImage(ImageCom* image) { return (void)image, false; }
    virtual bool EditModifier(ModifierCom* modifier) { return (void)modifier, false; }
    virtual bool EditPlugInShape(ParametericPlugInCom* shape) { return (void)shape, false; }
    virtual bool EditPath(PathCom* path) { return (void)path, false; }
    // project: whose default font the dialog may read and set; may be null.
    virtual bool EditText(Project* project, TextCom* text) { return (void)project, (void)text, false; }
    virtual bool EditNamedObject(NamedObjectCom* named) { return (void)named, false; }
    // The texture generator of a component: on true the generator holds the
    // edited one, otherwise it is untouched. view (may be null) is the view
    // the generator may be fitted to.
    virtual bool EditTexGen(ViewProjection* view, ComRec* component, TexGen* generator)
    {
        return (void)view, (void)component, (void)generator, false;
    }
};

// The installed dialogs: the cancelling base until the program installs its
// own (Install(null) puts the base back; the caller keeps the object alive
// while it is installed).
extern Installed<ComponentDialogs> theComponentDialogs;
