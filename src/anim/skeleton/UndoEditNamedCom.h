// "Edit NamedCom": a named object's skinning mode, painted weight tables,
// scale and weighted-by bones before and after an edit.
#pragma once

#include "model/UndoEditPrimitives.h"
#include "anim/skeleton/NamedObjectCom.h"

#include <vector>

class Bone;
class Figure;

class UndoEditNamedCom : public UndoEditComRec {
public:
    // ownerBone may be null.
    UndoEditNamedCom(Figure* figure, Bone* ownerBone, NamedObjectCom* named);

    const char* GetName() const override { return "Edit NamedCom"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    void CaptureAfter(ComRec* component) override;

    Figure* figure;            // not owned
    Bone* ownerBone;           // not owned
    NamedObjectCom* namedObject;  // not owned; the same as component
    int32_t skinningBefore, skinningAfter;
    // Present only in painted-weights mode.
    WeightTableList weightsBefore, weightsAfter;
    float scaleBefore, scaleAfter;
    std::vector<Bone*> weightedByBefore, weightedByAfter;
    int32_t weightedByCountBefore = 0, weightedByCountAfter = 0;

private:
    void Restore(bool after);
};
