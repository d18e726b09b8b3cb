// Undo records of a scene's sound references and lip-sync tracks. Neither
// counts against the undo memory (size 0): they hold names and a few frames.
#pragma once

#include "anim/scene/PhonemeRef.h"
#include "model/UndoList.h"

#include <cstdint>
#include <string>

class Element;
class Scene;
class SoundEl;

// One sound reference added, deleted or edited (moved, renamed, bound to
// another sound, given another length). The reference is found again by name.
class UndoEditSoundRef : public UndoObj {
public:
    // The reference before the change; null for one being added.
    UndoEditSoundRef(Scene* scene, SoundEl* reference);
    const char* GetName() const override;
    // The reference after the change; null for one deleted.
    void CaptureAfter(SoundEl* reference);
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Scene* scene;
    std::string nameBefore, nameAfter, soundNameBefore, soundNameAfter;
    int32_t startBefore = 0, startAfter = 0;
    int32_t lengthBefore = 1000, lengthAfter = 1000;  // milliseconds
    bool isAdd = false, isDelete = false, nameChanged = false, soundChanged = false;

private:
    void Apply(bool toBefore, Project* project);
};

// A phoneme track added to an element or taken from it, with the phoneme
// references it held (every value of each).
class UndoAddPhonemeTrack : public UndoObj {
public:
    // firstPhoneme and those after it are copied; null for none.
    UndoAddPhonemeTrack(Scene* scene, Element* element, PhonemeRef* firstPhoneme, bool isAdd);
    const char* GetName() const override { return isAdd ? "Add Phoneme Track" : "Delete Phoneme Track"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Scene* scene;
    Element* element;
    PhonemeRefList phonemes;
    bool isAdd;

private:
    void AddTrack();
    void RemoveTrack();
    void Refresh();
};
