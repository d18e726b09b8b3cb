/*
 * Keeps two snapshots of a plug-in shape's own values and writes one of them back on demand. Take
 * reads the shape into a Values; the constructor fills both snapshots with it, and CaptureAfter
 * replaces the second once the edit is made. Undo and Redo let the base class handle the common
 * state first, then pass the matching snapshot to Put.
 */
#include "model/UndoEditPlugIn.h"

#include "model/UndoEditPrimitives.h"
#include "model/ParametericPlugInCom.h"
#include "model/Parameter.h"

UndoEditParametericPlugIn::UndoEditParametericPlugIn(ParametericPlugInCom* shape) : UndoEditComRec(shape)
{
    before = after = Take(shape);
}

UndoEditParametericPlugIn::Values UndoEditParametericPlugIn::Take(const ParametericPlugInCom* shape)
{
    Values v;
    v.smoothAngle = shape->smoothAngle;
    v.subdivide = shape->subdivide;
    v.workingLevel = shape->workingLevel;
    v.renderLevel = shape->renderLevel;
    for (int i = 0; i < shape->GetParameterCount(); i++) {
        const Parameter* p = shape->GetParameter(i);
        // A double holds each 32-bit integer and each float exactly, so a saved 7 becomes 7.0 and
        // Put casts it back to 7.
        v.parameters.push_back(p->kind == PARAMETER_INT ? double(static_cast<const IntParameter*>(p)->value)
                                                        : double(static_cast<const FloatParameter*>(p)->value));
    }
    return v;
}

void UndoEditParametericPlugIn::Put(const Values& v)
{
    auto* shape = static_cast<ParametericPlugInCom*>(component);
    shape->SetSmoothAngle(v.smoothAngle);
    shape->subdivide = v.subdivide;
    shape->SetWorkingLevel(v.workingLevel);
    shape->SetRenderLevel(v.renderLevel);
    for (size_t i = 0; i < v.parameters.size(); i++) {
        Parameter* p = shape->GetParameter(static_cast<int32_t>(i));
        // Values are matched by index, so restoring stops at the first index for which the shape
        // has no parameter.
        if (!p) break;
        if (p->kind == PARAMETER_INT) static_cast<IntParameter*>(p)->SetValue(static_cast<int32_t>(v.parameters[i]));
        else static_cast<FloatParameter*>(p)->SetValue(static_cast<float>(v.parameters[i]));
    }
    // subdivide is written straight to its field, so the rebuild is requested here rather than
    // left to the setters.
    shape->rebuild = 1;
}

void UndoEditParametericPlugIn::CaptureAfter(ComRec* c)
{
    UndoEditComRec::CaptureAfter(c);
    // The cast rests on c being the shape given to the constructor. For another component, after
    // keeps its earlier values.
    if (c == component) after = Take(static_cast<ParametericPlugInCom*>(c));
}

bool UndoEditParametericPlugIn::Changed() const { return CommonStateChanged(*this) || !(before == after); }

int32_t UndoEditParametericPlugIn::Undo(Project* project)
{
    UndoEditComRec::Undo(project);
    Put(before);
    return 1;
}

int32_t UndoEditParametericPlugIn::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    Put(after);
    return 1;
}
