// Items a script may hold a handle to (projects, documents, materials,
// textures, shapes, attributes) say here when they end, so that a handle kept
// past its item's end reads as null wherever it is stored. A handle keeps its
// item's serial beside the pointer: the item is registered with a fresh
// serial when a handle to it is made, and forgotten by its destructor, so a
// new item at the same address never answers to an old handle.
#pragma once

#include <cstdint>

// The item's serial (an unregistered item is registered first); 0 for null.
uint32_t NoteHandleItem(const void* item);
// The serial of a registered item, 0 when it is not registered (never handed
// out, or gone).
uint32_t HandleItemSerial(const void* item);
// Called by the destructors of the items scripts may hold.
void ForgetHandleItem(const void* item);
