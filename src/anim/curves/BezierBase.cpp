/*
 * Places the keys of a curve in time and rebuilds what depends on it. A segment length counts both
 * end keys, so a length of 10 puts the next key 9 frames on, and key frames are sums of lengths
 * from startFrame. A userSegmentLength of 0 leaves the length to be chosen automatically. Most
 * edits change lengths or startFrame, then call Recompute to derive frames, tables and arc
 * lengths. During a key run the last key's place is remembered, so that appending need not walk
 * the curve.
 */
#include "anim/curves/BezierBase.h"

#include "foundation/Messages.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const kJoinRefused = "Key not deleted: the joined segment would be too long";

void Notice(const char* curveName, const char* text)
{
    const std::string message = std::string(curveName) + ": " + text;
    ShowMessage(message.c_str());
}

} // namespace

int32_t BezierBase::AutoSegmentLength(const KnotBase* k, const KnotBase* n)
{
    return IsSmoothMode(k->mode) || IsSmoothMode(n->mode) ? 10 : 2;
}

uint32_t BezierBase::DeselectAllKnots()
{
    uint32_t count = 0;
    for (int32_t i = 0; i < knotCount; i++) {
        KnotBase* k = GetKnot(i);
        if (k->selected) count++;
        k->selected = false;
        k->segmentSelected = false;
    }
    return count;
}

void BezierBase::MarkLastKnot()
{
    // Skipped during a run, where a walk for each new key would add up; EndKeyRun does it once.
    if (keyRun) return;
    for (int32_t i = 0; i < knotCount; i++) GetKnot(i)->last = i == knotCount - 1;
}

void BezierBase::BeginKeyRun()
{
    keyRun = true;
    runLastIndex = -1;
}

void BezierBase::EndKeyRun()
{
    if (!keyRun) return;
    // Cleared first, because MarkLastKnot returns at once while a run is on.
    keyRun = false;
    runLastIndex = -1;
    MarkLastKnot();
}

// Answers for frames at or past the last key without a search. False sends the caller back to
// walking from the start.
bool BezierBase::RunLastKey(int32_t frame, int32_t* index, int32_t* lastFrame) const
{
    if (!keyRun || knotCount == 0) return false;
    // The remembered frame holds while its index is still the last one; otherwise it is summed
    // again. With startFrame 0 and lengths 10 and 5 before it, the last key is at 13.
    if (runLastIndex != knotCount - 1) {
        int32_t f = startFrame;
        for (int32_t i = 0; i < knotCount - 1; i++) f += GetKnot(i)->segmentLength - 1;
        runLastIndex = knotCount - 1;
        runLastFrame = f;
    }
    if (frame < runLastFrame) return false;
    // A one-frame segment before it puts an earlier key at the same frame,
    // which the walks would find first.
    if (frame == runLastFrame && runLastIndex > 0 && GetKnot(runLastIndex - 1)->segmentLength < 2) return false;
    *index = runLastIndex;
    *lastFrame = runLastFrame;
    return true;
}

void BezierBase::ReleaseRecompute()
{
    // The count drops before the call, since Recompute would otherwise put itself off again. With
    // two holds, the first release does nothing and the second runs one pass for all requests made
    // meanwhile.
    if (recomputeHolds > 0 && --recomputeHolds == 0 && recomputePending) Recompute();
}

void BezierBase::Recompute()
{
    if (recomputeHolds > 0) {
        recomputePending = true;
        return;
    }
    recomputePending = false;
    const int32_t n = knotCount;
    // Automatic lengths.
    for (int32_t i = 1; i < n; i++) {
        // Lengths are settled before any frame is summed. A nonzero user length is left alone, so
        // segmentLength must already agree with it.
        KnotBase* k = GetKnot(i - 1);
        if (k->userSegmentLength == 0) k->SetSegmentLength(AutoSegmentLength(k, GetKnot(i)));
    }
    if (closed && n > 0) {
        KnotBase* lastKnot = GetKnot(n - 1);
        if (lastKnot->userSegmentLength == 0) lastKnot->SetSegmentLength(AutoSegmentLength(lastKnot, GetKnot(0)));
    }

    // Key frames and tables.
    if (n == 1) {
        KnotBase* k = GetKnot(0);
        k->frame = startFrame;
        BuildKnotTable(k, 1, nullptr);
    } else if (n >= 2) {
        // Each key lands where the segment before it ends: startFrame 0 with lengths 10 and 5
        // gives keys at 0, 9 and 13.
        int32_t f = startFrame;
        for (int32_t i = 0; i <= n - 2; i++) {
            KnotBase* k = GetKnot(i);
            k->frame = f;
            BuildKnotTable(k, k->segmentLength, GetKnot(i + 1));
            f += k->segmentLength - 1;
        }
        KnotBase* lastKnot = GetKnot(n - 1);
        lastKnot->frame = f;
        // A closed curve of two knots has no closing segment.
        if (closed && n >= 3)
            BuildKnotTable(lastKnot, lastKnot->segmentLength, GetKnot(0));
        else
            BuildKnotTable(lastKnot, 1, nullptr);
    }

    // Arc lengths: only point curves measure them.
    totalArcLength = 0.0f;
    if (GetKind() == 2 && n > 0) {
        for (int32_t i = 0; i <= n - 2; i++) totalArcLength += GetKnot(i)->GetArcLength(GetKnot(i + 1));
        KnotBase* lastKnot = GetKnot(n - 1);
        if (closed)
            totalArcLength += lastKnot->GetArcLength(GetKnot(0));
        else
            lastKnot->arcLength = 0.0f;
    }
    changed = true;
}

// Settles one knot's length ahead of Recompute, so that UpdateKnotTangents can work from current
// spans while the rest of the curve waits.
void BezierBase::SetAutoSegmentLength(int32_t index)
{
    if (knotCount < 2 || index < 0 || index >= knotCount) return;
    KnotBase* k = GetKnot(index);
    int32_t length;
    if (k->userSegmentLength != 0)
        length = k->userSegmentLength;
    else if (index == knotCount - 1)
        length = closed ? AutoSegmentLength(k, GetKnot(0)) : 2;
    else
        length = AutoSegmentLength(k, GetKnot(index + 1));
    k->SetSegmentLength(length);
}

// A key's tangents depend on both neighbours, so a changed key makes theirs stale too. On a closed
// curve the neighbours wrap round the ends. One Recompute follows once the tangents are done.
bool BezierBase::RefreshKnot(int32_t index)
{
    if (index < 0 || index >= knotCount) return false;
    const int32_t lastIndex = knotCount - 1;
    UpdateKnotTangents(index);
    if (index != lastIndex)
        UpdateKnotTangents(index + 1);
    else if (closed)
        UpdateKnotTangents(0);
    if (index >= 1)
        UpdateKnotTangents(index - 1);
    else if (closed)
        UpdateKnotTangents(lastIndex);
    Recompute();
    return true;
}

bool BezierBase::SetKnotUserLength(int32_t index, int32_t length)
{
    KnotBase* k = GetKnot(index);
    if (!k) return false;
    k->SetUserSegmentLength(this, length);
    Recompute();
    return true;
}

int32_t BezierBase::FindKnotAtFrame(int32_t frame) const
{
    int32_t last = 0, lastFrame = 0;
    if (RunLastKey(frame, &last, &lastFrame)) return frame == lastFrame ? last : -1;
    int32_t f = startFrame;
    for (int32_t i = 0; i < knotCount; i++) {
        const KnotBase* k = GetKnot(i);
        if (f == frame) return i;
        f += k->segmentLength - 1;
    }
    return -1;
}

int32_t BezierBase::LocateKey(int32_t frame, int32_t* start, bool* atKey) const
{
    int32_t last = 0, lastFrame = 0;
    if (RunLastKey(frame, &last, &lastFrame))
        return LocateFromLastKey(frame, last, lastFrame, GetKnot(last)->segmentLength, start, atKey);
    int32_t f = startFrame;
    for (int32_t i = 0; i < knotCount; i++) {
        // end is the next key's frame and belongs to that key, hence the strict test. Testing
        // frame == f separately catches a segment of length 1, where end equals f.
        const int32_t end = f + GetKnot(i)->segmentLength - 1;
        if (frame == f || (frame > f && frame < end)) {
            *start = f;
            *atKey = frame == f;
            return i;
        }
        // Leaving before f advances makes start the last key's frame when nothing is found, which
        // SetKeyWith needs for appending. atKey is not written then.
        if (i == knotCount - 1) break;
        f = end;
    }
    *start = f;
    return -1;
}

int32_t BezierBase::GetKnotFrame(int32_t index) const
{
    if (index < 0 || index > knotCount || knotCount == 0) return -1;
    int32_t f = startFrame;
    for (int32_t i = 0; i < index; i++) f += GetKnot(i)->segmentLength - 1;
    return f;
}

int32_t BezierBase::SegmentAtFrame(int32_t frame, int32_t& offset) const
{
    if (frame < startFrame) return -1;
    int32_t f = startFrame;
    for (int32_t i = 0; i < knotCount; i++) {
        const int32_t length = GetKnot(i)->segmentLength;
        // With startFrame 0 and lengths 10, 10 and 1, frame 12 gives index 1 and offset 3. Frame
        // 18, the last key's own, gives -1, as a length of 1 spans no frames.
        if (frame < f + length - 1) {
            offset = frame - f;
            return i;
        }
        f += length - 1;
    }
    return -1;
}

int32_t BezierBase::FrameTableEntry(int32_t frame, int32_t& entry) const
{
    if (knotCount == 0 || frame < startFrame) return -1;
    const int32_t index = SegmentAtFrame(frame, entry);
    if (index >= 0) return index;
    // Past the end the last knot's final entry holds. With a length of 1 that is entry 0, and the
    // last key's own frame is served this way too.
    entry = GetKnot(knotCount - 1)->segmentLength - 1;
    return knotCount - 1;
}

bool BezierBase::FindSegmentAtFrame(int32_t frame, KnotBase*& knot, int32_t& offset, KnotBase*& next)
{
    int32_t at = 0;
    const int32_t index = SegmentAtFrame(frame, at);
    if (index < 0) return false;
    knot = GetKnot(index);
    offset = at;
    next = GetKnot(index + 1);
    return true;
}

bool BezierBase::DeleteKeyAtFrame(int32_t frame)
{
    const int32_t index = FindKnotAtFrame(frame);
    if (index < 0) return false;
    const int32_t before = knotCount;
    DeleteKnot(index);
    // DeleteKnot returns nothing, so the count shows whether the key really went.
    return knotCount < before;
}

void BezierBase::SetKeyModeAtFrame(int32_t frame, KnotMode mode, int32_t)
{
    const int32_t index = FindKnotAtFrame(frame);
    if (index >= 0) GetKnot(index)->mode = mode;
}

int32_t BezierBase::DeleteKeysInRange(int32_t first, int32_t last)
{
    std::vector<int32_t> found;
    int32_t f = startFrame;
    for (int32_t i = 0; i < knotCount; i++) {
        if (f > last) break;
        if (f >= first) found.push_back(i);
        f += GetKnot(i)->userSegmentLength - 1;
    }
    if (found.empty()) return 0;
    // The keys' segments all join the one before the run (or move the start);
    // refuse the whole range when that segment would be too long, so that no
    // key moves. A run reaching the last key leaves no segment behind.
    const int32_t runFirst = found.front(), runLast = found.back();
    if (runLast < knotCount - 1) {
        const int32_t base = runFirst > 0 ? runFirst - 1 : 0;
        // Joined segments share a key, so one is taken off for each: lengths 10 and 10 make 19. A
        // run starting at key 0 has no segment before it, and the sum begins with that key's own.
        int32_t merged = GetKnot(base)->userSegmentLength;
        for (int32_t k = base + 1; k <= runLast; k++) merged += GetKnot(k)->userSegmentLength - 1;
        if (merged > kMaxUserSegmentLength) {
            Notice(CurveName(), kJoinRefused);
            return 0;
        }
    }
    int32_t deleted = 0;
    // Back to front, so that the indices still to be deleted stay valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const int32_t before = knotCount;
        DeleteKnot(*it);
        if (knotCount < before) deleted++;
    }
    return deleted;
}

void BezierBase::InsertFrames(int32_t frame, int32_t count)
{
    // The whole curve moves and no length changes, so shifting the stored frames does the work of
    // a Recompute.
    if (frame <= startFrame) {
        startFrame += count;
        for (int32_t i = 0; i < knotCount; i++) GetKnot(i)->frame += count;
        return;
    }
    int32_t f = startFrame;
    for (int32_t i = 0; i < knotCount; i++) {
        if (i >= 1 && frame <= f) {
            KnotBase* previous = GetKnot(i - 1);
            // Lengthening the segment before the first key at or after the frame pushes that key
            // and all later ones back. With user lengths of 10 and keys at 0, 9 and 18, inserting
            // 5 frames at 4 makes the length 15 and the keys 0, 14 and 23.
            previous->SetUserSegmentLength(this, previous->userSegmentLength + count);
            Recompute();
            return;
        }
        f += GetKnot(i)->userSegmentLength - 1;
    }
}

void BezierBase::DeleteFrames(int32_t frame, int32_t count)
{
    // Asked before the deletion, since afterwards an empty range and a refused one would look
    // alike.
    const bool keysInRange = FindKeyInRange(frame, frame + count - 1);
    // When the keys could not go, no frames go either.
    if (DeleteKeysInRange(frame, frame + count - 1) == 0 && keysInRange) return;
    if (frame + count <= startFrame) {
        startFrame -= count;
        for (int32_t i = 0; i < knotCount; i++) GetKnot(i)->frame -= count;
        return;
    }
    int32_t f = startFrame;
    for (int32_t i = 0; i < knotCount; i++) {
        if (i >= 1 && frame <= f) {
            KnotBase* previous = GetKnot(i - 1);
            // Length 2 is the least, so the two keys stay at least one frame apart. With user
            // lengths of 10 and keys at 0, 9 and 18, deleting 5 frames from 7 removes the key at
            // 9, joins a length of 19 and cuts it to 14: the last key moves to 13.
            previous->SetUserSegmentLength(this, std::max(previous->userSegmentLength - count, 2));
            Recompute();
            return;
        }
        f += GetKnot(i)->userSegmentLength - 1;
    }
}

void BezierBase::GetNeighbourSegmentLengths(int32_t index, float& in, float& out) const
{
    in = out = 1.0f;
    if (spatial || index < 0 || index >= knotCount || knotCount < 2) return;
    const int32_t lastIndex = knotCount - 1;
    auto span = [this](int32_t i) { return float(GetKnot(i)->segmentLength - 1); };
    // An end of an open curve has a single segment, which serves for both sides and makes the
    // mirror ratio 1.
    out = (!closed && index == lastIndex) ? span(index - 1) : span(index);
    if (index >= 1)
        in = span(index - 1);
    else
        in = closed ? span(lastIndex) : span(0);
}

bool BezierBase::SetKnotHighlight(int32_t index, bool flag)
{
    KnotBase* k = GetKnot(index);
    if (!k || k->highlighted == flag) return false;
    k->highlighted = flag;
    return true;
}

bool BezierBase::SetSegmentHighlight(int32_t index, bool flag)
{
    KnotBase* k = GetKnot(index);
    if (!k || k->segmentHighlighted == flag) return false;
    k->segmentHighlighted = flag;
    return true;
}

// Tells apart the first key, a key before the start, on an existing key, inside a segment and past
// the end. The callbacks do the part that depends on the knot type; the lengths are set here so
// that keys already present keep their frames.
void BezierBase::SetKeyWith(int32_t frame, bool refresh, const char* curveName,
                            const std::function<void(int32_t, int32_t)>& insert,
                            const std::function<void(int32_t)>& assign)
{
    if (frame < 0) {
        Notice(curveName, "Negative key ignored");
        return;
    }
    // A run's last key (when known) is kept up to date through a key set
    // past it or inside its segment; a key set before it leaves it to be
    // found again.
    const int32_t knownLast = keyRun && runLastIndex == knotCount - 1 ? runLastIndex : -1;
    if (knotCount == 0) {
        insert(0, frame);
        startFrame = frame;
        runLastIndex = 0, runLastFrame = frame;
        Recompute();
        return;
    }
    // A segment can't span more than kMaxUserSegmentLength frames; a key that
    // would need a longer one is refused rather than set at another frame.
    auto tooFar = [&](int32_t length) {
        if (length <= kMaxUserSegmentLength) return false;
        NoticeKeyTooFar();
        return true;
    };

    if (frame < startFrame) {
        // With startFrame 10 and frame 4 the length is 7, which leaves the old first key at 10.
        const int32_t length = startFrame - frame + 1;
        if (tooFar(length)) return;
        insert(0, frame);
        KnotBase* k = GetKnot(0);
        // Both fields are needed: a nonzero user length stops Recompute from choosing one, and
        // segmentLength is what frames are summed from.
        k->userSegmentLength = length;
        k->SetSegmentLength(length);
        startFrame = frame;
        runLastIndex = -1;
        Recompute();
        if (refresh) RefreshKnot(0);
        return;
    }

    int32_t f = startFrame;
    bool atKey = false;
    const int32_t i = LocateKey(frame, &f, &atKey);
    if (i >= 0 && atKey) {
        assign(i);
        Recompute();
        if (refresh) RefreshKnot(i);
        return;
    }
    if (i >= 0) {
        // Taken before insert, which recomputes and may change the lengths.
        const int32_t end = f + GetKnot(i)->segmentLength - 1;
        insert(i + 1, frame);
        KnotBase* before = GetKnot(i);
        // The two parts share the new key: a segment from 0 to 9 split at 4 gets lengths 5 and 6,
        // and the key at 9 stays there.
        before->userSegmentLength = frame - f + 1;
        before->SetSegmentLength(frame - f + 1);
        KnotBase* added = GetKnot(i + 1);
        added->userSegmentLength = end - frame + 1;
        added->SetSegmentLength(end - frame + 1);
        if (knownLast >= 0 && i == knownLast)
            runLastIndex = i + 1, runLastFrame = f + before->segmentLength - 1;
        else
            runLastIndex = -1;
        Recompute();
        if (refresh) RefreshKnot(i + 1);
        return;
    }

    // Past the end: append after the last key, which sits at frame f.
    const int32_t previous = knotCount - 1;
    const int32_t length = frame - f + 1;
    if (tooFar(length)) return;
    insert(knotCount, frame);
    KnotBase* k = GetKnot(previous);
    k->userSegmentLength = length;
    k->SetSegmentLength(length);
    if (knownLast >= 0)
        runLastIndex = previous + 1, runLastFrame = f + k->segmentLength - 1;
    else
        runLastIndex = -1;
    Recompute();
    // Refreshing the old last key also reaches the new key after it and the key before it.
    if (refresh) RefreshKnot(previous);
}

bool BezierBase::PrepareKnotDeletion(int32_t index, const char* curveName)
{
    if (index > 0) {
        // The segment before takes over the deleted one, so later keys keep their frames. This has
        // to run while the knot is still in the array, as its length is read here.
        const int32_t merged = GetKnot(index - 1)->userSegmentLength + GetKnot(index)->userSegmentLength - 1;
        // The last key's deletion leaves the previous one last: its length
        // then places no key.
        if (merged > kMaxUserSegmentLength && index < knotCount - 1) {
            Notice(curveName, kJoinRefused);
            return false;
        }
        SetKnotUserLength(index - 1, merged);
    } else {
        // Without its first key the curve starts at the second: startFrame 0 and length 10 give 9.
        startFrame += GetKnot(0)->userSegmentLength - 1;
    }
    return true;
}

bool BezierBase::FindKeyInRange(int32_t first, int32_t last) const
{
    int32_t f = startFrame;
    for (int32_t i = 0; i < knotCount; i++) {
        if (f > last) return false;
        if (f >= first) return true;
        f += GetKnot(i)->userSegmentLength - 1;
    }
    return false;
}

void BezierBase::NoticeKeyTooFar() const { Notice(CurveName(), "Key too far from its neighbour ignored"); }

const char* BezierBase::CurveName() const
{
    switch (GetKind()) {
    case 0: return "BezierB";
    case 3: return "BezierQ";
    default: return "Bezier";
    }
}
