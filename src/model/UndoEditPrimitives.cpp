/*
 * Saves and restores the dimensions and division counts of spheres, cubes and cylinders. A
 * record's constructor copies the component's values into both halves of each pair, CaptureAfter
 * overwrites the after half once the edit is made, and Changed compares the halves so that
 * AppendIfChanged can drop an edit without effect. Undo and Redo run the base class first and then
 * Restore, whose flag selects the half to write into the component.
 */
#include "model/UndoEditPrimitives.h"

#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/SphereCom.h"

#include <algorithm>

bool CommonStateChanged(const UndoEditComRec& r)
{
    // CaptureAfter keeps the material names only when the name changed.
    return !(r.baseBefore == r.baseAfter) || !(r.pivotBefore == r.pivotAfter) || r.layerBefore != r.layerAfter ||
           r.materialNameAfter.has_value();
}

// ---- UndoEditSphere ----

UndoEditSphere::UndoEditSphere(SphereCom* sphere) : UndoEditComRec(sphere)
{
    // Both halves start equal, so until CaptureAfter runs Changed finds no difference in the
    // sphere's own values. The sphere must not be null.
    diameterBefore = diameterAfter = sphere->diameter;
    geodesicBefore = geodesicAfter = sphere->geodesic;
    longitudeDivisionsBefore = longitudeDivisionsAfter = sphere->longitudeDivisions;
    latitudeDivisionsBefore = latitudeDivisionsAfter = sphere->latitudeDivisions;
    geodesicLevelBefore = geodesicLevelAfter = sphere->geodesicLevel;
    // UndoList adds this number to its total when the record is added and subtracts it when a redo
    // tail is freed, so it must not change in between.
    size = 188;
}

void UndoEditSphere::CaptureAfter(ComRec* c)
{
    UndoEditComRec::CaptureAfter(c);
    // The kind check makes the downcast below valid. With null or another kind the after values
    // stay as they were.
    if (!c || c->kind != SHAPE_SPHERE) return;
    auto* sphere = static_cast<SphereCom*>(c);
    diameterAfter = sphere->diameter;
    geodesicAfter = sphere->geodesic;
    longitudeDivisionsAfter = sphere->longitudeDivisions;
    latitudeDivisionsAfter = sphere->latitudeDivisions;
    geodesicLevelAfter = sphere->geodesicLevel;
}

bool UndoEditSphere::Changed() const
{
    // The diameter is compared exactly, without a tolerance, so the smallest difference keeps the
    // record.
    return CommonStateChanged(*this) || diameterBefore != diameterAfter || geodesicBefore != geodesicAfter ||
           longitudeDivisionsBefore != longitudeDivisionsAfter || latitudeDivisionsBefore != latitudeDivisionsAfter ||
           geodesicLevelBefore != geodesicLevelAfter;
}

void UndoEditSphere::Restore(bool after)
{
    auto* sphere = static_cast<SphereCom*>(component);
    // The mode being restored, not the one the sphere has now, decides which counts are written.
    // Undoing an edit from geodesic 0 to 1 picks 0, so the longitude and latitude counts come back
    // and the geodesic level is left alone.
    const int32_t geodesic = after ? geodesicAfter : geodesicBefore;
    sphere->SetGeodesic(geodesic);
    sphere->diameter = after ? diameterAfter : diameterBefore;
    // The diameter is assigned directly and not through a setter, so the rebuild has to be
    // requested here.
    sphere->rebuild = 1;
    // Only the counts of the mode in use were edited; any value but 1 builds
    // the longitude/latitude mesh.
    if (geodesic == 1) {
        sphere->SetGeodesicLevel(after ? geodesicLevelAfter : geodesicLevelBefore);
    } else {
        sphere->SetLongitudeDivisions(after ? longitudeDivisionsAfter : longitudeDivisionsBefore);
        sphere->SetLatitudeDivisions(after ? latitudeDivisionsAfter : latitudeDivisionsBefore);
    }
}

int32_t UndoEditSphere::Undo(Project* project)
{
    // The common state goes back first, then the sphere's own values. The result is 1 in either
    // case, and UndoList does not look at it.
    UndoEditComRec::Undo(project);
    Restore(false);
    return 1;
}

int32_t UndoEditSphere::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    Restore(true);
    return 1;
}

// ---- UndoEditCube ----

UndoEditCube::UndoEditCube(CubeCom* cube) : UndoEditComRec(cube)
{
    for (int k = 0; k < 3; k++) {
        // Arrays cannot be assigned as a whole, so each of the three axes is copied into both
        // halves on its own.
        sizeBefore[k] = sizeAfter[k] = cube->size[k];
        divisionsBefore[k] = divisionsAfter[k] = cube->divisions[k];
    }
    size = 196;
}

void UndoEditCube::CaptureAfter(ComRec* c)
{
    UndoEditComRec::CaptureAfter(c);
    // As for the sphere, a component of another kind leaves the after arrays untouched.
    if (!c || c->kind != SHAPE_CUBE) return;
    auto* cube = static_cast<CubeCom*>(c);
    for (int k = 0; k < 3; k++) {
        sizeAfter[k] = cube->size[k];
        divisionsAfter[k] = cube->divisions[k];
    }
}

bool UndoEditCube::Changed() const
{
    // The axes are compared in order, so sizes 1, 2, 3 and 3, 2, 1 count as a change although the
    // volume is the same.
    return CommonStateChanged(*this) || !std::equal(sizeBefore, sizeBefore + 3, sizeAfter) ||
           !std::equal(divisionsBefore, divisionsBefore + 3, divisionsAfter);
}

void UndoEditCube::Restore(bool after)
{
    auto* cube = static_cast<CubeCom*>(component);
    // Both pointers are chosen by the same flag, so size and divisions come from the same side of
    // the edit. They point into the record and nothing is copied.
    const float* s = after ? sizeAfter : sizeBefore;
    const int32_t* d = after ? divisionsAfter : divisionsBefore;
    // Unlike the other two kinds, no rebuild flag is set here; the cube relies on its setters for
    // that.
    cube->SetSize(s[0], s[1], s[2]);
    cube->SetDivisions(d[0], d[1], d[2]);
}

int32_t UndoEditCube::Undo(Project* project)
{
    UndoEditComRec::Undo(project);
    Restore(false);
    return 1;
}

int32_t UndoEditCube::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    Restore(true);
    return 1;
}

// ---- UndoEditCylinder ----

UndoEditCylinder::UndoEditCylinder(CylinderCom* cylinder) : UndoEditComRec(cylinder)
{
    topDiameterBefore = topDiameterAfter = cylinder->topDiameter;
    diameterBefore = diameterAfter = cylinder->diameter;
    lengthBefore = lengthAfter = cylinder->length;
    longitudeDivisionsBefore = longitudeDivisionsAfter = cylinder->longitudeDivisions;
    latitudeDivisionsBefore = latitudeDivisionsAfter = cylinder->latitudeDivisions;
    capEndBefore = capEndAfter = cylinder->capEnd;
    capStartBefore = capStartAfter = cylinder->capStart;
    size = 204;
}

void UndoEditCylinder::CaptureAfter(ComRec* c)
{
    UndoEditComRec::CaptureAfter(c);
    // The base has already taken the common state at this point, so a component of another kind
    // skips just the cylinder's values.
    if (!c || c->kind != SHAPE_CYLINDER) return;
    auto* cylinder = static_cast<CylinderCom*>(c);
    topDiameterAfter = cylinder->topDiameter;
    diameterAfter = cylinder->diameter;
    lengthAfter = cylinder->length;
    longitudeDivisionsAfter = cylinder->longitudeDivisions;
    latitudeDivisionsAfter = cylinder->latitudeDivisions;
    capEndAfter = cylinder->capEnd;
    capStartAfter = cylinder->capStart;
}

bool UndoEditCylinder::Changed() const
{
    return CommonStateChanged(*this) || topDiameterBefore != topDiameterAfter || diameterBefore != diameterAfter ||
           lengthBefore != lengthAfter || longitudeDivisionsBefore != longitudeDivisionsAfter ||
           latitudeDivisionsBefore != latitudeDivisionsAfter || capEndBefore != capEndAfter ||
           capStartBefore != capStartAfter;
}

void UndoEditCylinder::Restore(bool after)
{
    auto* cylinder = static_cast<CylinderCom*>(component);
    // A saved -2 is restored as 0. A NaN becomes 0 as well, because std::max returns its first
    // argument when the comparison is false.
    cylinder->topDiameter = std::max(0.0f, after ? topDiameterAfter : topDiameterBefore);
    cylinder->diameter = std::max(0.0f, after ? diameterAfter : diameterBefore);
    cylinder->SetLength(after ? lengthAfter : lengthBefore);
    cylinder->SetLongitudeDivisions(after ? longitudeDivisionsAfter : longitudeDivisionsBefore);
    cylinder->SetLatitudeDivisions(after ? latitudeDivisionsAfter : latitudeDivisionsBefore);
    cylinder->capEnd = after ? capEndAfter : capEndBefore;
    cylinder->capStart = after ? capStartAfter : capStartBefore;
    // Diameters and caps are written straight to their fields, so the rebuild is requested once,
    // after the last of them is in place.
    cylinder->rebuild = 1;
}

int32_t UndoEditCylinder::Undo(Project* project)
{
    UndoEditComRec::Undo(project);
    Restore(false);
    return 1;
}

int32_t UndoEditCylinder::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    Restore(true);
    return 1;
}
