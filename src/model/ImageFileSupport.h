// Small helpers the image file readers and writers share: the file-kind test,
// size limits and the temporary file a writer fills before it takes the
// target's name.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace imagefile {

// No decoded picture may pass this; it keeps a damaged size field from asking
// for an absurd allocation. A variable so that tools reading many untrusted
// files at once (the fuzzers) can lower it.
inline uint64_t maxPixelBytes = uint64_t(1) << 31;

// Readers take ordinary files only: a folder or a pipe named like an image is
// not one.
inline bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A name beside the target that no other writer of this process uses.
inline std::string TemporaryPathFor(const std::string& path)
{
    static std::atomic<unsigned> serial{0};
    return path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(serial++);
}

// A new file of that name for writing bytes; null when it cannot be made.
inline FILE* CreateTemporaryFile(const std::string& temporary)
{
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temporary.c_str());
    }
    return f;
}

// Flushes and closes the temporary file, then moves it over the target. On
// failure the temporary file is removed and errno tells why.
inline bool CommitTemporaryFile(FILE* f, const std::string& temporary, const std::string& path)
{
    bool ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    int error = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        errno = error;
    }
    return ok;
}

// Closes and removes a temporary file that is not to be kept; always false.
inline bool DiscardTemporaryFile(FILE* f, const std::string& temporary)
{
    int error = errno;
    std::fclose(f);
    unlink(temporary.c_str());
    errno = error;
    return false;
}

} // namespace imagefile
