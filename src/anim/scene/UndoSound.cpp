/*
 * Undo and redo of sound references in a scene and of whole phoneme tracks on an element. A sound
 * record keeps plain values and finds its reference by name each time, while a track record keeps
 * clones of the phoneme references. In both, undoing an addition runs the same path as redoing a
 * deletion, and the reverse.
 */
#include "anim/scene/UndoSound.h"

#include "anim/scene/Scene.h"
#include "anim/sound/SoundList.h"
#include "model/Project.h"

namespace {

// The sound window and the timeline show the scene's references again.
void RefreshSoundViews(Scene* scene)
{
    scene->UpdateSoundWindow();
    theSceneWindows->InvalidateAll();
}

// Gives the last frame the sound covers, itself included, rounded to the nearest frame. At 30
// frames per second, 1000 ms from frame 10 make 30 frames and end at 39; 1050 ms are 31.5 frames,
// rounded to 32, and end at 41. The 64-bit product keeps long sounds from overflowing.
int32_t EndFrameFor(int32_t start, int32_t lengthMs, int32_t frameRate)
{
    return static_cast<int32_t>(start - 1 + (int64_t(frameRate) * lengthMs + 500) / 1000);
}

} // namespace

// ---- UndoEditSoundRef ----

UndoEditSoundRef::UndoEditSoundRef(Scene* s, SoundEl* reference) : scene(s)
{
    if (!reference) {
        isAdd = true;
        return;
    }
    nameBefore = nameAfter = reference->GetName();
    soundNameBefore = soundNameAfter = reference->soundName;
    startBefore = startAfter = reference->startFrame;
    lengthBefore = lengthAfter = reference->length;
}

const char* UndoEditSoundRef::GetName() const
{
    if (isDelete) return "Delete Sound Reference";
    return isAdd ? "Add Sound Reference" : "Edit Sound Reference";
}

void UndoEditSoundRef::CaptureAfter(SoundEl* reference)
{
    // A null reference after the change marks the record as a deletion, and the before values stay
    // in use.
    if (!reference) {
        isDelete = true;
        return;
    }
    nameAfter = reference->GetName();
    soundNameAfter = reference->soundName;
    startAfter = reference->startFrame;
    lengthAfter = reference->length;
    if (!isAdd) {
        nameChanged = nameAfter != nameBefore;
        soundChanged = soundNameAfter != soundNameBefore;
    }
}

void UndoEditSoundRef::Apply(bool toBefore, Project* project)
{
    // The scene's own project wins; the one passed in serves only a scene without a project.
    Project* p = scene->project ? scene->project : project;
    const std::string& name = toBefore ? nameBefore : nameAfter;
    const std::string& soundName = toBefore ? soundNameBefore : soundNameAfter;
    const int32_t start = toBefore ? startBefore : startAfter;
    const int32_t length = toBefore ? lengthBefore : lengthAfter;
    scene->soundtrackDirty = true;

    // Undo of a deletion and redo of an addition make the reference again.
    if ((toBefore && isDelete) || (!toBefore && isAdd)) {
        auto* reference = new SoundEl(name.c_str(), start, p ? p->frameRate : 30);
        reference->SetSoundName(soundName.c_str());
        scene->AddSoundRef(reference);
        scene->BindSoundsAndLipSync(p);
        RefreshSoundViews(scene);
        return;
    }
    // The reference is looked up under the name it has now: the after name when undoing, the
    // before name when redoing.
    SoundEl* reference = scene->soundList.Find((toBefore ? nameAfter : nameBefore).c_str());
    if (!reference) return;
    if ((toBefore && isAdd) || (!toBefore && isDelete)) {
        scene->RemoveSoundRef(reference);
        RefreshSoundViews(scene);
        return;
    }
    // Both ends move by the same amount, so the length in frames holds: 20 to 49 with a saved
    // start of 5 shifts by -15 to 5 to 34.
    const int32_t shift = start - reference->startFrame;
    reference->startFrame += shift;
    reference->endFrame += shift;
    if (nameChanged) reference->SetName(name.c_str());
    if (soundChanged) {
        reference->SetSoundName(soundName.c_str());
        scene->BindSoundsAndLipSync(p);
    }
    // The end follows the saved length too, not only the saved start.
    if (lengthBefore != lengthAfter) {
        // Replaces the shifted end, which still reflected the other length.
        reference->length = length;
        reference->endFrame = EndFrameFor(reference->startFrame, length, reference->frameRate);
    }
    RefreshSoundViews(scene);
}

int32_t UndoEditSoundRef::Undo(Project* project)
{
    Apply(true, project);
    return 1;
}

int32_t UndoEditSoundRef::Redo(Project* project)
{
    Apply(false, project);
    return 1;
}

// ---- UndoAddPhonemeTrack ----

UndoAddPhonemeTrack::UndoAddPhonemeTrack(Scene* s, Element* e, PhonemeRef* firstPhoneme, bool add)
    : scene(s), element(e), isAdd(add)
{
    // Every value of each reference, lead, tail and the two values included.
    for (PhonemeRef* r = firstPhoneme; r; r = r->Next()) phonemes.Append(r->Clone());
}

void UndoAddPhonemeTrack::AddTrack()
{
    element->hasPhonemeTrack = true;
    scene->AddPhonemeTrack(element);
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next()) {
        // The element gets clones of the clones, so the record keeps its own set for the next undo
        // or redo.
        PhonemeRef* copy = r->Clone();
        element->phonemes.InsertSorted(copy);
        copy->BindElement(element);
    }
    Refresh();
}

void UndoAddPhonemeTrack::RemoveTrack()
{
    element->hasPhonemeTrack = false;
    // The keys the references made go with them: generated keys are never
    // saved, so keys left behind would drive the morphs until the next load.
    for (PhonemeRef* r = element->phonemes.First(); r; r = r->Next()) element->ClearPhonemeRefKeys(r);
    // The references go only after the loop above, which needs them to find their keys.
    element->phonemes.Clear();
    scene->RemovePhonemeTrack(element->GetName());
    Refresh();
}

// The keys are built before the track rows, so the rows are rebuilt with the present keys in
// place.
void UndoAddPhonemeTrack::Refresh()
{
    scene->UpdateSoundWindow();
    element->BuildPhonemeKeys();
    scene->RebuildTrackRows();
    theSceneWindows->InvalidateAll();
}

int32_t UndoAddPhonemeTrack::Undo(Project*)
{
    if (isAdd) RemoveTrack();
    else AddTrack();
    return 1;
}

int32_t UndoAddPhonemeTrack::Redo(Project*)
{
    if (isAdd) AddTrack();
    else RemoveTrack();
    return 1;
}
