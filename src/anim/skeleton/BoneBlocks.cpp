// Where bones live. A figure read from a file, and each figure element's copy
// of it, makes its bones by the thousand and frees them together when it
// goes; taking each from the general heap, and giving each back there, cost a
// large share of such a read. So a thread takes its bones from a block of
// many, one after another, and a block goes back to the heap when the last of
// its bones is deleted (from any thread) and its thread has moved on to
// another block. A slot is never used twice: a block of bones mostly deleted
// is only held by the few still alive.
//
// Under AddressSanitizer a block holds one bone unless a test asks for more,
// so that every bone is its own allocation as the sanitizer sees it (a bone
// used after it was deleted, or never deleted, is reported as before); the
// slots of larger blocks are poisoned while they hold no bone.
#include "anim/skeleton/Bone.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KX_BONE_BLOCKS_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_BONE_BLOCKS_POISON 1
#endif
#endif

#ifdef KX_BONE_BLOCKS_POISON
#include <sanitizer/asan_interface.h>
#define KX_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define KX_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
#define KX_POISON(address, bytes) ((void)(address), (void)(bytes))
#define KX_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace {

#ifdef KX_BONE_BLOCKS_POISON
constexpr int32_t kDefaultBonesPerBlock = 1;
#else
constexpr int32_t kDefaultBonesPerBlock = 64;
#endif

// Each slot starts with the block it belongs to; the bone follows, aligned
// as the heap aligns.
constexpr size_t kSlotHeader = alignof(std::max_align_t);
constexpr size_t kBoneBytes = (sizeof(Bone) + kSlotHeader - 1) / kSlotHeader * kSlotHeader;
constexpr size_t kSlotBytes = kSlotHeader + kBoneBytes;

struct BoneBlock {
    // The bones handed out and still alive, plus one while the block is
    // its thread's current one.
    std::atomic<int64_t> live{1};
    int32_t slots = 0;
    unsigned char* Slot(int32_t index)
    {
        return reinterpret_cast<unsigned char*>(this) + kSlotHeader + size_t(index) * kSlotBytes;
    }
};
static_assert(sizeof(BoneBlock) <= kSlotHeader, "the block's record fits before its first slot");

std::atomic<int32_t> bonesPerBlock{kDefaultBonesPerBlock};
std::atomic<int64_t> liveBlocks{0};

void Release(BoneBlock* block)
{
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    KX_UNPOISON(block, kSlotHeader + size_t(block->slots) * kSlotBytes);
    block->~BoneBlock();
    std::free(block);
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
}

// The thread's current block and the next slot in it. Plain values, valid
// for the thread's whole life; the guard lets the block go when the thread
// ends, after which the thread's bones each get a block of their own.
struct CurrentBlock {
    BoneBlock* block = nullptr;
    int32_t next = 0;
    bool ended = false;
};
thread_local CurrentBlock current;

struct ThreadEndGuard {
    bool armed = false;
    ~ThreadEndGuard()
    {
        current.ended = true;
        if (BoneBlock* block = current.block) {
            current.block = nullptr;
            Release(block);
        }
    }
};
thread_local ThreadEndGuard threadEndGuard;

BoneBlock* NewBlock(int32_t slots)
{
    void* memory = std::malloc(kSlotHeader + size_t(slots) * kSlotBytes);
    if (!memory) throw std::bad_alloc();
    auto* block = new (memory) BoneBlock;
    block->slots = slots;
    for (int32_t i = 0; i < slots; i++) {
        std::memcpy(block->Slot(i), &block, sizeof block);
        KX_POISON(block->Slot(i), kSlotBytes);
    }
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

}  // namespace

void* Bone::operator new(size_t bytes)
{
    // A class derived from Bone and larger than it takes the heap's memory.
    if (bytes > kBoneBytes) {
        auto* memory = static_cast<unsigned char*>(::operator new(kSlotHeader + bytes));
        const BoneBlock* none = nullptr;
        std::memcpy(memory, &none, sizeof none);
        return memory + kSlotHeader;
    }
    CurrentBlock& here = current;
    if (!here.block) {
        const int32_t slots = here.ended ? 1 : bonesPerBlock.load(std::memory_order_relaxed);
        here.block = NewBlock(slots);
        here.next = 0;
        // Made once in the thread, before its first block needs giving back.
        if (!here.ended) threadEndGuard.armed = true;
    }
    BoneBlock* block = here.block;
    unsigned char* slot = block->Slot(here.next++);
    block->live.fetch_add(1, std::memory_order_relaxed);
    // A full block is the thread's no longer: its last bone frees it.
    if (here.next == block->slots) {
        here.block = nullptr;
        Release(block);
    }
    KX_UNPOISON(slot, kSlotBytes);
    return slot + kSlotHeader;
}

void Bone::operator delete(void* bone) noexcept
{
    if (!bone) return;
    unsigned char* slot = static_cast<unsigned char*>(bone) - kSlotHeader;
    BoneBlock* block = nullptr;
    std::memcpy(&block, slot, sizeof block);
    if (!block) {
        ::operator delete(slot);
        return;
    }
    // The header stays readable for the block's own release.
    KX_POISON(slot + kSlotHeader, kBoneBytes);
    Release(block);
}

int64_t Bone::LiveBoneBlocks() { return liveBlocks.load(std::memory_order_relaxed); }

int32_t Bone::SetBonesPerBlock(int32_t count)
{
    const int32_t before = bonesPerBlock.exchange(count < 1 ? kDefaultBonesPerBlock : count);
    // The thread's part-used block is left to its bones.
    if (BoneBlock* block = current.block) {
        current.block = nullptr;
        Release(block);
    }
    return before;
}
