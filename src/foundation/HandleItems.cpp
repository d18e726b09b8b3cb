/*
 * Keeps one process-wide table from item address to serial, guarded by one mutex. Registering
 * gives a new address the next serial, looking up reads it, and forgetting erases the entry, so an
 * address used again later gets a fresh number. The two calls that add no entry first test an
 * atomic flag without the lock.
 */
#include "foundation/HandleItems.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

struct HandleRegistry {
    std::mutex lock;
    std::unordered_map<const void*, uint32_t> serials;
    uint32_t nextSerial = 1;
    // Most destructions happen with nothing registered: they skip the lock.
    std::atomic<bool> any{false};
};

HandleRegistry& Registry()
{
    static HandleRegistry* registry = new HandleRegistry; // lives past every static item
    return *registry;
}

} // namespace

uint32_t NoteHandleItem(const void* item)
{
    if (!item) return 0;
    HandleRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto [it, inserted] = r.serials.try_emplace(item, 0u);
    if (inserted) {
        it->second = r.nextSerial++;
        // 0 means not registered, so after 4294967295 the count restarts at 1.
        if (r.nextSerial == 0) r.nextSerial = 1;
        r.any.store(true, std::memory_order_release);
    }
    return it->second;
}

uint32_t HandleItemSerial(const void* item)
{
    if (!item) return 0;
    HandleRegistry& r = Registry();
    if (!r.any.load(std::memory_order_acquire)) return 0;
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.serials.find(item);
    return it == r.serials.end() ? 0 : it->second;
}

void ForgetHandleItem(const void* item)
{
    HandleRegistry& r = Registry();
    if (!item || !r.any.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(r.lock);
    r.serials.erase(item);
}
