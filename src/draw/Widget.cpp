/*
 * Draws a plain default cross and lets widgets name their owner and parts in the drawer's current
 * pick record, which a scope object saves first and puts back afterwards.
 */
#include "draw/Widget.h"

#include "draw/DrawerRoles.h"

void Widget::DrawAndDrag(Draw3D* drawer, ViewProjection*)
{
    if (!drawer) return;
    drawer->SetColourAlt(0xC00080);
    drawer->MoveTo(-10, 0, 0), drawer->LineTo(10, 0, 0);
    drawer->MoveTo(0, -10, 0), drawer->LineTo(0, 10, 0);
    drawer->MoveTo(0, 0, -10), drawer->LineTo(0, 0, 10);
}

bool Widget::GetPartFlag(int)
{
    return false;
}

bool Widget::SetPartFlag(int, bool)
{
    return false;
}

void CopyCurrentPickHit(Draw3D* drawer, PickHit* out)
{
    if (drawer && out) *out = drawer->CurrentPick();
}

bool InWidgetPickPass(int pickPass)
{
    return pickPass != 0 && theDrawers.pickMode == pickPass;
}

// A null drawer makes the scope inactive whatever the flag says, so the other methods need to test
// only active.
WidgetPickScope::WidgetPickScope(Draw3D* d, void* owner, bool on) : drawer(d), active(on && d)
{
    if (!active) return;
    saved = drawer->CurrentPick();
    savedRecording = drawer->GetPickState().recording;
    drawer->CurrentPick().object = owner;
}

WidgetPickScope::~WidgetPickScope()
{
    if (!active) return;
    drawer->CurrentPick() = saved;
    drawer->SetPickRecording(savedRecording);
}

void WidgetPickScope::SetPart(int part, bool pickable)
{
    if (!active) return;
    // An unpickable part writes 0, so the number of the part before it does not stay in the
    // record.
    drawer->CurrentPick().indexWord = pickable ? part : 0;
    drawer->SetPickRecording(pickable);
}

void WidgetPickScope::SetSegment(int segment)
{
    if (active) drawer->CurrentPick().segment = segment;
}
