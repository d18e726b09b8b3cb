// Picking records. Picking is done by drawing: a draw routine fills the
// drawer's current record before each pickable thing and switches recording
// on around it; the drawer turns what falls in the pick rectangle into hits.
#pragma once

#include <cstdint>
#include <vector>

// The drawer's current record and the element of its hit list. The object is
// the thing drawn (a mesh, a component, a bone, an element, a widget).
struct PickHit {
    void* object = nullptr;
    int32_t secondWord = 0;   // a sub-item, such as a spline of a path
    int32_t thirdWord = 0;
    int32_t indexWord = 0;    // point, edge or face index, or a part number
    float hitX = 0.0f;        // eye-space hit point; larger depth is nearer
    float hitY = 0.0f;
    float hitDepth = 0.0f;
    int32_t pixelX = 0;
    int32_t pixelY = 0;
    float distance = 0.0f;    // pixels from the pick point
    int32_t hitCount = 0;
    int32_t segment = 0;      // a widget ring's or circle's segment under the pointer
    uint8_t skip = 0;
    uint8_t priority = 0;

    // Everything but the distance becomes 0.
    void Clear()
    {
        float keep = distance;
        *this = PickHit{};
        distance = keep;
    }
};

// The picking state every drawer keeps. The pick rectangle is the drawer's
// clip rectangle.
struct PickState {
    std::vector<PickHit> hits;  // the allocated records; hits.size() is the capacity
    int32_t hitLimit = 0;
    int32_t hitCount = 0;
    PickHit current;
    int32_t pickX = 0, pickY = 0;
    bool recording = false;
    bool compareSecond = false;
    bool mergePixels = false;
};

// Pick-list filters over the drawer's hits, whose objects are Animatables.
// Skip marks hits of items that are hidden or locked, by their own flags or
// their layer's; priority marks hits of selected items. Both return how many
// hits they marked.
int SkipUneditablePickHits(PickHit* hits, int count);
int PrioritiseSelectedPickHits(PickHit* hits, int count);
