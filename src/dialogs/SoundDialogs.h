// The dialogs of a scene's sound and lip-sync work: a sound reference's name,
// sound and start frame; giving an element a lip-sync (phoneme) track or
// taking it away; one phoneme of such a track. The sound reference and
// phoneme launchers change the scene only after OK and leave the undo steps
// to their callers; the phoneme track dialog changes the scene while it is
// open and records its own steps.
#pragma once

#include "app/BaseDialog.h"

#include <cstdint>
#include <string>
#include <vector>

class Element;
class PhonemeRef;
class Project;
class Scene;
class SoundEl;
class SoundObject;

// "EDITSOUNDREF": a sound reference's name, the project sound it plays and
// its start frame. While it is open the reference is bound to the sound
// chosen, so that its length and format show; Cancel and Reset bind it back.
class EditSoundRefDialog : public BaseDialog {
public:
    EditSoundRefDialog(Project* project, SoundEl* reference, Scene* scene);
    int32_t HandleEvent(WinEvent* event) override;
    void FillSoundCombo();
    // The length, rate and format of the reference as bound now.
    void FillInformation() const;
    // The information, the name, the row at opening and the start frame.
    void FillAll() const;
    void ChooseRow(int32_t newRow);
    void LoadSound();
    // Reads the fields; false after a message, the dialog staying open.
    bool Read();
    // Binds the reference to the sound (null: to none, naming what it named
    // at opening).
    void Bind(SoundObject* sound);
    // Binds the reference to the sound it had at opening again.
    void RestoreOpeningSound();

    Project* project = nullptr;
    SoundEl* reference = nullptr;
    SoundObject* openingSound = nullptr;
    SoundObject* chosenSound = nullptr;
    std::string openingSoundName;
    Scene* scene = nullptr;
    std::string newName;
    int32_t row = -1;
    int32_t openingRow = -1;
    int32_t startFrame = 0;
    bool changes = false;
    bool deleteRequested = false;
};

// "EDITPHONEMETRACK": one phoneme of an element's lip-sync track. Row 0 of
// the morph list is the blank row: no phoneme.
class EditPhonemeTrack : public BaseDialog {
public:
    // Values of a new phoneme at the frame, or of the existing reference.
    EditPhonemeTrack(Project* project, Scene* scene, Element* element, PhonemeRef* reference, int32_t frame);
    int32_t HandleEvent(WinEvent* event) override;
    void FillMorphCombo();
    void Fill() const;
    bool Read();
    void Restore();

    // A value at opening and as edited.
    template <typename T> struct Held {
        T opening{};
        T current{};
    };

    Project* project = nullptr;
    Scene* scene = nullptr;
    Element* element = nullptr;
    PhonemeRef* reference = nullptr;
    Held<std::string> name;
    Held<int32_t> frame, row, length, lead, tail;
    Held<float> value, endValue;
};

// "EDITADDPHONEMETRACK": the figure and object elements of a scene; the
// chosen one's phoneme track is added or deleted at once, each as its own
// undo step.
class EditAddPhonemeTrack : public BaseDialog {
public:
    EditAddPhonemeTrack(Project* project, Scene* scene, Element* element);
    int32_t HandleEvent(WinEvent* event) override;
    void FillElementCombo();
    // Selects the current row and enables the two buttons by the chosen
    // element: "Add Track" without a track, "Delete Track" with one.
    void Refresh() const;
    void AddTrack();
    void DeleteTrack();

    Project* project = nullptr;
    Scene* scene = nullptr;
    Element* openingElement = nullptr;
    Element* element = nullptr;  // the element chosen now
    std::vector<Element*> candidates;
    int32_t openingRow = -1;
    int32_t row = -1;
};

// On 1 the sound window is redrawn.
int RunEditAddPhonemeTrackDialog(Project* project, Scene* scene, Element* element);
// On 1 the reference has taken the name, start frame and sound chosen, the
// scene's sounds are bound again and its soundtrack is to be rebuilt; after
// Delete *deleteRequested is set and the reference is left to the caller.
// 2 after Cancel, the reference as it was.
int RunEditSoundRefDialog(Project* project, SoundEl* reference, Scene* scene, bool* deleteRequested);
// The phoneme of *reference (null: a new one at the frame). On 1 the track
// has the phoneme as edited: *reference is the new one, or null when it was
// deleted (blank row or Delete); the morph keys are built again.
int RunEditPhonemeTrackDialog(Project* project, Scene* scene, Element* element, PhonemeRef** reference,
                              int32_t frame);

// The sound window's dialogs are these; the program installs them at start-up.
void InstallSoundDialogs();
