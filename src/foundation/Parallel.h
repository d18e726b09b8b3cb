// Data-parallel loops for the passes over a whole large mesh: the range is
// split into contiguous parts run at once on worker threads kept waiting
// between loops (the calling thread takes parts too), and the call returns
// when every part is done.
// Bodies must only read shared data and write what their own part owns.
// Small ranges run on the calling thread alone, so the result never depends
// on how the range was split.
#pragma once

#include <cstdint>
#include <functional>

// body(begin, end) over [0, count) in parts of at least minimumPart items.
void ParallelFor(int64_t count, const std::function<void(int64_t begin, int64_t end)>& body,
                 int64_t minimumPart = 32768);

// How many threads ParallelFor runs count items on for that minimumPart (it
// may cut the range into more parts than that, which the threads take as
// they come free).
int64_t ParallelParts(int64_t count, int64_t minimumPart);

// How many threads a loop may use: one per processor, at most eight, unless
// set (tests set it to run the parallel passes on small meshes; 0 restores).
int ParallelWorkers();
void SetParallelWorkers(int workers);

// While one lives, the loops its thread starts run on that thread alone
// (unless a worker count is set): for a piece of work made of many short
// loops, each too short for other threads to pay for taking part.
class ParallelAlone {
public:
    ParallelAlone();
    ~ParallelAlone();
    ParallelAlone(const ParallelAlone&) = delete;
    ParallelAlone& operator=(const ParallelAlone&) = delete;

private:
    bool before_;
};
