// Where bones live. Reading a figure of many bones, and copying it for each
// scene element that poses it, makes tens of thousands of bones at once, and
// closing the project frees them all: taken one by one from the C library,
// each of these records of half a kilobyte costs more in the allocator's
// search of its free heap than in everything the reader does with it. The
// store hands out equal blocks carved from large slabs, keeps freed blocks
// on a list for the next bone, and gives every slab back once no bone is
// left, so a closed project holds no memory here.
//
// The sanitizer builds take every bone from the C library itself: there a
// bone used after it was freed, or never freed, must be seen as such.
#include "anim/skeleton/Bone.h"

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KX_BONES_FROM_LIBRARY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_BONES_FROM_LIBRARY 1
#endif
#endif

#if !defined(KX_BONES_FROM_LIBRARY)

namespace {

constexpr size_t kBlockAlign = alignof(std::max_align_t) > alignof(Bone) ? alignof(std::max_align_t) : alignof(Bone);
constexpr size_t kBlockBytes = (sizeof(Bone) + kBlockAlign - 1) / kBlockAlign * kBlockAlign;
constexpr size_t kBlocksPerSlab = 1024;

struct FreeBlock {
    FreeBlock* next;
};

class BlockStore {
public:
    void* Take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        void* block = nullptr;
        if (free_) {
            block = free_;
            free_ = free_->next;
        } else {
            // Carved in order from the newest slab, whose blocks nothing
            // touches before their bones do.
            if (carved_ == kBlocksPerSlab) AddSlab();
            block = static_cast<unsigned char*>(slabs_.back()) + carved_++ * kBlockBytes;
        }
        live_++;
        return block;
    }

    void Give(void* memory)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* block = static_cast<FreeBlock*>(memory);
        block->next = free_;
        free_ = block;
        if (--live_ > 0) return;
        // No bone left: every slab goes back.
        free_ = nullptr;
        carved_ = kBlocksPerSlab;
        for (void* slab : slabs_) ::operator delete(slab, std::align_val_t(kBlockAlign));
        slabs_.clear();
    }

private:
    // Throws std::bad_alloc as new does, with the store as it was.
    void AddSlab()
    {
        slabs_.reserve(slabs_.size() + 1);
        slabs_.push_back(::operator new(kBlockBytes * kBlocksPerSlab, std::align_val_t(kBlockAlign)));
        carved_ = 0;
    }

    std::mutex mutex_;
    FreeBlock* free_ = nullptr;
    std::vector<void*> slabs_;
    size_t carved_ = kBlocksPerSlab;  // blocks of the newest slab handed out
    size_t live_ = 0;
};

// Never destroyed: bones may still be freed while the program ends.
BlockStore& Store()
{
    static BlockStore* store = new BlockStore;
    return *store;
}

}  // namespace

void* Bone::operator new(size_t size)
{
    if (size != sizeof(Bone)) return ::operator new(size);
    return Store().Take();
}

void Bone::operator delete(void* block, size_t size) noexcept
{
    if (!block) return;
    if (size != sizeof(Bone)) {
        ::operator delete(block);
        return;
    }
    Store().Give(block);
}

#else

void* Bone::operator new(size_t size) { return ::operator new(size); }

void Bone::operator delete(void* block, size_t) noexcept { ::operator delete(block); }

#endif
