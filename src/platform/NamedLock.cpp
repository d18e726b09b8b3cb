/*
 * Turns a lock name into a file in a per-user folder and holds an exclusive flock on it. Open
 * makes the folder and the descriptor, TryLock asks for the lock without waiting, and Unlock or
 * Close gives it up, so Open must succeed first. Failures leave an errno in lastError; a busy lock
 * leaves it alone.
 */
#include "platform/NamedLock.h"

#include "platform/System.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// A folder only this user can reach: ours, not open to group or others.
bool PrivateFolder(const std::string& folder)
{
    struct stat st;
    // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR. Mode 0700 passes
    // and 0750 does not, since 0750 & 077 is 050.
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string LockFolder()
{
    const std::string runtime = GetEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/' && PrivateFolder(runtime)) return runtime + "/kestrix";
    std::string cache = GetEnv("XDG_CACHE_HOME");
    if (cache.empty() || cache[0] != '/') cache = GetHomeFolder() + "/.cache";
    MakeFolder(cache.c_str(), 0700);
    return cache + "/kestrix";
}

} // namespace

std::string NamedLockPath(const char* name) { return LockFolder() + "/" + (name ? name : "") + ".lock"; }

bool NamedLock::Open(const char* name)
{
    Close();
    lastError = 0;
    if (!name || !*name || std::string(name).find('/') != std::string::npos) {
        lastError = EINVAL;
        return false;
    }
    const std::string folder = LockFolder();
    MakeFolder(folder.c_str(), 0700);
    const std::string path = folder + "/" + name + ".lock";
    // O_CLOEXEC keeps the descriptor out of programs started with exec, where it would hold the
    // lock on after Close.
    const int opened = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (opened < 0) {
        lastError = errno;
        return false;
    }
    struct stat st;
    // Asks about the opened descriptor, not the path, which could name another file by now.
    if (fstat(opened, &st) != 0) {
        lastError = errno;
        close(opened);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        lastError = EPERM;
        close(opened);
        return false;
    }
    fd = opened;
    return true;
}

void NamedLock::Close()
{
    if (fd >= 0) close(fd);  // the last descriptor gives the lock up
    fd = -1;
}

NamedLock::TryResult NamedLock::TryLock()
{
    if (fd < 0) {
        lastError = EBADF;
        return LOCK_FAILED;
    }
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LOCK_GRANTED;
        if (errno == EWOULDBLOCK) return LOCK_BUSY;
        if (errno != EINTR) break;
    }
    lastError = errno;
    return LOCK_FAILED;
}

bool NamedLock::Unlock()
{
    if (fd < 0) {
        lastError = EBADF;
        return false;
    }
    if (flock(fd, LOCK_UN) == 0) return true;
    lastError = errno;
    return false;
}

} // namespace plat
