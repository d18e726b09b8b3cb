#include "model/UndoList.h"

#include "foundation/Messages.h"
#include "foundation/StatusLine.h"

#include <cstdio>

namespace {

const char* CheckpointName(const UndoObj* record)
{
    auto* checkpoint = dynamic_cast<const UndoCheckpoint*>(record);
    return checkpoint ? checkpoint->name.c_str() : "";
}

}  // namespace

Installed<UndoMemoryLimit> theUndoMemoryLimit;

int32_t FreeUndoChain(UndoObj* first)
{
    if (!first) return 0;
    if (first->previous) first->previous->next = nullptr;
    int32_t freed = 0;
    // Iteratively: a long history must not recurse once per record.
    while (first) {
        UndoObj* following = first->next;
        freed += first->size;
        delete first;
        first = following;
    }
    return freed;
}

UndoList::UndoList() : head(new UndoCheckpoint("")), current(head) {}

UndoList::~UndoList() { FreeUndoChain(head); }

void UndoList::Clear()
{
    FreeUndoChain(head->next);
    current = head;
    total = 0;
}

void UndoList::DiscardRedo() { total -= FreeUndoChain(current->next); }

bool UndoList::Add(std::unique_ptr<UndoObj> record)
{
    if (!record) return false;
    DiscardRedo();
    UndoObj* added = record.release();
    added->previous = current;
    added->next = nullptr;
    current->next = added;
    current = added;
    total += added->size;
    return added->previous == head;
}

void UndoList::Begin(const char* name)
{
    open = true;
    if (!current->IsCheckpoint()) Add(std::make_unique<UndoCheckpoint>(""));
    pendingName = name ? name : "";
}

bool UndoList::End()
{
    bool recorded = false;
    if (!current->IsCheckpoint()) {
        Add(std::make_unique<UndoCheckpoint>(pendingName.c_str()));
        recorded = true;

        // Drop whole operations, oldest first, keeping at least limit bytes.
        const int32_t limit = theUndoMemoryLimit->Megabytes() * 1000000;
        if (total > limit) {
            int32_t sum = 0;
            UndoObj* stop = current;
            while (stop && !(stop->IsCheckpoint() && sum >= limit)) {
                sum += stop->size;
                stop = stop->previous;
            }
            total = sum;
            if (stop && stop->previous) {
                UndoObj* oldHead = head;
                stop->previous->next = nullptr;
                stop->previous = nullptr;
                FreeUndoChain(oldHead);
                head = stop;
            }
        }
    }
    pendingName.clear();
    open = false;
    return recorded;
}

void UndoList::ShowStatus(const char* prefix, const char* name)
{
    // The status line holds 128 bytes; a longer name is cut short.
    char text[128];
    std::snprintf(text, sizeof text, "%s%s", prefix, name);
    statusText = text;
    theStatusLine->ShowText(statusText.c_str());
}

bool UndoList::Undo(Project* project)
{
    // Called with the list closed, current is the closing checkpoint; in the
    // middle of an operation the open operation's name is shown.
    const char* name = current->IsCheckpoint() ? CheckpointName(current) : pendingName.c_str();
    ShowStatus("Undo ", name);
    if (!current->previous) return false;
    current = current->previous;
    while (!current->IsCheckpoint() && current->previous) {
        current->Undo(project);
        current = current->previous;
    }
    return true;
}

bool UndoList::Redo(Project* project)
{
    if (!current->next) return false;
    while (current->next) {
        current = current->next;
        if (current->IsCheckpoint()) {
            ShowStatus("Redo ", CheckpointName(current));
            return true;
        }
        current->Redo(project);
    }
    // The last operation was never closed: close it so that undo finds its start.
    ShowMessage("Adding final checkpoint in Undo list");
    Add(std::make_unique<UndoCheckpoint>("***Final***"));
    return true;
}
