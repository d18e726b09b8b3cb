// Widgets: interactive handles drawn in a view on top of the scene (the
// rotation track ball, the camera control). They draw themselves through a
// drawer and, in their owner's picking pass, name their numbered parts in the
// drawer's current pick record.
#pragma once

#include "draw/PickHit.h"

class Draw3D;
class ViewProjection;

class Widget {
public:
    // Owners delete their widgets through this base.
    virtual ~Widget() = default;
    // The base draws a purple cross of 20 units at the origin of the current
    // matrix; the view is what the derived widget needs of the pane, if any.
    virtual void DrawAndDrag(Draw3D* drawer, ViewProjection* view);
    // The state flag of a numbered part; the base has no parts.
    virtual bool GetPartFlag(int part);
    virtual bool SetPartFlag(int part, bool value);
    // The picking pass the widget's parts answer in (0: none) and the owner
    // their hits name; the owner sets both around its drawing in its own
    // picking pass. The base has no parts and ignores them.
    virtual void SetPickOwner(int pickPass, void* owner) { (void)pickPass, (void)owner; }
    // The widget's size in world units, which its owner works out per view;
    // the shape follows at the next draw. The base keeps its fixed cross.
    virtual void Resize(float size) { (void)size; }
};

// Copies the drawer's current pick record.
void CopyCurrentPickHit(Draw3D* drawer, PickHit* out);

// Whether the drawer is in the picking pass a widget answers in (never for
// pass 0).
bool InWidgetPickPass(int pickPass);

// Saves the drawer's pick record and recording flag, names the owner, and
// puts both back when it ends.
class WidgetPickScope {
public:
    WidgetPickScope(Draw3D* drawer, void* owner, bool active);
    ~WidgetPickScope();
    WidgetPickScope(const WidgetPickScope&) = delete;
    WidgetPickScope& operator=(const WidgetPickScope&) = delete;

    bool Active() const { return active; }
    // The part number (0 when it cannot be picked) and the pickable flag.
    void SetPart(int part, bool pickable);
    void SetSegment(int segment);

private:
    Draw3D* drawer;
    bool active;
    PickHit saved;
    bool savedRecording = false;
};
