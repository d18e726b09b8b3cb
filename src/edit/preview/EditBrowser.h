// The browser editor: thumbnails of the project's objects.
#pragma once

#include "edit/base/StandInEditor.h"

class EditableScreen;

class EditBrowser : public StandInEditor {
public:
    EditBrowser();

    int32_t GetKind() const override { return EDITOR_KIND_BROWSER; }
    void Activate() override;
    void Deactivate() override;
    // Command 283 (a double click on a thumbnail) carries the object's menu
    // id, never the object itself: the message may be handled after the
    // object is gone, so it is looked up in the project when it arrives and
    // an id that names no object does nothing.
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;
    // Makes the object the browsed one (null: none).
    void SetObject(EditableScreen* object);

    EditableScreen* browsed = nullptr;
};
