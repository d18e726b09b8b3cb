// Picking in a pane: the raw hit under the pointer through the picking
// drawer, selection of what a pick names, and the hover highlight.
#include "edit/base/EditKx.h"

#include "anim/scene/Element.h"
#include "anim/skeleton/Bone.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "draw/DrawerRoles.h"
#include "edit/base/ViewPane.h"
#include "model/ViewParams.h"
#include "foundation/Animatable.h"
#include "model/ComRec.h"
#include "model/EditableScreen.h"
#include "model/Project.h"

#include <cstdio>
#include <string>

namespace {

// One pass with a square of that half-width about the point; the best hit or null.
PickHit* PickPass(EditKx* editor, ViewPane* pane, int32_t x, int32_t y, int32_t mask, int32_t margin)
{
    // The square reaches the margin to each side: at x 100 a margin of 4 covers 96 to 104.
    BeginPick(mask, x, y, 64, {x - margin, y - margin, x + margin, y + margin});
    if (editor->project) {
        // Draws the view with the same shading choice as the pane, so what can be picked follows
        // what is drawn. Without a project nothing is drawn into the pick.
        if (editor->EffectiveShading(pane) == 0) editor->DrawWireView(theDrawers.current, pane);
        else editor->DrawShadedView(theDrawers.current, pane);
    }
    return ChooseBestPickHit(0, 0.0f);
}

} // namespace

// Draws the view into the picking drawer and reports the best hit. The outputs may each be null;
// the others are cleared first, so on a false return they hold null and zeros.
bool EditKx::PickItemAt(ViewPane* pane, int32_t x, int32_t y, int32_t mask, void** item, int32_t* id, int32_t* part,
                        int32_t* subPart)
{
    if (item) *item = nullptr;
    if (id) *id = 0;
    if (part) *part = 0;
    if (subPart) *subPart = 0;
    if (!pane || !theDrawers.pickingDrawer) return false;
    const int previousRole = SetDrawerRole(ROLE_PICKING);
    // Read after the role is set, since PickPass draws through the same current drawer and the
    // hits are later read from it.
    Draw3D* drawer = theDrawers.current;
    ViewPane::SetupDrawer(pane, drawer, 0);
    // A tight pass first; a near miss still hits on the wider second one.
    PickHit* best = PickPass(this, pane, x, y, mask, 1);
    if (!best) best = PickPass(this, pane, x, y, mask, 4);
    const bool found = best != nullptr;
    if (found) {
        SkipUneditablePickHits(drawer->GetPickHits(), drawer->GetPickHitCount());
        const PickHit hit = *best;
        // Among the hits on the same object that are not skipped, the lowest indexWord wins and
        // brings its own segment along: 5, 2 and 7 give 2. On a tie the earlier one stays.
        int32_t bestPart = hit.indexWord, bestSub = hit.segment;
        // The smallest part of the hit item wins.
        const PickHit* hits = drawer->GetPickHits();
        for (int i = 0; i < drawer->GetPickHitCount(); i++)
            if (hits[i].object == hit.object && !hits[i].skip && hits[i].indexWord < bestPart) {
                bestPart = hits[i].indexWord;
                bestSub = hits[i].segment;
            }
        if (item) *item = hit.object;
        if (id) *id = hit.secondWord;
        if (part) *part = bestPart;
        if (subPart) *subPart = bestSub;
    }
    // Reached with or without a hit, so picking mode and drawer role are put back either way.
    theDrawers.pickMode = 0;
    SetDrawerRole(previousRole);
    return found;
}

// Removes the highlights first and then changes the selection by mode. Returns whether anything
// changed.
bool EditKx::SelectPickedItem(int32_t selectMode, PickIdentity& identity)
{
    bool changed = ClearHighlight();
    // The call stands before the ||, here and below, because the other order would skip it once
    // changed is true.
    changed = identity.Unhighlight() || changed;
    // The highlight was just taken off this item. If the flag stayed set, SetHover would take the
    // item as still highlighted and return early.
    if (hover->identity.Equals(identity)) hover->highlighted = false;
    EditableScreen* document = GetScreen();
    // Everything is deselected before the item is selected; the other order would lose the new
    // selection.
    auto replace = [&] {
        if (document) changed = document->DeselectAll() > 0 || changed;
        changed = identity.Select(false) || changed;
    };
    switch (selectMode) {
    case 1: replace(); break;
    case 2: changed = identity.Select(true) || changed; break;
    case 3: changed = identity.Select(false) || changed; break;
    // Picking nothing clears the selection, an unselected item replaces it, and an item already
    // selected leaves the whole selection as it is.
    case 4:
        if (identity.kind == PICK_NOTHING) {
            if (document) changed = document->DeselectAll() > 0 || changed;
        } else if (!identity.IsSelected()) {
            replace();
        }
        break;
    default: break;
    }
    return changed;
}

bool EditKx::SelectPickedItemWithStatus(int32_t selectMode, PickIdentity& identity, int32_t)
{
    const bool changed = SelectPickedItem(selectMode, identity);
    std::string text;
    Animatable* item = nullptr;
    if (identity.kind == PICK_COMPONENT) item = identity.component;
    else if (identity.kind >= PICK_BONE && identity.kind <= PICK_BONE_HANDLE) item = identity.bone;
    else if (identity.kind == PICK_ELEMENT || identity.kind == PICK_ELEMENT_PART) item = identity.element;
    // Tested after the selection has been made. If the pick left the item unselected, the text
    // stays empty and clears the left status.
    if (item && identity.IsSelected()) {
        // The kind, as hover names it ("cube: cube01"), not the class.
        text = std::string(item->GetKindName()) + ": " + item->GetName();
    }
    // The text goes through "%s" because a name containing a percent sign would otherwise be read
    // as a format.
    SetStatusLeft("%s", text.c_str());
    SetStatusRight("%s", "");
    redrawStatus = true;
    return changed;
}

// Moves the highlight to another identity and returns whether a highlight changed. The old
// identity must lose its highlight before it is overwritten.
bool EditKx::SetHover(const PickIdentity& identity)
{
    if (hover->highlighted && hover->identity.Equals(identity)) return false;
    bool changed = false;
    if (hover->highlighted) changed = hover->identity.Unhighlight();
    hover->identity = identity;
    hover->highlighted = identity.kind != PICK_NOTHING;
    if (hover->highlighted) changed = hover->identity.Highlight() || changed;
    return changed;
}

bool EditKx::DropHover()
{
    bool changed = false;
    if (hover->highlighted) {
        changed = hover->identity.Unhighlight();
        hover->highlighted = false;
    }
    // The identity is cleared even when it was not highlighted, but only a removed highlight can
    // make the result true.
    hover->Clear();
    return changed;
}

bool EditKx::TakeHoverPick(const PickIdentity& pick)
{
    // Noted before the hover is cleared, so that the status text below is rewritten only when the
    // item changes, not when the pointer moves between parts of it.
    const void* before = hover->highlighted ? hover->identity.GetItem() : nullptr;
    bool changed = false;
    if (hover->highlighted && !hover->identity.Equals(pick)) {
        hover->identity.Unhighlight();
        hover->Clear();
        changed = true;
    }
    if (pick.kind != PICK_NOTHING) {
        hover->identity = pick;
        if (!hover->highlighted) {
            hover->identity.Highlight();
            hover->highlighted = true;
        }
    }
    if (void* item = pick.GetItem(); item && item != before) {
        Animatable* named = pick.kind == PICK_COMPONENT ? static_cast<Animatable*>(pick.component)
                            : pick.kind == PICK_ELEMENT || pick.kind == PICK_ELEMENT_PART
                                ? static_cast<Animatable*>(pick.element)
                                : static_cast<Animatable*>(pick.bone);
        SetStatusLeft("%s: %s", named->GetKindName(), named->GetName());
        SetStatusRight("%s", "");
        redrawStatus = true;
    }
    // True for every pick of something, even the same item again; for an empty pick it is true
    // only if a highlight was removed.
    return pick.kind != PICK_NOTHING || changed;
}

// In widget mode it highlights the widget part under the pointer; otherwise, if asked for, it
// shows the world position. The result is 1 on every path.
int32_t EditKx::MouseMove(ViewPane* pane, int32_t x, int32_t y, int32_t)
{
    if (widgetMode) {
        if (!GetScreen() || !pane) return 1;
        void* item = nullptr;
        int32_t id = 0, part = 0, subPart = 0;
        if (PickItemAt(pane, x, y, 14, &item, &id, &part, &subPart) && pane->overlay) {
            PickIdentity identity;
            identity.SetWidgetPart(pane->overlay.get(), part, subPart);
            ClearHighlight();
            redrawViews = SetHover(identity) || redrawViews;
            redrawViews = true;
        } else {
            // A miss asks for a redraw only if a highlight was removed, and a redraw already
            // pending is kept.
            redrawViews = ClearHighlight() || redrawViews;
        }
    } else if (showPosition && pane) {
        // ScreenToWorld changes the point in place, starting from the view's center.
        Point3 point = pane->view.center;
        pane->ScreenToWorld(point, float(x), float(y));
        char text[96];
        std::snprintf(text, sizeof text, "Position %.2f %.2f %.2f", double(point.x), double(point.y), double(point.z));
        SetStatusRight("%s", text);
        redrawStatus = true;
    }
    return 1;
}
