// CustomDrawControl: an overlay a tool hands to a document while it runs; the
// document draws it after itself in every view (EditableScreen::DrawInPasses),
// in world space with the view's matrices in force. The document does not own
// it: the tool that installs it removes it before deleting it.
#pragma once

class Draw3D;
class ViewProjection;

class CustomDrawControl {
public:
    virtual ~CustomDrawControl() = default;
    // The base draws nothing.
    virtual void DrawInView(Draw3D* drawer, ViewProjection* view) { (void)drawer, (void)view; }
};
