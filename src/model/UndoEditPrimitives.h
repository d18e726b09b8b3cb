// Undo records of the primitive components: the common component state of
// UndoEditComRec plus the kind's own parameters, each as a before/after pair.
// Built from the component before an edit, completed by CaptureAfter once
// the edit is made; Undo puts the before values back, Redo the after values,
// each through the component's own setters so that it rebuilds.
#pragma once

#include "model/UndoComRec.h"

#include <cstdint>
#include <memory>

class CubeCom;
class CylinderCom;
class SphereCom;
class UndoList;

// Whether a completed record would change anything when undone: placements,
// layer or material name, or the kind's own values.
bool CommonStateChanged(const UndoEditComRec& record);

// Appends a completed record to the list, or drops it when its edit changed
// nothing. Returns whether it was appended.
template <class Record>
bool AppendIfChanged(UndoList* undo, std::unique_ptr<Record> record)
{
    if (!undo || !record || !record->Changed()) return false;
    undo->Add(std::move(record));
    return true;
}

// "Edit SphereCom", 188 bytes. Undo restores the diameter and the counts of
// the division mode saved (the level of a geodesic sphere, the longitude and
// latitude counts otherwise), leaving the other mode's counts alone.
class UndoEditSphere : public UndoEditComRec {
public:
    explicit UndoEditSphere(SphereCom* sphere);

    const char* GetName() const override { return "Edit SphereCom"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    // The common state, then the sphere's values when it is a sphere.
    void CaptureAfter(ComRec* component) override;
    bool Changed() const;

    float diameterBefore, diameterAfter;
    int32_t geodesicBefore, geodesicAfter;
    int32_t longitudeDivisionsBefore, longitudeDivisionsAfter;
    int32_t latitudeDivisionsBefore, latitudeDivisionsAfter;
    int32_t geodesicLevelBefore, geodesicLevelAfter;

private:
    void Restore(bool after);
};

// "Edit CubeCom", 196 bytes. Undo and Redo go through CubeCom::SetSize and
// CubeCom::SetDivisions, so the values are clamped as there.
class UndoEditCube : public UndoEditComRec {
public:
    explicit UndoEditCube(CubeCom* cube);

    const char* GetName() const override { return "Edit CubeCom"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    void CaptureAfter(ComRec* component) override;
    bool Changed() const;

    float sizeBefore[3], sizeAfter[3];
    int32_t divisionsBefore[3], divisionsAfter[3];

private:
    void Restore(bool after);
};

// "Edit CylinderCom", 204 bytes. Diameters are restored no lower than 0, the
// length only when positive, the division counts no lower than 3 and 1.
class UndoEditCylinder : public UndoEditComRec {
public:
    explicit UndoEditCylinder(CylinderCom* cylinder);

    const char* GetName() const override { return "Edit CylinderCom"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    void CaptureAfter(ComRec* component) override;
    bool Changed() const;

    float topDiameterBefore, topDiameterAfter;
    float diameterBefore, diameterAfter;
    float lengthBefore, lengthAfter;
    int32_t longitudeDivisionsBefore, longitudeDivisionsAfter;
    int32_t latitudeDivisionsBefore, latitudeDivisionsAfter;
    int32_t capEndBefore, capEndAfter;
    int32_t capStartBefore, capStartAfter;

private:
    void Restore(bool after);
};
