// The cylinder component: a cylinder or truncated cone standing on its origin
// along +y, divided around and along its axis, with optional end caps.
#pragma once

#include "model/ParametericCom.h"

#include <cstdint>

class CylinderCom : public ParametericCom {
public:
    CylinderCom();

    const char* GetClassName() override { return "CylinderCom"; }
    const char* GetKindName() override { return "cylinder"; }
    CylinderCom* Clone() override;
    void Build() override;
    // 1 when the user confirmed the dialog; recorded as "Edit CylinderCom".
    int EditProperties(UndoList* undo) override;
    // Both diameters and the length by the matrix's first diagonal element;
    // 1 when scaled.
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;

    // Each stores a changed value and sets the rebuild flag: a length only
    // when positive, at least 3 divisions around and 1 along the axis. The
    // diameters and caps have no setters; writers set the rebuild flag.
    void SetLength(float value);
    void SetLongitudeDivisions(int32_t value);
    void SetLatitudeDivisions(int32_t value);

    int32_t longitudeDivisions = 12;
    int32_t latitudeDivisions = 8;
    float diameter = 1.0f;     // at y = 0
    float topDiameter = 1.0f;  // at y = length
    float length = 1.0f;
    int32_t capEnd = 1;        // non-zero: close the end at y = length
    int32_t capStart = 1;      // non-zero: close the start at y = 0
};
