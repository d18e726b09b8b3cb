/*
 * Writes the layer states through two local helpers, one for a whole mask and one for a single
 * layer. Both are told by a member pointer which byte of the entries to change, and the public
 * setters pair that byte with its own mask. Readers look at the bytes alone.
 */
#include "foundation/LayerTable.h"

namespace {

int32_t SetFromMask(LayerEntry* entries, uint8_t LayerEntry::*state, int32_t mask)
{
    // Mask 261 (binary 100000101) sets layers 0 and 2, clears the other six and is stored as 5.
    for (int n = 0; n < LayerTable::kLayerCount; n++) entries[n].*state = (mask >> n) & 1;
    return mask & 255;
}

bool SetOne(LayerEntry* entries, uint8_t LayerEntry::*state, int32_t* mask, int32_t layer, bool flag)
{
    // Tested before the indexing and the shift, which both need 0..7.
    if (!LayerTable::IsValidLayer(layer)) return false;
    entries[layer].*state = flag;
    if (flag)
        *mask |= 1 << layer;
    else
        *mask &= ~(1 << layer);
    return true;
}

}  // namespace

int32_t LayerTable::SetUsedMask(int32_t mask)
{
    return usedMask = SetFromMask(entries, &LayerEntry::inUse, mask);
}

int32_t LayerTable::SetLockedMask(int32_t mask)
{
    return lockedMask = SetFromMask(entries, &LayerEntry::locked, mask);
}

int32_t LayerTable::SetVisibleMask(int32_t mask)
{
    return visibleMask = SetFromMask(entries, &LayerEntry::visible, mask);
}

bool LayerTable::SetLocked(int32_t layer, bool flag)
{
    return SetOne(entries, &LayerEntry::locked, &lockedMask, layer, flag);
}

bool LayerTable::SetVisible(int32_t layer, bool flag)
{
    return SetOne(entries, &LayerEntry::visible, &visibleMask, layer, flag);
}

bool LayerTable::IsLocked(int32_t layer) const
{
    return IsValidLayer(layer) && entries[layer].locked != 0;
}

bool LayerTable::IsVisible(int32_t layer) const
{
    return IsValidLayer(layer) && entries[layer].visible != 0;
}
