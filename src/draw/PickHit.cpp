/*
 * Flags pick hits in place from the state of the item each one refers to; hits without an object
 * are passed over, and marks from earlier calls are never cleared, so both filters can run on one
 * list.
 */
#include "draw/PickHit.h"

#include "foundation/Animatable.h"

int SkipUneditablePickHits(PickHit* hits, int count)
{
    int flagged = 0;
    for (int i = 0; i < count; i++) {
        auto* item = static_cast<Animatable*>(hits[i].object);
        if (item && !item->IsEditable()) {
            hits[i].skip = 1;
            flagged++;
        }
    }
    return flagged;
}

int PrioritiseSelectedPickHits(PickHit* hits, int count)
{
    int flagged = 0;
    for (int i = 0; i < count; i++) {
        auto* item = static_cast<Animatable*>(hits[i].object);
        if (item && item->IsSelected()) {
            hits[i].priority = 1;
            flagged++;
        }
    }
    return flagged;
}
