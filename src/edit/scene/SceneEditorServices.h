// What scenes, their elements and their controllers ask of the editors: the
// element and key dialogs, the on-screen control each new camera owns, and
// the panes the scene is drawn in (their view types, the camera a pane looks
// through, the panes following a moved camera).
#pragma once

#include <cstdint>

class Controller;
class Element;
class Scene;

// What the key dialogs ("EditKeyFloat", "EditKeyPoint3") edit: the key of
// the controller at the frame.
struct ControllerKeySubject {
    Element* element = nullptr;
    Scene* scene = nullptr;
    Controller* controller = nullptr;
    int32_t frame = 0;
};

// Installs the editors' answers; the program does it once at start-up.
void InstallSceneEditorServices();
