// The scene editor: objects, figures, lights and cameras over time.
#pragma once

#include "edit/StandInEditor.h"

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

private:
    // The sound window shows this scene's sounds and lip-sync tracks.
    void ShowSounds();
};
