/*
 * Keeps a timeline row's length and its flag bytes in step, and supplies the base row's empty
 * value and key operations. SetLength and LengthenForKey both go through ResizeFrameFlags, which
 * decides by kind whether the row holds bytes, and store the new length only afterwards.
 * AllocFrameFlags depends on that order, because it reads length as the old size when it works out
 * what to keep.
 */
#include "anim/tracks/Track.h"

#include <algorithm>

Track::Track(int32_t kind) : kind(kind) {}

float Track::GetFloatValue(int32_t) { return 0.0f; }
void Track::ReplaceKeyValue(int32_t, float, bool) {}
void Track::SetKey(int32_t, float, bool) {}
void Track::DeleteKey(int32_t) {}
uint8_t Track::SetFrameFlags(int32_t, uint8_t) { return 0; }

void Track::RebuildKeyFlags()
{
    if (kind == CK_SUMMARY || kind == CK_ELEMENT) std::fill(frameFlags.begin(), frameFlags.end(), 0);
}

void Track::ResizeFrameFlags(int32_t count)
{
    if (expression) return;
    if (kind == CK_SUMMARY || kind == CK_ELEMENT) {
        changed |= AllocFrameFlags(count);
    } else if (kind == CK_CONSTANT && length != 0) {
        // A constant channel has no key bits.
        frameFlags.clear();
        changed = true;
    }
}

bool Track::IsKeyFrame(int32_t frame) const
{
    if (frame < 0 || frame >= length || size_t(frame) >= frameFlags.size()) return false;
    switch (GetControllerKind()) {
    case CK_SUMMARY:
    case CK_ELEMENT:
    case CK_CURVE:
    case CK_JOINT_ANGLE:
        return (frameFlags[size_t(frame)] & FRAME_KEY) != 0;
    default:
        return false;
    }
}

void Track::SetLength(int32_t count)
{
    const int32_t n = std::max(count, 1);
    ResizeFrameFlags(n);
    if (length != n) {
        length = n;
        changed = true;
    }
}

bool Track::AllocFrameFlags(int32_t count)
{
    // A new row has length 1 and no bytes, so SetLength(1) on a summary row still passes this test
    // and allocates its one byte.
    if (count == length && (count < 1 || !frameFlags.empty())) return false;
    if (count < 1) {
        frameFlags.clear();
        return true;
    }
    // The bytes of the old length that fit are kept, the rest are 0.
    const size_t keep = size_t(std::clamp(std::min(count, length), 0, count));
    frameFlags.resize(size_t(count), 0);
    std::fill(frameFlags.begin() + std::ptrdiff_t(std::min(keep, frameFlags.size())), frameFlags.end(), 0);
    return true;
}

void Track::LengthenForKey(int32_t frame)
{
    if (frame < length) return;
    // A key at frame 12 of a 10-frame row gives length 13.
    const int32_t n = std::max(frame + 1, 1);
    ResizeFrameFlags(n);
    if (length != n) {
        length = n;
        changed = true;
    }
}
