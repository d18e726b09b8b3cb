/*
 * Holds copied animation data in two clipboards, one for key curves and phoneme references, the
 * other for whole scene elements. Keyframe data sits in parallel arrays where one index addresses
 * the same track or entry in each, and slots at or past the count are spare. Adding fills the next
 * spare slot, and clearing empties the used ones and resets the counts. The element clipboard
 * instead keeps clones in a vector, with a separate count that has to follow its size.
 */
#include "anim/scene/Clipboards.h"

#include "anim/curves/Bezier.h"
#include "anim/scene/Element.h"

KeyframeClipboard* theKeyframeClipboard = nullptr;
ElementClipboard* theElementClipboard = nullptr;

void KeyframeClipboard::Clear()
{
    for (int32_t i = 0; i < trackCount; i++) {
        tracks[size_t(i)].reset();
        elementNames[size_t(i)].clear();
        channelNames[size_t(i)].clear();
    }
    trackCount = 0;
    source = nullptr;
    for (int32_t i = 0; i < entryCount; i++) {
        entryNames[size_t(i)].clear();
        entries[size_t(i)].reset();
    }
    entryCount = 0;
}

void KeyframeClipboard::AddTrack(std::unique_ptr<BezierBase> curve, int32_t kind, const char* elementName,
                                 const char* channelName, char axis)
{
    if (trackCount >= trackCapacity) {
        trackCapacity = trackCapacity == 0 ? 4 : trackCapacity * 2;
        const size_t n = size_t(trackCapacity);
        kinds.resize(n, 0);
        tracks.resize(n);
        elementNames.resize(n);
        channelNames.resize(n);
        axisLetters.resize(n, 'X');
    }
    // The growth step resized the five arrays together, so this index is valid in each of them.
    const size_t i = size_t(trackCount);
    tracks[i] = std::move(curve);
    kinds[i] = kind;
    elementNames[i] = elementName ? elementName : "";
    channelNames[i] = channelName ? channelName : "";
    axisLetters[i] = axis;
    trackCount++;
}

void KeyframeClipboard::AddEntries(PhonemeRef* first)
{
    int32_t added = 0;
    for (PhonemeRef* r = first; r; r = r->Next()) added++;
    if (entryCount + added > entryCapacity) {
        // Covers the request whatever the fill: from capacity 0, three references give 0 + 2 + 6 =
        // 8 slots.
        entryCapacity += 2 + 2 * added;
        entries.resize(size_t(entryCapacity));
        entryNames.resize(size_t(entryCapacity));
    }
    for (PhonemeRef* r = first; r;) {
        // Read before the links are cut on the next line, or the rest of the chain would be lost.
        PhonemeRef* following = r->Next();
        r->next = r->previous = nullptr;
        entryNames[size_t(entryCount)] = r->element ? r->element->name : "";
        r->element = nullptr;
        entries[size_t(entryCount)].reset(r);
        entryCount++;
        r = following;
    }
}

Bezier* KeyframeClipboard::GetFloatTrack(int32_t index) const
{
    if (index < 0 || index >= trackCount) return nullptr;
    if (kinds[size_t(index)] != 0 && kinds[size_t(index)] != 1) return nullptr;
    return dynamic_cast<Bezier*>(tracks[size_t(index)].get());
}

ElementClipboard::~ElementClipboard() { Clear(); }

void ElementClipboard::Clear()
{
    elements.clear();
    count = 0;
    source = nullptr;
}

void ElementClipboard::CopyElements(void* from, Element* const* originals, int32_t number)
{
    Clear();
    source = from;
    for (int32_t i = 0; i < number; i++) {
        Element* e = originals[i];
        std::unique_ptr<Element> copy(static_cast<Element*>(e->Clone()));
        // An element whose clone is null is left out, so count can end below number.
        if (!copy) continue;
        copy->CopyPlacementFrom(e);
        copy->SetPositionValue(e->GetWorldPosition());
        copy->SetOrientationValue(e->GetOrientation());
        elements.push_back(std::move(copy));
    }
    count = int32_t(elements.size());
    // Nothing copied also means no source is remembered.
    if (count == 0) Clear();
}

Element* ElementClipboard::GetElement(int32_t index) const
{
    return index >= 0 && index < count ? elements[size_t(index)].get() : nullptr;
}

void ElementClipboard::PurgeMissing(Project* project)
{
    std::erase_if(elements, [project](const std::unique_ptr<Element>& e) { return !e || e->IsReferenceMissing(project); });
    count = int32_t(elements.size());
}
