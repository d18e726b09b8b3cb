// Progress of a long operation over a mesh's elements, and its cancel. The
// lower layers report through ProgressScope and ProgressTick; the shell
// installs the real display (the status line's percentage, Escape polled
// from the queue). The base shows nothing and never cancels.
#pragma once

#include "foundation/Installed.h"

#include <cstdint>

class OperationProgress {
public:
    virtual ~OperationProgress() = default;
    // An operation over total elements starts: text names it.
    virtual void Begin(const char* text, int64_t total) { (void)text, (void)total; }
    // done of the total are through; false asks the operation to stop.
    virtual bool Step(int64_t done) { (void)done; return true; }
    // The operation ended, finished or stopped.
    virtual void End() {}
};
extern Installed<OperationProgress> theOperationProgress;

// Operations over fewer elements run without progress (tests lower it).
extern int64_t theProgressThreshold;
// The elements between two reports: checking more often would cost time.
extern int64_t theProgressStride;

// One operation on the interface thread. Over fewer elements than the
// threshold it does nothing; otherwise it reports to the installed progress
// and, while it lives, ProgressTick counts for it. Scopes do not nest: an
// inner one over a live scope adds nothing of its own.
class ProgressScope {
public:
    ProgressScope(const char* text, int64_t total);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    bool Active() const { return active; }
    // Whether the user asked to stop; stays true to the end of the scope.
    bool Cancelled() const { return cancelled; }

private:
    friend bool ProgressTick(int64_t count);
    bool Advance(int64_t count);

    bool active = false;
    bool cancelled = false;
    int64_t total = 0, done = 0, nextReport = 0;
};

// count more elements done in the live scope; false once the user asked to
// stop (the caller leaves its loop). Without a live scope always true.
bool ProgressTick(int64_t count = 1);
// Whether the live scope was cancelled (false without one).
bool ProgressCancelled();
