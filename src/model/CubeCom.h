// The box component: a box centred on its origin whose sides are divided
// into grids of quads.
#pragma once

#include "model/ParametericCom.h"

#include <cstdint>

class CubeCom : public ParametericCom {
public:
    CubeCom();

    const char* GetClassName() override { return "CubeCom"; }
    const char* GetKindName() override { return "cube"; }
    CubeCom* Clone() override;
    void Build() override;
    // 1 when the user confirmed the dialog; recorded as "Edit CubeCom".
    int EditProperties(UndoList* undo) override;
    // Each size by the matrix's diagonal element of its axis; 1 when scaled.
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;

    // Sizes clamped to 0..1e6, divisions to 1..100; either drops the built mesh.
    void SetSize(float x, float y, float z);
    void SetDivisions(int32_t x, int32_t y, int32_t z);

    float size[3] = {10.0f, 10.0f, 10.0f};
    int32_t divisions[3] = {1, 1, 1};  // as read from a file they may lie outside 1..100
};
