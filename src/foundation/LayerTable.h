// The layer table of a document: eight layers, each in use or not, locked or
// not, visible or not. Items read the locked and visible bytes for their layer.
// Each state is kept twice, as one byte per layer and as one bit per layer in
// a mask; every setter changes both together.
#pragma once

#include <cstdint>

struct LayerEntry {
    uint8_t inUse = 0;
    uint8_t locked = 0;
    uint8_t visible = 1;
};

struct LayerTable {
    static constexpr int kLayerCount = 8;

    // Each state of layer n from bit n of the mask; the stored mask and the
    // result are mask & 255.
    int32_t SetUsedMask(int32_t mask);
    int32_t SetLockedMask(int32_t mask);
    int32_t SetVisibleMask(int32_t mask);

    // False, with nothing changed, for a layer outside 0..7.
    bool SetLocked(int32_t layer, bool flag);
    bool SetVisible(int32_t layer, bool flag);

    // False for a layer outside 0..7.
    bool IsLocked(int32_t layer) const;
    bool IsVisible(int32_t layer) const;

    static bool IsValidLayer(int32_t layer) { return layer >= 0 && layer < kLayerCount; }

    LayerEntry entries[kLayerCount];
    int32_t usedMask = 0;
    int32_t lockedMask = 0;
    int32_t visibleMask = 255;
    // Kept as stored (the project file may hold any number); whoever gives new
    // items this layer clamps it to 0..7.
    int32_t defaultLayer = 0;
};
