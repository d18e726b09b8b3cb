// The figure editor: the skeleton of a figure.
#pragma once

#include "edit/StandInEditor.h"

class EditFigure : public StandInEditor {
public:
    EditFigure();

    int32_t GetKind() const override { return EDITOR_KIND_FIGURE; }
    void Activate() override;
    void Deactivate() override;

    EditableScreen* GetScreen() override { return figure; }
    void SetScreenFlag(bool flag) override;
    // The document being edited; null leaves none open.
    void SetFigure(EditableScreen* document);

    EditableScreen* figure = nullptr;
};
