// The scene's keying of element channels and its key clipboard: the four
// keying operations, copying the keys of every element, pasting curves and
// phoneme references at the current frame, and the sequence references a
// paste would overlap.
#include "anim/scene/Clipboards.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "foundation/Messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// An element before its children, siblings in order.
template <typename F>
void ForEachElementPreorder(Element* first, F f)
{
    // The next sibling is read after the callback and the children's walk, so the callback must
    // not unlink the element it is given. The callback is passed by value at every level, so any
    // state it gathers must be captured by reference.
    for (Element* e = first; e; e = e->NextSibling()) {
        f(e);
        ForEachElementPreorder(e->firstChild, f);
    }
}

// The format must take a string and then an integer, in that order. Text beyond 599 characters is
// cut off.
std::string PhonemeText(const char* format, const std::string& name, int32_t frame)
{
    char text[600];
    std::snprintf(text, sizeof text, format, name.c_str(), int(frame));
    return text;
}

} // namespace

// ---- Keying ----

Controller* Scene::BeginChannelKey(UndoList* undo, Element* element, const char* channel, int32_t* frame, void* user,
                                   std::unique_ptr<UndoEditController>* record)
{
    // A negative frame means the current one. It is written back through the pointer so that the
    // caller's key and EndChannelKey use the same frame.
    if (*frame < 0) *frame = currentFrame;
    // The record is made before any channel is created, so for a new channel it is given a null
    // controller.
    if (undo) *record = std::make_unique<UndoEditController>(this, element, element->FindController(channel), channel);
    Controller* c = element->FindController(channel);
    if (!c) {
        c = element->NewChannelController(channel, false, nullptr, 0);
        // On failure the callers skip setting the key, and EndChannelKey turns the null into
        // false.
        if (!c) return nullptr;
        c->userField = user;
        // The value before the change becomes the key at frame 0.
        ChannelValue current;
        // Keying a new channel at frame 30 thus leaves two keys: the old value at 0 and the new
        // one at 30. Without the first, the earlier value would not be in the channel at all.
        if (c->get) c->get(element, user, &current);
        c->SetInitialKey(current);
        c->MarkKeyFrame(0);
        // Only point channels whose name starts with the six characters "ikpos." get a flattened
        // curve, and only when newly created.
        if (c->channelType == CT_POINT3 && std::strncmp(channel, "ikpos.", 6) == 0 && c->track->curve)
            c->track->curve->flatten = true;
    }
    c->selected = true;
    // The list row is marked as changed only when its selection really flips.
    if (c->listNode && !c->listNode->selected) {
        c->listNode->selected = true;
        c->listNode->changed = true;
    }
    return c;
}

// Completes what BeginChannelKey started and must come after the key is set, since the record
// takes its after-state here. With a null controller it returns false, and the record is dropped
// without reaching the undo list.
bool Scene::EndChannelKey(UndoList* undo, Controller* c, int32_t frame, std::unique_ptr<UndoEditController> record)
{
    if (!c) return false;
    c->MarkKeyFrame(frame);
    c->track->changed = c->track->needsRecompute = true;
    if (undo && record) {
        record->CaptureAfter();
        undo->Add(std::move(record));
    }
    return true;
}

// The pattern of all the keying methods: BeginChannelKey finds or makes the channel and settles
// the frame, the typed setter places the key, and EndChannelKey marks the track and files the undo
// record.
bool Scene::KeyPoint3Channel(UndoList* undo, Element* element, const char* channel, const Point3& value,
                             int32_t frame, void* user)
{
    std::unique_ptr<UndoEditController> record;
    Controller* c = BeginChannelKey(undo, element, channel, &frame, user, &record);
    if (c) c->SetPointKey(frame, value);
    return EndChannelKey(undo, c, frame, std::move(record));
}

bool Scene::KeyBoolChannel(UndoList* undo, Element* element, const char* channel, uint8_t value, int32_t frame,
                           void* user)
{
    std::unique_ptr<UndoEditController> record;
    Controller* c = BeginChannelKey(undo, element, channel, &frame, user, &record);
    if (c) c->SetBoolKey(frame, value);
    return EndChannelKey(undo, c, frame, std::move(record));
}

bool Scene::KeyRotationChannel(UndoList* undo, Element* element, const char* channel, int32_t frame,
                               const Quaternion& value)
{
    std::unique_ptr<UndoEditController> record;
    // Rotation channels take no user value, so null is passed on.
    Controller* c = BeginChannelKey(undo, element, channel, &frame, nullptr, &record);
    if (c) c->SetRotationKey(frame, value);
    return EndChannelKey(undo, c, frame, std::move(record));
}

bool Scene::KeyFieldOfView(UndoList* undo, Camera* camera, float value)
{
    // The angle travels as the x of a point key with y and z at zero, and -1 selects the current
    // frame.
    return KeyPoint3Channel(undo, camera, "fov", Point3{value, 0.0f, 0.0f}, -1, nullptr);
}

// ---- The key clipboard ----

void Scene::CopyKeys(KeyframeClipboard* clipboard)
{
    if (!clipboard) return;
    // Without a selected range, only the current frame is copied.
    int32_t first = currentFrame, last = currentFrame;
    if (selectedFirst >= 0) first = selectedFirst, last = selectedLast;
    // Set once before the walk and not per element, as all elements add to the same clipboard.
    clipboard->startNewCopy = true;
    ForEachElementPreorder(root, [&](Element* e) { e->CopyKeysToClipboard(clipboard, first, last); });
}

Controller* Scene::PasteTarget(const KeyframeClipboard& clipboard, int32_t index, Element** element)
{
    // The target is found by name, not by pointer, so keys go to whatever element now bears the
    // copied name. Null is returned if the element or channel is absent or the channel's type
    // differs from the copied one; element is written only on success.
    const size_t i = size_t(index);
    Element* e = FindElement(clipboard.elementNames[i].c_str());
    // Tracks copied from a sequence's joints carry an axis letter.
    if (!e || clipboard.axisLetters[i] != 0) return nullptr;
    Controller* c = e->FindController(clipboard.channelNames[i].c_str());
    if (!c || c->channelType != clipboard.kinds[i]) return nullptr;
    if (element) *element = e;
    return c;
}

void Scene::PasteKeys(KeyframeClipboard* clipboard)
{
    if (!clipboard) return;
    const int32_t start = currentFrame;
    // The end frame is inclusive and kept within the scene. Pasting a span of 20 at frame 90 of a
    // 100-frame scene gives min(109, 99) = 99.
    const int32_t end = std::min(start + clipboard->span - 1, GetFrameCount() - 1);
    UndoList* undo = RecordingList();
    for (int32_t i = 0; i < clipboard->trackCount; i++) {
        Element* e = nullptr;
        Controller* c = PasteTarget(*clipboard, i, &e);
        if (!c) continue;
        std::unique_ptr<UndoEditController> record;
        if (undo) record = std::make_unique<UndoEditController>(this, e, c, c->fullName.c_str());
        TrackVariable& t = *c->track;
        const BezierBase* source = clipboard->tracks[size_t(i)].get();
        // The type of the copied curve selects the matching curve of the track. If the track has
        // no such curve, no keys are pasted.
        if (auto* b = dynamic_cast<const Bezier*>(source); b && t.pointCurve) t.pointCurve->PasteKeys(*b, start, end);
        else if (auto* q = dynamic_cast<const BezierQ*>(source); q && t.rotationCurve) t.rotationCurve->PasteKeys(*q, start, end);
        else if (auto* k = dynamic_cast<const BezierB*>(source); k && t.boolCurve) t.boolCurve->PasteKeys(*k, start, end);
        t.changed = t.needsRecompute = true;
        if (record) {
            record->CaptureAfter();
            undo->Add(std::move(record));
        }
    }
    // Without phoneme entries the bindings and lip-sync keys below need no rebuilding.
    if (clipboard->entryCount == 0) return;
    for (int32_t i = 0; i < clipboard->entryCount; i++) {
        const PhonemeRef* entry = clipboard->entries[size_t(i)].get();
        Element* e = entry ? FindElement(clipboard->entryNames[size_t(i)].c_str()) : nullptr;
        // A phoneme is pasted only onto an element that has the morph channel of the same name.
        if (!e || !e->FindController(("morph." + entry->name).c_str())) continue;
        // The clipboard keeps its own entry, so the same copy can be pasted again elsewhere.
        std::unique_ptr<PhonemeRef> copy(entry->Clone());
        // Entry frames are offsets from the paste position: an entry at 5 pasted at frame 40 lands
        // on 45.
        copy->frame += currentFrame;
        copy->element = e;
        // The frame itself may be valid while its lead-in starts before 0; such an entry is
        // skipped with a message and the rest go on.
        if (copy->LeadInFrame() < 0) {
            ShowMessage(PhonemeText("Phoneme \"%s\" in frame %d extends before frame 0; skipped.", copy->name,
                                    copy->frame)
                            .c_str());
            continue;
        }
        if (e->HasOverlappingPhonemeRef(copy.get())) {
            const std::string question = PhonemeText(
                "Phoneme \"%s\" in frame %d conflicts with existing phoneme(s)\nDelete existing phoneme(s)?",
                copy->name, copy->frame);
            // Declining skips just this phoneme, and its copy is freed. On agreement the undo list
            // is passed along with the deletion.
            if (!AskYesNo(question.c_str())) continue;
            e->DeleteOverlappingPhonemeRefs(copy.get(), undo);
        }
        PhonemeRef* placed = copy.release();
        e->phonemes.InsertSorted(placed);
        placed->BindElement(e);
        if (undo) {
            // The null stands for the state before: there was no such reference.
            auto record = std::make_unique<UndoEditPhonemeRef>(this, e, nullptr);
            record->CaptureAfter(placed);
            undo->Add(std::move(record));
        }
    }
    // The pasted references drive their morph channels from now on.
    BindPhonemeRefs();
    RebuildLipSyncKeys();
}

// Counts the clipboard tracks whose target has a sequence range in the paste's way, not the ranges
// themselves. With remove false nothing is changed, so it can be called first to find out whether
// to ask.
int32_t Scene::CountPasteConflicts(KeyframeClipboard* clipboard, bool remove)
{
    if (!clipboard) return 0;
    const int32_t start = currentFrame;
    const int32_t end = std::min(start + clipboard->span - 1, GetFrameCount() - 1);
    int32_t count = 0;
    for (int32_t i = 0; i < clipboard->trackCount; i++) {
        Element* e = nullptr;
        Controller* c = PasteTarget(*clipboard, i, &e);
        if (!c) continue;
        const bool overlaps = std::any_of(c->sequenceRanges.begin(), c->sequenceRanges.end(),
                                          [&](const SequenceRange& r) { return r.start <= end && r.end >= start; });
        if (!overlaps) continue;
        count++;
        if (!remove) continue;
        // The references go with the element's own record, so Undo puts back
        // the placements and their ranges with the keys.
        UndoList* undo = RecordingList();
        std::unique_ptr<UndoEditElement> record;
        if (undo) record = std::make_unique<UndoEditElement>(this, e);
        // Each reference holds one of the ranges: no more removals than
        // ranges, should an element fail to remove what it finds.
        size_t left = c->sequenceRanges.size();
        while (left-- > 0) {
            void* reference = e->FindSequenceReferenceAt(c->fullName.c_str(), start, end);
            if (!reference) break;
            e->RemoveSequenceReference(reference, false);
        }
        if (record) {
            record->CaptureAfter(e);
            undo->Add(std::move(record));
        }
    }
    return count;
}

int32_t Scene::SequenceConflicts(int32_t first, int32_t last, bool convert, bool all)
{
    // The walk's callback captures nothing, so its inputs and the running count travel through one
    // pointer to this struct.
    struct Args {
        int32_t first, last;
        bool convert, all;
        int32_t count;
    } args{first, last, convert, all, 0};
    ForEachElement(
        root,
        [](Element* e, void* a, void*) -> int32_t {
            auto* args = static_cast<Args*>(a);
            if (e->kind == ELEMENT_FIGURE)
                args->count += static_cast<EFigure*>(e)->RemoveSequenceReferencesInRange(
                    args->first, args->last, args->convert, args->all, nullptr);
            return 0;
        },
        &args, nullptr);
    return args.count;
}

// True means the caller may go ahead, either because nothing conflicts or because the conflicts
// were converted. Any answer but 1 returns false before the converting call, so declining converts
// nothing. The question is asked only if the first call, with convert off, finds something.
bool Scene::ConvertSequenceConflicts(int32_t first, int32_t last, bool all, const char* operation)
{
    if (SequenceConflicts(first, last, false, all) == 0) return true;
    if (AskConvertSequencesToKeys(operation) != 1) return false;
    SequenceConflicts(first, last, true, all);
    return true;
}
