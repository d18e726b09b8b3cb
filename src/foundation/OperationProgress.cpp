/*
 * Counts finished elements for the one live scope and reports them in strides. The scope's
 * constructor claims the live slot, ProgressTick feeds it, and the destructor frees it.
 */
#include "foundation/OperationProgress.h"

Installed<OperationProgress> theOperationProgress;
int64_t theProgressThreshold = 100000;
int64_t theProgressStride = 4096;

namespace {
// Only the interface thread runs mesh operations.
ProgressScope* liveScope = nullptr;
} // namespace

ProgressScope::ProgressScope(const char* text, int64_t count) : total(count)
{
    if (liveScope || count < theProgressThreshold) return;
    active = true;
    liveScope = this;
    nextReport = theProgressStride;
    theOperationProgress->Begin(text, total);
}

ProgressScope::~ProgressScope()
{
    // An inactive scope must leave an outer scope's slot alone.
    if (!active) return;
    liveScope = nullptr;
    theOperationProgress->End();
}

bool ProgressScope::Advance(int64_t count)
{
    if (cancelled) return false;
    done += count;
    if (done < nextReport) return true;
    // Measured from done, so a large step reports once: with stride 4096, a first tick of 10000
    // sets the next report at 14096.
    nextReport = done + theProgressStride;
    if (!theOperationProgress->Step(done < total ? done : total)) cancelled = true;
    return !cancelled;
}

bool ProgressTick(int64_t count) { return liveScope ? liveScope->Advance(count) : true; }

bool ProgressCancelled() { return liveScope && liveScope->Cancelled(); }
