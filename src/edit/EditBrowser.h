// The browser editor: thumbnails of the project's objects.
#pragma once

#include "edit/StandInEditor.h"

class EditBrowser : public StandInEditor {
public:
    EditBrowser();

    int32_t GetKind() const override { return EDITOR_KIND_BROWSER; }
    void Activate() override;
    void Deactivate() override;
};
