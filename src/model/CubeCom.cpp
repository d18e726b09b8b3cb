/*
 * Keeps a box as sizes and divisions and makes its mesh from them on demand. The setters and
 * scaling change the values and raise the rebuild flag; Build() turns the values into a mesh and
 * clears it. Scaling and the dialog take their undo record before the change and complete it
 * afterwards.
 */
#include "model/CubeCom.h"

#include "model/ComponentDialogs.h"
#include "model/EditingSettings.h"
#include "model/UndoEditPrimitives.h"
#include "mesh/SimpleSolid.h"
#include "model/PrimitiveMeshes.h"

#include <algorithm>

CubeCom::CubeCom()
{
    kind = SHAPE_CUBE;
}

CubeCom* CubeCom::Clone()
{
    auto* copy = new CubeCom();
    CopyCommon(copy);
    std::copy(std::begin(size), std::end(size), copy->size);
    std::copy(std::begin(divisions), std::end(divisions), copy->divisions);
    return copy;
}

void CubeCom::Build()
{
    CubeShape shape;
    std::copy(std::begin(size), std::end(size), shape.size);
    std::copy(std::begin(divisions), std::end(divisions), shape.divisions);
    mesh = MakeCubeMesh(shape, material);
    rebuild = 0;
}

void CubeCom::SetSize(float x, float y, float z)
{
    const float values[3] = {x, y, z};
    // Negative sizes become 0.
    for (int k = 0; k < 3; k++) size[k] = std::clamp(values[k], 0.0f, 1e6f);
    // Dropping the mesh alone would leave bounds queries without one until
    // something else rebuilt it.
    mesh.reset();
    rebuild = 1;
}

void CubeCom::SetDivisions(int32_t x, int32_t y, int32_t z)
{
    const int32_t values[3] = {x, y, z};
    // At least one division per axis remains: 0 becomes 1 and 250 becomes 100.
    for (int k = 0; k < 3; k++) divisions[k] = std::clamp(values[k], 1, 100);
    mesh.reset();
    rebuild = 1;
}

int CubeCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    auto record = undo ? std::make_unique<UndoEditCube>(this) : nullptr;
    TransformAboutPivot(matrix);
    // Only the diagonal counts, so turns and shears do not reach the box: size 10 with a diagonal
    // element of 2 gives 20 before snapping.
    for (int k = 0; k < 3; k++) size[k] = SnapScaledValue(size[k] * matrix.At(k, k));
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    rebuild = 1;
    return 1;
}

int CubeCom::EditProperties(UndoList* undo)
{
    // Taken before the dialog opens, because the dialog writes into the component; on cancel it is
    // discarded.
    auto record = undo ? std::make_unique<UndoEditCube>(this) : nullptr;
    if (!theComponentDialogs->EditCube(this)) return 0;
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}
