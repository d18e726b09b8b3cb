// The queries on an element's phoneme track and the lip-sync key builder:
// each bound reference keys its morph channel at its lead-in (0), start
// (value), end (end value) and tail (0), keys marked as generated so that
// they are rebuilt rather than saved.
#include "anim/scene/Element.h"

#include "anim/scene/UndoScene.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

// A phoneme's name from a phoneme or morph channel name.
std::string PhonemeName(const char* name)
{
    if (!name) return {};
    if (std::strlen(name) >= 7 && std::strncmp(name, "morph.", 6) == 0) return name + 6;
    return name;
}

std::string MorphChannel(const char* phoneme) { return std::string("morph.") + (phoneme ? phoneme : ""); }

bool Overlap(const PhonemeRef* a, const PhonemeRef* b)
{
    return a->LeadInFrame() < b->TailFrame() && a->TailFrame() > b->LeadInFrame();
}

// Deletes the generated keys of first..last that lie inside the track.
void ClearGeneratedKeys(Controller* c, int32_t first, int32_t last)
{
    TrackVariable& t = *c->track;
    BezierBase* curve = t.curve;
    if (!curve) return;
    first = std::max(first, 0);
    last = std::min(last, t.length - 1);
    for (int32_t f = first; f <= last; f++) {
        const KnotBase* knot = curve->GetKnot(curve->FindKnotAtFrame(f));
        if (knot && knot->generated) t.DeleteKey(f);
    }
}

// A generated key of the Limit mode. Frames below 0 are left out quietly: a
// reference near the start would otherwise raise the curve's notice at every
// build.
void Key(Controller* c, int32_t frame, float value, bool atEnd)
{
    if (frame < 0) return;
    TrackVariable& t = *c->track;
    t.SetKey(frame, value, true);
    if (t.curve) {
        KnotBase* knot = t.curve->GetKnot(t.curve->FindKnotAtFrame(frame));
        if (knot && knot->mode != KnotMode::Limit) knot->SetMode(t.curve, KnotMode::Limit, false);
        if (knot) {
            knot->generated = true;
            knot->generatedEnd = atEnd;
        }
    }
}

} // namespace

PhonemeRef* Element::FindPhonemeRefAt(int32_t frame)
{
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next())
        if (r->frame <= frame && frame < r->frame + r->length) return r;
    return nullptr;
}

PhonemeRef* Element::FindPhonemeRefKeyAt(const char* name, int32_t frame)
{
    const std::string phoneme = PhonemeName(name);
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next())
        if (phoneme == r->GetName() &&
            (frame == r->frame || frame == r->End() || frame == r->LeadInFrame() || frame == r->TailFrame()))
            return r;
    return nullptr;
}

PhonemeRef* Element::FindPhonemeRefCovering(const char* name, int32_t frame)
{
    const std::string phoneme = PhonemeName(name);
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next())
        if (phoneme == r->GetName() && r->LeadInFrame() <= frame && frame <= r->TailFrame()) return r;
    return nullptr;
}

bool Element::HasOverlappingPhonemeRef(const PhonemeRef* reference)
{
    if (!reference) return false;
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next())
        if (std::strcmp(r->GetName(), reference->GetName()) == 0 && Overlap(r, reference)) return true;
    return false;
}

int32_t Element::DeleteOverlappingPhonemeRefs(const PhonemeRef* reference, UndoList* undo)
{
    if (!reference) return 0;
    // The reference itself may be among them: its name and span are kept first.
    PhonemeRef probe(reference->GetName(), reference->frame, reference->length);
    probe.lead = reference->lead;
    probe.tail = reference->tail;
    int32_t count = 0;
    for (PhonemeRef* r = phonemes.First(), *next = nullptr; r; r = next) {
        next = r->Next();
        if (std::strcmp(r->GetName(), probe.GetName()) != 0 || !Overlap(r, &probe)) continue;
        if (undo) {
            auto record = std::make_unique<UndoEditPhonemeRef>(scene, this, r);
            record->isDelete = true;
            undo->Add(std::move(record));
        }
        ClearPhonemeRefKeys(r);
        phonemes.Unlink(r);
        delete r;
        count++;
    }
    return count;
}

void Element::ClearPhonemeRefKeys(const PhonemeRef* reference)
{
    if (!reference) return;
    if (Controller* c = FindController(MorphChannel(reference->GetName()).c_str()))
        ClearGeneratedKeys(c, reference->LeadInFrame(), reference->TailFrame());
}

void Element::ClearMorphKeys(const char* targetName, int32_t first, int32_t count)
{
    if (Controller* c = FindController(MorphChannel(targetName).c_str())) ClearGeneratedKeys(c, first - 1, first + count);
}

bool Element::BuildPhonemeKeys()
{
    if (!phonemes.First()) return false;
    // One controller per morph target, in the order of its first reference.
    bool created = false;
    std::map<const MorphTarget*, Controller*> controllerOf;
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next()) {
        if (!r->morphTarget || controllerOf.count(r->morphTarget)) continue;
        Controller* c = FindController(MorphChannel(r->GetName()).c_str());
        if (!c) {
            c = NewMorphController(r->GetName(), kind);
            created |= c != nullptr;
        }
        controllerOf[r->morphTarget] = c;
    }
    const auto controller = [&](const PhonemeRef* r) -> Controller* {
        if (!r || !r->morphTarget) return nullptr;
        const auto found = controllerOf.find(r->morphTarget);
        return found == controllerOf.end() ? nullptr : found->second;
    };
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next())
        if (Controller* m = controller(r)) ClearGeneratedKeys(m, r->LeadInFrame(), r->TailFrame());
    const int32_t frames = SceneFrameCount();
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next()) {
        Controller* m = controller(r);
        if (!m) continue;
        const PhonemeRef* n = r->Next();
        int32_t end = r->frame + r->length - 1;
        const bool sameName = n && std::strcmp(n->GetName(), r->GetName()) == 0;
        if (n && n->frame <= end && sameName) end = std::min(end, n->frame - 1);
        if (r->frame >= 0) Key(m, r->LeadInFrame(), 0.0f, false);
        Key(m, r->frame, r->value, true);
        if (r->frame < end) Key(m, end, r->endValue, true);
        if (end < frames && (!n || !n->morphTarget || controller(n) != m || end + r->tail < n->frame))
            Key(m, end + r->tail, 0.0f, false);
    }
    return created;
}
