// The layer table of a document: eight layers, each in use or not, locked or
// not, visible or not. Items read the locked and visible bytes for their layer.
#pragma once

#include <cstdint>

struct LayerEntry {
    uint8_t inUse = 0;
    uint8_t locked = 0;
    uint8_t visible = 1;
};

struct LayerTable {
    static constexpr int kLayerCount = 8;
    LayerEntry entries[kLayerCount];
};
