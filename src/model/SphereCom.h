// The sphere component: a longitude/latitude sphere, or a geodesic one made
// from a subdivided octahedron, centred on its origin.
#pragma once

#include "model/ParametericCom.h"

#include <cstdint>
#include <memory>

class Material;
class SimpleSolid;

class SphereCom : public ParametericCom {
public:
    SphereCom();

    const char* GetClassName() override { return "SphereCom"; }
    const char* GetKindName() override { return "sphere"; }
    // A new sphere with the common data and the five sphere fields.
    SphereCom* Clone() override;
    void Build() override;
    // 1 when the user confirmed the dialog; recorded as "Edit SphereCom".
    int EditProperties(UndoList* undo) override;
    // Scales the diameter by the matrix's first diagonal element; 1 when scaled.
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;

    // Each stores a changed value and sets the rebuild flag; the generators
    // clamp what they cannot build. The diameter has no setter: the dialog
    // and the project reader write it and set the rebuild flag.
    void SetGeodesic(int32_t value);
    void SetLongitudeDivisions(int32_t value);
    void SetLatitudeDivisions(int32_t value);
    void SetGeodesicLevel(int32_t value);

    // The two generators; radius is half the diameter. See PrimitiveMeshes.h.
    static std::unique_ptr<SimpleSolid> MakeLongLatMesh(int longitude, int latitude, Material* material, float radius);
    static std::unique_ptr<SimpleSolid> MakeGeodesicMesh(int level, Material* material, float radius);

    float diameter = 10.0f;
    int32_t geodesic = 0;  // 1 geodesic; any other value longitude/latitude
    int32_t longitudeDivisions = 12;
    int32_t latitudeDivisions = 8;
    int32_t geodesicLevel = 0;
};
