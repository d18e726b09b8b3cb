/*
 * Keeps a cylinder's dimensions and turns them into a mesh on demand. The setters and scaling only
 * raise the rebuild flag; Build makes the mesh from the current values and clears it. Scaling and
 * the properties dialog share one undo pattern: the record is made before the edit, CaptureAfter
 * takes the state after it, and AppendIfChanged hands the record to the list.
 */
#include "model/CylinderCom.h"

#include "model/ComponentDialogs.h"
#include "model/EditingSettings.h"
#include "model/UndoEditPrimitives.h"
#include "mesh/SimpleSolid.h"
#include "model/PrimitiveMeshes.h"

#include <algorithm>

CylinderCom::CylinderCom()
{
    kind = SHAPE_CYLINDER;
}

CylinderCom* CylinderCom::Clone()
{
    auto* copy = new CylinderCom();
    CopyCommon(copy);
    copy->longitudeDivisions = longitudeDivisions;
    copy->latitudeDivisions = latitudeDivisions;
    copy->diameter = diameter;
    copy->topDiameter = topDiameter;
    copy->length = length;
    copy->capEnd = capEnd;
    copy->capStart = capStart;
    return copy;
}

void CylinderCom::Build()
{
    CylinderShape shape;
    shape.longitudeDivisions = longitudeDivisions;
    shape.latitudeDivisions = latitudeDivisions;
    shape.diameter = diameter;
    shape.topDiameter = topDiameter;
    shape.length = length;
    shape.capEnd = capEnd;
    shape.capStart = capStart;
    mesh = MakeCylinderMesh(shape, material);
    rebuild = 0;
}

void CylinderCom::SetLength(float value)
{
    // Written as a negated test so that NaN is refused too; value <= 0 would let it through.
    if (!(value > 0.0f) || value == length) return;
    length = value;
    rebuild = 1;
}

void CylinderCom::SetLongitudeDivisions(int32_t value)
{
    value = std::max(value, 3);
    if (value == longitudeDivisions) return;
    longitudeDivisions = value;
    rebuild = 1;
}

void CylinderCom::SetLatitudeDivisions(int32_t value)
{
    value = std::max(value, 1);
    if (value == latitudeDivisions) return;
    latitudeDivisions = value;
    rebuild = 1;
}

int CylinderCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    // Must come before TransformAboutPivot, so that the record is made from the unscaled state.
    auto record = undo ? std::make_unique<UndoEditCylinder>(this) : nullptr;
    TransformAboutPivot(matrix);
    const float s = matrix.At(0, 0);
    // A cone's point stays a point: snapping would give it a flat top of one
    // grid step.
    auto scaled = [s](float v) { return v == 0.0f ? 0.0f : SnapScaledValue(v * s); };
    diameter = scaled(diameter);
    topDiameter = scaled(topDiameter);
    // With snapping on and a grid step of 1, a length of 3 scaled by 0.5 gives 1.5 and is stored
    // as 2.
    length = SnapScaledValue(length * s);
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    rebuild = 1;
    return 1;
}

int CylinderCom::EditProperties(UndoList* undo)
{
    auto record = undo ? std::make_unique<UndoEditCylinder>(this) : nullptr;
    // On cancel the record is destroyed unappended, so the history stays as it was.
    if (!theComponentDialogs->EditCylinder(this)) return 0;
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}
