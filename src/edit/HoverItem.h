// The item an editor highlights under the cursor.
#pragma once

#include <cstdint>

struct HoverItem {
    void* item = nullptr;  // what is highlighted; null for nothing
    int32_t part = 0;
    bool highlighted = false;

    void Clear()
    {
        item = nullptr;
        part = 0;
        highlighted = false;
    }
};
