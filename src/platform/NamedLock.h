// A lock shared by the user's copies of the program, known by name: a lock
// file held with flock. The file lies in $XDG_RUNTIME_DIR/kestrix, or where
// that is not usable in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache) under kestrix/. A holder that ends in any way, killed included,
// frees the lock with its last descriptor.
#pragma once

#include <string>

namespace plat {

// The lock file of that name.
std::string NamedLockPath(const char* name);

class NamedLock {
public:
    NamedLock() = default;
    ~NamedLock() { Close(); }
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Opens (creating it, mode 0600) the lock file, not taking the lock; a
    // symbolic link, or a file that is not the user's own regular file, is
    // refused. False with error() set (an errno) when it cannot be opened.
    bool Open(const char* name);
    bool IsOpen() const { return fd >= 0; }
    // Gives the lock up when held and closes the file.
    void Close();

    enum TryResult { LOCK_GRANTED, LOCK_BUSY, LOCK_FAILED };
    // Takes the lock without waiting. Taking it again while holding it is
    // granted. LOCK_FAILED sets error().
    TryResult TryLock();
    // Gives the lock up; false with error() set when that fails.
    bool Unlock();
    int error() const { return lastError; }

private:
    int fd = -1;
    int lastError = 0;
};

} // namespace plat
