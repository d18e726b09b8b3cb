/*
 * Undo and redo of a sequence's frame count, name and joint angles. The constructor copies the
 * state before the edit and CaptureAfter the state after it; it has to run before a Redo, as the
 * later angles are null until then. Apply writes either set back.
 */
#include "anim/scene/UndoSequence.h"

#include "anim/scene/SceneServices.h"
#include "anim/scene/Sequence.h"
#include "model/Project.h"

UndoEditSequence::UndoEditSequence(Sequence* s)
    : sequence(s), jointAnglesBefore(s->CopyJointAngles()), nameBefore(s->GetName()),
      frameCountBefore(s->GetFrameCount()), frameCountAfter(frameCountBefore)
{
    size = 1052;
}

UndoEditSequence::~UndoEditSequence()
{
    DeleteJointAngles(jointAnglesBefore);
    DeleteJointAngles(jointAnglesAfter);
}

void UndoEditSequence::CaptureAfter(Sequence* s, bool nameChange)
{
    // Frees the copy of an earlier call, so calling again does not leak it.
    DeleteJointAngles(jointAnglesAfter);
    jointAnglesAfter = s->CopyJointAngles();
    frameCountAfter = s->GetFrameCount();
    if (nameChange) nameAfter = s->GetName(), nameChanged = true;
}

void UndoEditSequence::Apply(Project* project, int32_t frames, const JointAngle* angles, const std::string& text)
{
    sequence->SetFrameCount(frames);
    sequence->RestoreJointAngles(angles);
    // Without a name change nameAfter is empty, so leaving here keeps it from being written.
    if (!nameChanged || text == sequence->name) return;
    // The project that holds the sequence renames it in its list: a taken name
    // is refused there, and the references and the menu follow.
    Project* owner = project && project->sequences.Contains(sequence) ? project
                     : CurrentProject && CurrentProject->sequences.Contains(sequence) ? CurrentProject
                                                                                      : nullptr;
    // The project passed in is tried first, then CurrentProject. A sequence in neither list is
    // renamed directly.
    if (owner) owner->RenameSequence(sequence, text.c_str());
    else sequence->SetName(text.c_str());
    theSceneWindows->UpdateEditorCaption();
}

int32_t UndoEditSequence::Undo(Project* project)
{
    Apply(project, frameCountBefore, jointAnglesBefore, nameBefore);
    undone = 1;
    return 1;
}

int32_t UndoEditSequence::Redo(Project* project)
{
    Apply(project, frameCountAfter, jointAnglesAfter, nameAfter);
    undone = 0;
    return 1;
}
