// The documents of subsystem anim that a project makes and tells through its
// ProjectDocuments seam: new figures, sequences and scenes (a scene with its
// camera), the figures' IK chains rebuilt when the project says chains
// changed, the scenes' element targets bound again, and a scene entering a
// project taking it as its owner.
#pragma once

#include "model/Project.h"

class AnimationDocuments : public ProjectDocuments {
public:
    EditableScreen* MakeDocument(int kind, const char* name) override;
    int TellDocument(EditableScreen* screen, int notice, EditableScreen* subject, const char* a,
                     const char* b) override;
    // A sequence made current shows its rows in the track window.
    void DocumentSelected(int kind, EditableScreen* screen) override;
    void SceneAdded(Project* project, EditableScreen* scene) override;
    // The project's sounds or sound format changed: the scene's merged
    // soundtrack is to be rebuilt, its references bound again.
    void RebuildSceneSoundTrack(EditableScreen* scene) override;
    void RebindSceneSounds(EditableScreen* scene) override;
};

// Installs the program's one AnimationDocuments (start-up does).
void InstallAnimationDocuments();
