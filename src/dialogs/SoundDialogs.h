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
class Project;
class Scene;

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
