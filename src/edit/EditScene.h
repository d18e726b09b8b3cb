// The scene editor: objects, figures, lights and cameras over time.
#pragma once

#include "edit/StandInEditor.h"

class Controller;
class Element;
class Scene;

class EditScene : public StandInEditor {
public:
    EditScene();

    int32_t GetKind() const override { return EDITOR_KIND_SCENE; }
    void Activate() override;
    void Deactivate() override;
    // The time slider's frame change (14004) moves the track window along.
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;
    static constexpr int32_t kFrameChangedCommand = 14004;

    EditableScreen* GetScreen() override { return scene; }
    void SetScreenFlag(bool flag) override;
    // The document being edited; null leaves none open.
    void SetScene(EditableScreen* document);

    EditableScreen* scene = nullptr;

    Clipboard* GetClipboard() override;

    bool IsSceneEditor() const override { return true; }
    // The scene's length.
    int32_t GetFrameLimit() const override;

    // ---- Selection and element drags (SceneSelectTools.cpp, SceneMoveTools.cpp,
    // SceneRotateScale.cpp) ----
    // The edited scene, or null.
    Scene* EditedScene() const;
    // The tool handlers of a press in a pane: 1 when handled, 0 for a release
    // or a button the tool does not use. Each commits its own undo step.
    int32_t ClickSelectElement(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    int32_t DragSelectElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    int32_t DragMoveElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    int32_t DragRotateElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    int32_t DragScaleElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    // The element drawn under the cursor as a pick of kind 10; false, the
    // pick cleared, when there is none.
    bool PickElementAt(ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick);
    // The element under the cursor when it is selected, else the first
    // selected one (an element before its children); null when none is.
    Element* FindDragElement(ViewPane* pane, int32_t x, int32_t y);
    // The element's dialog as one "edit element" step; nothing is recorded
    // when it is cancelled.
    void EditElementProperties(Element* element);
    // The key dialog of the controller at the current frame as one "edit
    // controller" step.
    void EditControllerKey(Controller* controller);
    // ---- end of selection and element drags ----

private:
    // The sound window shows this scene's sounds and lip-sync tracks.
    void ShowSounds();
};
