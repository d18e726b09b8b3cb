// ChannelValue: the value of one channel as the channel callbacks, controller
// snapshots and scripts exchange it: the type and one member per type, of
// which only the type's is meaningful.
#pragma once

#include "anim/tracks/Track.h"
#include "foundation/Math3D.h"

#include <cstdint>

class Element;
class TrackVariable;

struct ChannelValue {
    int32_t type = CT_FLOAT;
    Point3 point;
    float number = 0.0f;
    Quaternion rotation;
    int32_t flag = 0;  // 0 or 1
};

// A channel's callbacks. user is the controller's user field (the bone of a
// joint channel, the target name of a morph channel, null for the element's
// own channels).
using ChannelApply = void (*)(Element* element, void* user, TrackVariable* track, int32_t frame);
using ChannelGet = void (*)(Element* element, void* user, ChannelValue* out);
using ChannelSet = void (*)(Element* element, void* user, const ChannelValue& value);
