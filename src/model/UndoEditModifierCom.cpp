/*
 * Saves a modifier and its cage dimensions around an edit and puts either set back. The modifiers
 * are held as clones, and Restore clones again, so a record can be replayed repeatedly. The
 * separately read parameter values are there for Changed to compare; Restore relies on the cloned
 * modifier instead.
 */
#include "model/UndoEditModifierCom.h"

#include "model/ModifierCom.h"

namespace {

void ReadParameters(const Modifier& m, int32_t& count, std::vector<float>& values)
{
    count = m.GetParameterCount();
    // Parameters are numbered from 1, so 3 of them need 4 entries; entry 0 stays 0 and never makes
    // two lists differ.
    values.assign(static_cast<size_t>(count) + 1, 0.0f);
    for (int i = 1; i <= count; ++i) values[static_cast<size_t>(i)] = m.GetParameter(i);
}

} // namespace

UndoEditModifierCom::UndoEditModifierCom(ModifierCom* c) : UndoEditComRec(c)
{
    // The component must have a modifier, as it is dereferenced without a test.
    modifierBefore.reset(c->modifier->Clone());
    modifierAfter.reset(c->modifier->Clone());
    lengthBefore = lengthAfter = c->length;
    diameterBefore = diameterAfter = c->diameter;
    segmentsBefore = segmentsAfter = c->segments;
    ReadParameters(*modifierBefore, parameterCountBefore, parameterValuesBefore);
    parameterCountAfter = parameterCountBefore;
    parameterValuesAfter = parameterValuesBefore;
    size = 204 + 8 * parameterCountBefore;
}

void UndoEditModifierCom::CaptureAfter(ComRec* component)
{
    UndoEditComRec::CaptureAfter(component);
    if (component->kind != SHAPE_MODIFIER) return;
    auto* c = static_cast<ModifierCom*>(component);
    modifierAfter.reset(c->modifier->Clone());
    lengthAfter = c->length;
    diameterAfter = c->diameter;
    segmentsAfter = c->segments;
    ReadParameters(*modifierAfter, parameterCountAfter, parameterValuesAfter);
}

bool UndoEditModifierCom::Changed() const
{
    // Differing parameter counts show up here as well, since the value vectors then differ in
    // length.
    return CommonStateChanged(*this) || lengthBefore != lengthAfter || diameterBefore != diameterAfter ||
           segmentsBefore != segmentsAfter || modifierBefore->GetKindId() != modifierAfter->GetKindId() ||
           parameterValuesBefore != parameterValuesAfter;
}

void UndoEditModifierCom::Restore(bool after)
{
    if (component->kind != SHAPE_MODIFIER) return;
    auto* c = static_cast<ModifierCom*>(component);
    const Modifier& saved = after ? *modifierAfter : *modifierBefore;
    c->modifier.reset(saved.Clone());
    // The clone is first fitted to the cage's current size, a diameter of 10 giving radius 5,
    // before the setters below bring in the saved diameter and length.
    c->modifier->length = c->length;
    c->modifier->UpdateDimensions();
    c->modifier->radius = c->diameter / 2.0f;
    c->modifier->UpdateDimensions();
    c->rebuild = 1;
    c->SetDiameter(after ? diameterAfter : diameterBefore);
    c->SetLength(after ? lengthAfter : lengthBefore);
    const int32_t n = after ? segmentsAfter : segmentsBefore;
    // A saved count of zero or less leaves the current segments in place.
    if (n > 0) c->segments = n;
    c->rebuild = 1;
}

int32_t UndoEditModifierCom::Undo(Project* project)
{
    UndoEditComRec::Undo(project);
    Restore(false);
    return 1;
}

int32_t UndoEditModifierCom::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    Restore(true);
    return 1;
}
