// Linked into every benchmark program: the process starts with the allocator
// settings the program makes at start-up (freed large blocks kept for reuse,
// the heap neither mapped afresh nor trimmed for every large array), so no
// benchmark pays page faults the program does not.
#include "platform/System.h"

namespace {

const bool kProgramMemorySettings = (plat::KeepFreedMemoryForReuse(), true);

}  // namespace
