// Key and track chunks: reading a track chunk into a new channel and writing a
// channel's curve back, key by key.
#include "projectfile/TrackChunks.h"

#include "anim/curves/Bezier.h"
#include "anim/curves/BezierB.h"
#include "anim/curves/BezierQ.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "platform/System.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ChunkTrail.h"
#include "projectfile/ProjectKeywords.h"
#include "projectfile/RecordCursor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What one key chunk carries.
struct KeyChunk {
    int32_t frame = 0;
    KnotMode mode = KnotMode::Smooth;
    Point3 value, outTangent, inTangent, step;
    Quaternion rotation, rotationStep;
    int32_t boolValue = 0;
    bool outGiven = false, inGiven = false, stepGiven = false;
};

bool StartsNumber()
{
    const int32_t kind = CurrentToken();
    return kind == GPScan::ICONST_SY || kind == GPScan::RCONST_SY || kind == GPScan::PLUS_SY ||
           kind == GPScan::MINUS_SY;
}

// A value of the key's kind: keyword is the key chunk's.
bool ReadKeyValue(int32_t keyword, Point3* point, Quaternion* q, int32_t* boolValue)
{
    switch (keyword) {
    case KW_FLOATKEY: return ReadFloat(&point->x);
    case KW_POINTKEY: return ReadPoint(point);
    case KW_QKEY: return ReadQuaternion(q);
    default: return ReadInt(boolValue);
    }
}

bool CanStartValue(int32_t keyword)
{
    return keyword == KW_FLOATKEY ? StartsNumber() : CurrentToken() == GPScan::LPAREN_SY;
}

int32_t StepKeyword(int32_t keyword)
{
    switch (keyword) {
    case KW_FLOATKEY: return KW_STEP;
    case KW_POINTKEY: return KW_STEPPOINT;
    case KW_QKEY: return KW_STEPQ;
    default: return KW_NOT_A_KEYWORD;
    }
}

// With "{" current, the key keyword consumed.
bool ReadKeyChunk(int32_t keyword, KeyChunk* key)
{
    if (!ExpectOpenBrace()) return false;
    if (!ReadInt(&key->frame)) return false;
    if (!ReadKeyValue(keyword, &key->value, &key->rotation, &key->boolValue)) return false;
    if (keyword == KW_FLOATKEY || keyword == KW_POINTKEY) {
        Point3* tangents[2] = {&key->outTangent, &key->inTangent};
        bool* given[2] = {&key->outGiven, &key->inGiven};
        for (int i = 0; i < 2 && CanStartValue(keyword); i++) {
            if (!ReadKeyValue(keyword, tangents[i], nullptr, nullptr)) return false;
            *given[i] = true;
        }
    }
    if (CurrentToken() == GPScan::SCONST_SY) {
        key->mode = ParseKeyMode(ProjectReader.stringText.c_str());
        AdvanceToken();
    }
    if (keyword == KW_BOOLEANKEY) key->mode = KnotMode::Step;
    const int32_t stepKeyword = StepKeyword(keyword);
    while (ReadIsGood() && CurrentToken() == GPScan::IDENT_SY) {
        if (LookupKeyword() != stepKeyword) {
            SkipChunk();
            continue;
        }
        AdvanceToken();
        bool read = keyword == KW_FLOATKEY   ? ReadFloatValue(&key->step.x)
                    : keyword == KW_POINTKEY ? ReadPointValue(&key->step)
                                             : ReadQuaternionValue(&key->rotationStep);
        if (read) key->stepGiven = true;
    }
    if (!ReadIsGood() || !ExpectCloseBrace()) return false;
    // Past the last frame a channel may reach, the file is damaged.
    if (key->frame > kMaxKeyFrame) return ReadError(READ_ERROR_KEY_FRAME);
    return true;
}

// Key chunks in the plain form the writer gives them, one after another
// ("floatkey { 80 -37.033 1.4893 -1.4893 "S" }", "qkey { 6 (0 0.04998 0
// 0.99875) "S" }"), are parsed straight from the scanner's bytes: read token
// by token, they cost most of a large animation's read. Anything else (a step
// chunk, a sign apart from its number, a comment, a point without its z, a
// string with escapes) ends the run there, and the token reader takes that
// key, giving the same values and reporting errors where they stand.
class PlainKeyParser {
public:
    // Bytes enough for the keys of most tracks at once.
    static constexpr int32_t kWindow = 16 << 10;

    PlainKeyParser(const unsigned char* bytes, int32_t length, bool lineEndsAreBlanks)
        : bytes_(bytes), length_(length), lineEndsAreBlanks_(lineEndsAreBlanks), cursor_(bytes, length, 0, lineEndsAreBlanks)
    {
    }

    int32_t Position() const { return cursor_.Position(); }

    // A key chunk of the keyword from its "{" to its "}"; label: its string,
    // when it has one.
    bool Key(int32_t keyword, KeyChunk* key, std::string_view* label, bool* labelled)
    {
        RecordCursor& c = cursor_;
        if (!c.Take('{') || !c.Int(&key->frame) || key->frame < 0 || key->frame > kMaxKeyFrame) return false;
        switch (keyword) {
        case KW_FLOATKEY:
            if (!c.Float(&key->value.x)) return false;
            if (StartsNumber(c.Peek())) {
                if (!c.Float(&key->outTangent.x)) return false;
                key->outGiven = true;
                if (StartsNumber(c.Peek())) {
                    if (!c.Float(&key->inTangent.x)) return false;
                    key->inGiven = true;
                }
            }
            break;
        case KW_POINTKEY:
            if (!Point(&key->value)) return false;
            if (c.Peek() == '(') {
                if (!Point(&key->outTangent)) return false;
                key->outGiven = true;
                if (c.Peek() == '(') {
                    if (!Point(&key->inTangent)) return false;
                    key->inGiven = true;
                }
            }
            break;
        case KW_QKEY: {
            Quaternion& q = key->rotation;
            if (!c.Take('(') || !c.Float(&q.x) || !c.Float(&q.y) || !c.Float(&q.z) || !c.Float(&q.w) || !c.Take(')'))
                return false;
            break;
        }
        default:
            if (!c.Int(&key->boolValue)) return false;
            break;
        }
        *labelled = false;
        if (c.Peek() == '"') {
            const int32_t first = c.Position() + 1;
            int32_t at = first;
            for (; at < length_ && bytes_[at] != '"'; at++)
                if (bytes_[at] < 0x20 || bytes_[at] > 0x7E || bytes_[at] == '\\') return false;
            if (at >= length_) return false;
            *label = std::string_view(reinterpret_cast<const char*>(bytes_ + first), size_t(at - first));
            *labelled = true;
            const char letter[2] = {label->empty() ? '\0' : label->front(), '\0'};
            key->mode = ParseKeyMode(letter);
            c = RecordCursor(bytes_, length_, at + 1, lineEndsAreBlanks_);
        }
        if (keyword == KW_BOOLEANKEY) key->mode = KnotMode::Step;
        return c.Take('}');
    }

    // Takes the keyword when it is the next word whole.
    bool NextKeyword(std::string_view keyword) { return cursor_.TakeWord(keyword); }

private:
    static bool StartsNumber(int32_t c) { return (c >= '0' && c <= '9') || c == '-'; }

    bool Point(Point3* p)
    {
        RecordCursor& c = cursor_;
        return c.Take('(') && c.Float(&p->x) && c.Float(&p->y) && c.Float(&p->z) && c.Take(')');
    }

    const unsigned char* bytes_;
    int32_t length_;
    bool lineEndsAreBlanks_;
    RecordCursor cursor_;
};

// A key lengthens its channel to reach it: what a read may make in all is
// bounded, so a damaged file of many far keys fails instead of taking the
// memory.
// length: the channel's length as the keys read so far leave it.
bool TakeFrames(int32_t* length, int32_t frame)
{
    if (frame < *length) return true;
    ProjectReader.trackFrames += int64_t(frame) + 1 - *length;
    if (ProjectReader.trackFrames > kMaxTrackFramesPerRead) return ReadError(READ_ERROR_TOO_MANY_FRAMES);
    *length = std::max(frame + 1, 1);
    return true;
}

// The curve a key of the keyword goes to, or null when the channel has none.
BezierBase* CurveFor(const TrackVariable& track, int32_t keyword)
{
    switch (keyword) {
    case KW_FLOATKEY:
    case KW_POINTKEY: return track.pointCurve.get();
    case KW_QKEY: return track.rotationCurve.get();
    default: return track.boolCurve.get();
    }
}

std::unique_ptr<TrackVariable> MakeChannel(int32_t keyword, bool jointChannel)
{
    switch (keyword) {
    case KW_BOOLEANKEY: return std::make_unique<TrackVariable>(CK_CURVE, CT_BOOL);
    case KW_FLOATKEY:
        if (jointChannel) return std::make_unique<TrackVarBone>();
        return std::make_unique<TrackVariable>(CK_CURVE, CT_FLOAT);
    case KW_POINTKEY: return std::make_unique<TrackVariable>(CK_CURVE, CT_POINT3);
    default: return std::make_unique<TrackVariable>(CK_CURVE, CT_ROTATION);
    }
}

// The knot of the key at exactly the frame, found once for all that a key
// chunk sets on it: each setter of the track would search the curve again.
// What the setters do past the search is done here as they do it.
class KeyAt {
public:
    KeyAt(TrackVariable& track, int32_t frame) : track_(track), frame_(frame) { Find(); }

    // After an edit that may move the curve's keys (automatic tangents may
    // give segments their automatic lengths): the key is searched again.
    void Find() { index_ = track_.curve ? track_.curve->FindKnotAtFrame(frame_) : -1; }

    void SetMode(KnotMode mode, bool skipTangents)
    {
        KnotBase* knot = track_.curve ? track_.curve->GetKnot(index_) : nullptr;
        if (!knot) return;
        knot->SetMode(track_.curve, mode, skipTangents);
        if (!skipTangents) Find();
    }

    // A vector of a point knot, as TrackVariable's point setters store it.
    void SetPoint(Point3 PKnot::*field, const Point3& value)
    {
        track_.changed = true;
        PKnot* knot = Knot(track_.pointCurve.get());
        if (!knot) return;
        knot->*field = value;
        track_.pointCurve->Recompute();
        track_.needsRecompute = true;
    }

    void SetRotationStep(const Quaternion& value)
    {
        track_.changed = true;
        QKnot* knot = Knot(track_.rotationCurve.get());
        if (!knot) return;
        knot->stepValue = value;
        track_.rotationCurve->Recompute();
        track_.needsRecompute = true;
    }

private:
    // The key's knot in that curve of the track: the one found, when the
    // track's curve is that one.
    template <class Curve>
    auto Knot(Curve* curve) -> decltype(curve->GetKnot(0))
    {
        if (!curve) return nullptr;
        return curve->GetKnot(curve == track_.curve ? index_ : curve->FindKnotAtFrame(frame_));
    }

    TrackVariable& track_;
    int32_t frame_;
    int32_t index_ = -1;
};

void ApplyKey(TrackVariable& track, int32_t keyword, const KeyChunk& key, bool jointAngle)
{
    const int32_t f = key.frame;
    switch (keyword) {
    case KW_BOOLEANKEY: {
        track.SetBoolKey(f, key.boolValue);
        KeyAt(track, f).SetMode(KnotMode::Step, true);
        return;
    }
    case KW_QKEY: {
        track.SetRotationKey(f, key.rotation);
        KeyAt at(track, f);
        at.SetMode(key.mode, true);
        if (key.stepGiven) at.SetRotationStep(key.rotationStep);
        return;
    }
    case KW_POINTKEY: {
        track.SetPointKey(f, key.value, false);
        KeyAt at(track, f);
        at.SetMode(key.mode, true);
        if (key.outGiven) at.SetPoint(&PKnot::outTangent, key.outTangent);
        if (key.inGiven) at.SetPoint(&PKnot::inTangent, key.inTangent);
        if (key.stepGiven) at.SetPoint(&PKnot::stepValue, key.step);
        return;
    }
    default: {
        const bool automatic = !key.outGiven && !key.inGiven;
        track.SetKey(f, key.value.x, jointAngle || automatic);
        KeyAt at(track, f);
        at.SetMode(key.mode, jointAngle ? automatic : true);
        if (key.outGiven) at.SetPoint(&PKnot::outTangent, {key.outTangent.x, 0.0f, 0.0f});
        if (key.inGiven) at.SetPoint(&PKnot::inTangent, {key.inTangent.x, 0.0f, 0.0f});
        if (key.stepGiven) at.SetPoint(&PKnot::stepValue, {key.step.x, 0.0f, 0.0f});
        return;
    }
    }
}

bool IsKeyKeyword(int32_t keyword)
{
    return keyword == KW_FLOATKEY || keyword == KW_POINTKEY || keyword == KW_QKEY || keyword == KW_BOOLEANKEY;
}

// Holds the curve's recompute while its keys go in one by one, and a rotation
// curve's tangents too, as one run of keys (keys in rising frames go in
// without a walk over those before); the release updates the tangents and
// recomputes once.
// A rotation curve's tables are left to be filled when first read.
class HeldCurve {
public:
    void Hold(TrackVariable& track)
    {
        if (curve_ || !track.curve) return;
        curve_ = track.curve;
        curve_->HoldRecompute();
        curve_->BeginKeyRun();
        rotation_ = track.rotationCurve.get();
        if (rotation_) rotation_->deferTangents = rotation_->deferTables = true;
    }
    // Rotation curves keep no tangents in the file: their automatic ones
    // follow the keys as read, modes included.
    void Release()
    {
        if (!curve_) return;
        curve_->EndKeyRun();
        if (rotation_) {
            rotation_->deferTangents = false;
            for (int32_t i = 0; i < rotation_->knotCount; i++) rotation_->UpdateKnotTangents(i);
        }
        curve_->ReleaseRecompute();
        if (rotation_) rotation_->deferTables = false;
        curve_ = nullptr;
        rotation_ = nullptr;
    }
    ~HeldCurve() { Release(); }

private:
    BezierBase* curve_ = nullptr;
    BezierQ* rotation_ = nullptr;
};

// Room for count more knots in the curve at once: grown one key at a time,
// its knot array is copied and its new slots cleared several times over,
// in memory the read has not touched before.
template <class Knot>
void MakeRoom(BezierBase& curve, std::vector<Knot>& knots, size_t count)
{
    // Point curves keep one spare slot past their knots.
    const size_t needed = size_t(curve.knotCount) + count + 1;
    if (needed <= size_t(curve.capacity) || needed > size_t(INT32_MAX)) return;
    knots.resize(needed);
    curve.capacity = int32_t(needed);
}

void MakeRoom(TrackVariable& track, size_t count)
{
    if (Bezier* p = track.pointCurve.get()) MakeRoom(*p, p->knots, count);
    if (BezierQ* q = track.rotationCurve.get()) MakeRoom(*q, q->knots, count);
    if (BezierB* b = track.boolCurve.get()) MakeRoom(*b, b->knots, count);
}

// A key as it waits in the list: a key chunk takes 96 bytes, most of them
// fields of the other kinds, and a large track's keys were written out and
// copied as the list grew more than they were parsed. Steps are rare (a
// step key ends the plain keys): they wait in a list of their own.
struct ReadKey {
    int32_t frame;
    int32_t keyword;
    uint8_t mode;
    uint8_t given;  // kOutGiven, kInGiven, kStepGiven
    float value[4]; // point (x, y, z; x of a float) or rotation (x, y, z, w)
    float outTangent[3], inTangent[3];
    int32_t extra;  // a boolean key's value; a step key's index in the steps
};
constexpr uint8_t kOutGiven = 1, kInGiven = 2, kStepGiven = 4;

struct ReadStep {
    Point3 step;
    Quaternion rotationStep;
};

// The keys of the track being read, in blocks that never move: grown by
// doubling, a large track's keys were copied again at each doubling, into
// memory not touched before. The first block serves every track of a read
// and stays; the keys past it go to blocks from the block store, whole huge
// pages each, which a large track faults in a page per two megabytes rather
// than one per four kilobytes, and which go back to the store after their
// track (for the next large one to take again).
class KeyList {
public:
    KeyList() = default;
    KeyList(const KeyList&) = delete;
    KeyList& operator=(const KeyList&) = delete;
    ~KeyList() { clear(); }

    size_t size() const { return count_; }
    ReadKey& operator[](size_t i)
    {
        if (i < kFirst) return first_[i];
        i -= kFirst;
        return blocks_[i / kBlock][i % kBlock];
    }
    const ReadKey& operator[](size_t i) const { return const_cast<KeyList&>(*this)[i]; }

    void push_back(const ReadKey& key)
    {
        if (!first_) first_ = std::make_unique<ReadKey[]>(kFirst);
        if (count_ == kFirst + blocks_.size() * kBlock) {
            blocks_.reserve(blocks_.size() + 1);
            void* block = plat::AllocateBlockMemory(kBlockBytes);
            if (!block) throw std::bad_alloc();
            blocks_.push_back(static_cast<ReadKey*>(block));
        }
        new (&(*this)[count_]) ReadKey(key);
        count_++;
    }
    // The first count keys kept.
    void Shorten(size_t count) { count_ = std::min(count, count_); }
    // The blocks past the first go back to the store.
    void clear()
    {
        count_ = 0;
        for (ReadKey* block : blocks_) plat::FreeBlockMemory(block);
        blocks_.clear();
    }

private:
    static constexpr size_t kFirst = 4096;
    static constexpr size_t kBlockBytes = size_t(2) << 20;
    static constexpr size_t kBlock = kBlockBytes / sizeof(ReadKey);
    std::unique_ptr<ReadKey[]> first_;
    std::vector<ReadKey*> blocks_;
    size_t count_ = 0;
};

struct KeyBuffers {
    KeyList keys;
    std::vector<ReadStep> steps;
};

KeyBuffers& KeyBuffer()
{
    static KeyBuffers buffers;
    return buffers;
}

void ClearKeyBuffer(KeyBuffers& buffers)
{
    constexpr size_t kKeptSteps = 4096;
    buffers.keys.clear();
    buffers.steps.clear();
    if (buffers.steps.capacity() > kKeptSteps) std::vector<ReadStep>().swap(buffers.steps);
}

void PushKey(KeyBuffers& buffers, int32_t keyword, const KeyChunk& key)
{
    ReadKey k;
    k.frame = key.frame;
    k.keyword = keyword;
    k.mode = uint8_t(key.mode);
    k.given = uint8_t((key.outGiven ? kOutGiven : 0) | (key.inGiven ? kInGiven : 0));
    const bool rotation = keyword == KW_QKEY;
    k.value[0] = rotation ? key.rotation.x : key.value.x;
    k.value[1] = rotation ? key.rotation.y : key.value.y;
    k.value[2] = rotation ? key.rotation.z : key.value.z;
    k.value[3] = rotation ? key.rotation.w : 0.0f;
    k.outTangent[0] = key.outTangent.x, k.outTangent[1] = key.outTangent.y, k.outTangent[2] = key.outTangent.z;
    k.inTangent[0] = key.inTangent.x, k.inTangent[1] = key.inTangent.y, k.inTangent[2] = key.inTangent.z;
    k.extra = key.boolValue;
    if (key.stepGiven) {
        k.given |= kStepGiven;
        k.extra = int32_t(buffers.steps.size());
        buffers.steps.push_back({key.step, key.rotationStep});
    }
    buffers.keys.push_back(k);
}

KeyChunk KeyOf(const KeyBuffers& buffers, const ReadKey& k)
{
    KeyChunk key;
    key.frame = k.frame;
    key.mode = KnotMode(k.mode);
    if (k.keyword == KW_QKEY) key.rotation = {k.value[0], k.value[1], k.value[2], k.value[3]};
    else key.value = {k.value[0], k.value[1], k.value[2]};
    key.outTangent = {k.outTangent[0], k.outTangent[1], k.outTangent[2]};
    key.inTangent = {k.inTangent[0], k.inTangent[1], k.inTangent[2]};
    key.outGiven = (k.given & kOutGiven) != 0;
    key.inGiven = (k.given & kInGiven) != 0;
    key.stepGiven = (k.given & kStepGiven) != 0;
    if (key.stepGiven) {
        const ReadStep& step = buffers.steps[size_t(k.extra)];
        key.step = step.step;
        key.rotationStep = step.rotationStep;
    } else {
        key.boolValue = k.extra;
    }
    return key;
}

// With a key keyword current: the key chunks of that keyword standing next
// in the plain form, taken into keys (length: as for TakeFrames), and the
// token after them read. How many; none taken leaves the current token.
int32_t ReadPlainKeys(int32_t keyword, int32_t* length, KeyBuffers& keys)
{
    GPScan& scanner = *ProjectReader.scanner;
    const unsigned char* bytes = nullptr;
    const int32_t count = scanner.Lookahead(&bytes, PlainKeyParser::kWindow);
    const char* text = ProjectKeywordText(keyword);
    if (count == 0 || !text) return 0;
    PlainKeyParser parser(bytes, count, scanner.newlinesAreBlanks != 0);
    int32_t taken = 0, end = 0;
    std::string_view lastString, lastLabel;
    bool anyString = false, lastLabelled = false;
    do {
        KeyChunk key;
        std::string_view label;
        bool labelled = false;
        if (!parser.Key(keyword, &key, &label, &labelled)) break;
        // A key past what the read's channels may reach is left to the token
        // reader, which reports it there.
        if (key.frame >= *length &&
            ProjectReader.trackFrames + (int64_t(key.frame) + 1 - *length) > kMaxTrackFramesPerRead)
            break;
        TakeFrames(length, key.frame);
        PushKey(keys, keyword, key);
        lastLabel = label;
        lastLabelled = labelled;
        if (labelled) {
            lastString = label;
            anyString = true;
        }
        taken++;
        end = parser.Position();
    } while (parser.NextKeyword(text));
    if (taken == 0) return 0;
    // The trail as the keys one by one would leave it.
    ReadTrailWholeChunks(keyword, taken, lastLabelled ? &lastLabel : nullptr);
    // As the token reader leaves it: the text of the last string read.
    if (anyString) ProjectReader.stringText.assign(lastString);
    AdvancePastParsedBytes(end, GPScan::RBRACE_SY);
    return taken;
}

// Keys read in falling or mixed frame order, put in one at a time, would each
// walk the keys before them and shift those after: they go in in rising
// order instead, in one pass. Which keys the setter refuses depends on the
// order they come in (a key more than a segment's reach before the first key
// or after the last one set so far), so those are settled first, in the
// order read, and told as the setter tells them. A stable sort keeps the keys
// of one frame in the order read: the last one still sets what it gives.
void PutKeysInRisingOrder(KeyList& keys, const BezierBase* curve)
{
    bool sorted = true;
    for (size_t i = 1; i < keys.size() && sorted; i++) sorted = keys[i - 1].frame <= keys[i].frame;
    if (sorted) return;
    bool any = curve && curve->knotCount > 0;
    int32_t first = any ? curve->startFrame : 0;
    int32_t last = any ? curve->GetKnotFrame(curve->knotCount - 1) : 0;
    std::vector<ReadKey> kept;
    kept.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        const int32_t f = keys[i].frame;
        // A negative frame is refused (and told) by the setter whatever the order.
        if (f >= 0) {
            const bool tooFar = any && ((f < first && int64_t(first) - f + 1 > kMaxUserSegmentLength) ||
                                        (f > last && int64_t(f) - last + 1 > kMaxUserSegmentLength));
            if (tooFar) {
                if (curve) curve->NoticeKeyTooFar();
                continue;
            }
            first = any ? std::min(first, f) : f;
            last = any ? std::max(last, f) : f;
            any = true;
        }
        kept.push_back(keys[i]);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const ReadKey& a, const ReadKey& b) { return a.frame < b.frame; });
    for (size_t i = 0; i < kept.size(); i++) keys[i] = kept[i];
    keys.Shorten(kept.size());
}

// The track loop shared by both readers. joint: only float keys count, applied
// as joint angles. The keys are read first and applied once their number is
// known.
template <class Channel, class Make>
bool ReadTrackKeys(std::unique_ptr<Channel>* track, bool joint, Make make)
{
    KeyBuffers& keys = KeyBuffer();
    ClearKeyBuffer(keys);
    int32_t length = *track ? (*track)->length : 0;
    bool read = ReadChunkBody([&](int32_t keyword) {
        if (!IsKeyKeyword(keyword) || (joint && keyword != KW_FLOATKEY)) return false;
        if (!*track) {
            *track = make(keyword);
            length = (*track)->length;
        }
        // A key of another kind than the channel's has no curve to go to.
        const bool kept = CurveFor(**track, keyword) != nullptr;
        if (kept && ReadPlainKeys(keyword, &length, keys) > 0) return true;
        AdvanceToken();
        KeyChunk key;
        if (!ReadKeyChunk(keyword, &key)) {
            // A point without its "(": what stands there is no key.
            if (ReadIsGood()) ReadError(READ_ERROR_VALUE_MISSING);
            return true;
        }
        if (!kept) return true;
        if (TakeFrames(&length, key.frame)) PushKey(keys, keyword, key);
        return true;
    });
    if (*track) {
        HeldCurve held;
        held.Hold(**track);
        PutKeysInRisingOrder(keys.keys, (*track)->curve);
        MakeRoom(**track, keys.keys.size());
        for (size_t i = 0; i < keys.keys.size(); i++) {
            const ReadKey& k = keys.keys[i];
            ApplyKey(**track, k.keyword, KeyOf(keys, k), joint);
        }
        // The release recomputes the curve: the channel needs no second one.
        held.Release();
    }
    ClearKeyBuffer(keys);
    if (*track) (*track)->needsRecompute = false;
    return read && ReadIsGood();
}

// The curve's tables and the key marks of the frames, as the track window
// shows them.
void FinishChannel(TrackVariable& track)
{
    // A channel of one frame has its flag byte too.
    if (!track.HasFrameFlags()) track.ResizeFrameFlags(track.length);
    track.Recompute();
    track.RebuildKeyFlags();
}

bool InsideRange(const Controller* controller, int32_t frame)
{
    if (!controller) return false;
    for (const SequenceRange& r : controller->sequenceRanges)
        if (r.start <= frame && frame <= r.end) return true;
    return false;
}

void PutKeyPointToken(const Point3& p)
{
    WriteSeparator();
    WritePoint3(p.x, p.y, p.z);
}

void OpenKey(int32_t keyword, int32_t frame)
{
    OpenChunk(keyword);
    PutIntToken(frame);
}

// The mode letter and the closing brace; a step key holds its step chunk on
// a line of its own between them.
template <class WriteStep>
void CloseKey(KnotMode mode, WriteStep writeStep)
{
    WriteSeparator();
    WriteQuotedString(KnotModeLetter(mode));
    if (mode != KnotMode::Step) {
        CloseChunk();
        return;
    }
    writeStep();
    CloseChunkOnNewLine();
}

}  // namespace

KnotMode ParseKeyMode(const char* letters)
{
    switch (letters ? letters[0] : '\0') {
    case 'C': return KnotMode::Corner;
    case 'L': return KnotMode::Limit;
    case 'T': return KnotMode::Step;
    default: return KnotMode::Smooth;
    }
}

bool ReadTrackChunk(std::unique_ptr<TrackVariable>* track, bool jointChannel)
{
    track->reset();
    bool read = ReadTrackKeys(track, false, [jointChannel](int32_t keyword) { return MakeChannel(keyword, jointChannel); });
    if (*track && read) FinishChannel(**track);
    return read;
}

bool ReadJointAngleTrack(std::unique_ptr<TrackVarBone>* track)
{
    bool read = ReadTrackKeys(track, true, [](int32_t) { return std::make_unique<TrackVarBone>(); });
    if (*track && read) FinishChannel(**track);
    return read;
}

void WriteFloatTrack(const Bezier& curve, const Controller* controller)
{
    OpenChunk(KW_TRACK);
    for (int32_t i = 0; i < curve.knotCount; i++) {
        const PKnot& k = curve.knots[static_cast<size_t>(i)];
        if (k.generated || InsideRange(controller, k.frame)) continue;
        OpenKey(KW_FLOATKEY, k.frame);
        PutNumberToken(k.value.x);
        PutNumberToken(k.outTangent.x);
        PutNumberToken(k.inTangent.x);
        CloseKey(k.mode, [&] { WriteFloatChunk(KW_STEP, k.stepValue.x); });
    }
    CloseChunkOnNewLine();
}

void WritePointTrack(const Bezier& curve, const Controller* controller)
{
    OpenChunk(KW_TRACK);
    for (int32_t i = 0; i < curve.knotCount; i++) {
        const PKnot& k = curve.knots[static_cast<size_t>(i)];
        if (InsideRange(controller, k.frame)) continue;
        OpenKey(KW_POINTKEY, k.frame);
        PutKeyPointToken(k.value);
        PutKeyPointToken(k.outTangent);
        PutKeyPointToken(k.inTangent);
        CloseKey(k.mode, [&] { WritePointChunk(KW_STEPPOINT, k.stepValue); });
    }
    CloseChunkOnNewLine();
}

void WriteRotationTrack(const BezierQ& curve, const Controller* controller)
{
    OpenChunk(KW_TRACK);
    for (int32_t i = 0; i < curve.knotCount; i++) {
        const QKnot& k = curve.knots[static_cast<size_t>(i)];
        if (InsideRange(controller, k.frame)) continue;
        OpenKey(KW_QKEY, k.frame);
        WriteSeparator();
        WriteQuaternion(k.value.x, k.value.y, k.value.z, k.value.w);
        CloseKey(k.mode, [&] { WriteQuaternionChunk(KW_STEPQ, k.stepValue); });
    }
    CloseChunkOnNewLine();
}

void WriteBooleanTrack(const BezierB& curve, const Controller* controller)
{
    OpenChunk(KW_TRACK);
    for (int32_t i = 0; i < curve.knotCount; i++) {
        const BKnot& k = curve.knots[static_cast<size_t>(i)];
        if (InsideRange(controller, k.frame)) continue;
        OpenKey(KW_BOOLEANKEY, k.frame);
        PutIntToken(k.value);
        WriteSeparator();
        WriteQuotedString("T");
        CloseChunk();
    }
    CloseChunkOnNewLine();
}
