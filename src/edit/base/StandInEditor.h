// What the editors share while their own commands, tools and drawing are
// still to come: the toolbar scheme recorded, each view cleared (with the
// ground grid when the editor shows one), the base's event handling with the
// refresh flags acted on after each event, and one document with its caption.
#pragma once

#include "edit/base/EditKx.h"
#include "edit/base/EditKxViews.h"

class StandInEditor : public EditKx {
public:
    void ShowToolbar(int32_t scheme) override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override { DrawWireView(drawer, pane); }
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;

protected:
    // The activation of an editor without a document: its toolbar shown.
    void ActivateViews();
    // The activation of a document editor: its toolbar and caption.
    void ActivateDocument();
    // Sets the document's modified flag; the caption follows a change.
    void SetDocumentFlag(EditableScreen* document, bool flag);
    // The caption is the current editor's alone.
    void DocumentChanged();

    uint32_t viewBackground = kViewBackground;
    bool viewGrid = false;
};
