// Allocations that fail on request. An executable that links
// FailingAllocation.cpp has its global operator new replaced: it counts the
// allocations made on the test's thread while armed and throws
// std::bad_alloc at the chosen one, so a test can fail each allocation of an
// operation in turn.
#pragma once

// Starts counting on this thread; the allocation numbered failAt (from 1)
// throws and disarms. 0 counts only.
void ArmFailingAllocation(long failAt);
// Stops counting; the number of allocations counted since the arming.
long DisarmFailingAllocation();
