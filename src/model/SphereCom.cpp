/*
 * Keeps a sphere as a few parameters and makes its mesh from them on demand. The setters only mark
 * the component for a rebuild; Build then picks the generator, replaces the mesh and clears the
 * mark. Scaling and the dialog capture the state before and after the change and hand that record
 * to the undo list.
 */
#include "model/SphereCom.h"

#include "model/ComponentDialogs.h"
#include "model/EditingSettings.h"
#include "model/UndoEditPrimitives.h"
#include "mesh/SimpleSolid.h"
#include "model/PrimitiveMeshes.h"

SphereCom::SphereCom()
{
    kind = SHAPE_SPHERE;
}

SphereCom* SphereCom::Clone()
{
    auto* copy = new SphereCom();
    CopyCommon(copy);
    copy->diameter = diameter;
    copy->geodesic = geodesic;
    copy->longitudeDivisions = longitudeDivisions;
    copy->latitudeDivisions = latitudeDivisions;
    copy->geodesicLevel = geodesicLevel;
    return copy;
}

namespace {

// Stores a shape setting; true when it changed, which calls for a rebuild.
bool StoreSetting(int32_t& field, int32_t value)
{
    // An unchanged value must report false, or setting the same number again would cost a rebuild.
    if (value == field) return false;
    field = value;
    return true;
}

} // namespace

std::unique_ptr<SimpleSolid> SphereCom::MakeLongLatMesh(int longitude, int latitude, Material* material, float radius)
{
    // The leading :: selects the free function; without it the static member would call itself
    // without end.
    return ::MakeLongLatMesh(longitude, latitude, material, radius);
}

std::unique_ptr<SimpleSolid> SphereCom::MakeGeodesicMesh(int level, Material* material, float radius)
{
    return ::MakeGeodesicMesh(level, material, radius);
}

void SphereCom::Build()
{
    const float radius = diameter * 0.5f;
    std::unique_ptr<SimpleSolid> built = geodesic == 1 ? MakeGeodesicMesh(geodesicLevel, material, radius)
                                                       : MakeLongLatMesh(longitudeDivisions, latitudeDivisions,
                                                                         material, radius);
    // The generated normals are exact; only a bump-mapped material needs the
    // full pass for its binormals.
    if (built->needsBinormals) built->ComputeNormals(true);
    built->ShrinkToFit();
    mesh = std::move(built);
    rebuild = 0;
}

void SphereCom::SetGeodesic(int32_t value) { if (StoreSetting(geodesic, value)) rebuild = 1; }

void SphereCom::SetLongitudeDivisions(int32_t value) { if (StoreSetting(longitudeDivisions, value)) rebuild = 1; }

void SphereCom::SetLatitudeDivisions(int32_t value) { if (StoreSetting(latitudeDivisions, value)) rebuild = 1; }

void SphereCom::SetGeodesicLevel(int32_t value) { if (StoreSetting(geodesicLevel, value)) rebuild = 1; }

int SphereCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    // Made before anything changes, so that it holds the old state.
    auto record = undo ? std::make_unique<UndoEditSphere>(this) : nullptr;
    TransformAboutPivot(matrix);
    // Only the first diagonal element counts, so an uneven scale still leaves a sphere: 10 with a
    // factor of 1.5 gives 15 before snapping.
    diameter = SnapScaledValue(diameter * matrix.At(0, 0));
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    rebuild = 1;
    return 1;
}

int SphereCom::EditProperties(UndoList* undo)
{
    auto record = undo ? std::make_unique<UndoEditSphere>(this) : nullptr;
    // On cancel the record is dropped here and never reaches the undo list.
    if (!theComponentDialogs->EditSphere(this)) return 0;
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}
