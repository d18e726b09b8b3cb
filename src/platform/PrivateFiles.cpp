/*
 * Works on raw descriptors where a plain stream open could not refuse a link or an existing file.
 * MakePrivateFolder hands out a path, WriteNewFile fills files below it, and RemovePrivateFolder
 * takes the same path at the end. OpenOwnFileForWriting stands apart and takes a path in any
 * folder. Nothing is remembered between calls, so the caller must keep the returned path.
 */
#include "platform/PrivateFiles.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

FILE* OpenOwnFileForWriting(const char* path)
{
    if (!path || !*path) return nullptr;
    // Not truncated before it is known to be ours.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat info;
    // fstat asks about the file already open, so a path that changes meanwhile cannot alter the
    // answer.
    const bool ours = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
    const int flags = ours ? fcntl(fd, F_GETFL) : -1;
    // Non-blocking mode served only the open and is cleared for the stream's writes; truncation
    // comes last, once the checks have passed.
    if (!ours || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* stream = fdopen(fd, "w");
    // On success the stream owns the descriptor, and fclose closes both.
    if (!stream) close(fd);
    return stream;
}

std::string MakePrivateFolder(const std::string& base)
{
    std::string parent = base;
    if (!IsFolder(parent)) {
        const char* tmp = std::getenv("TMPDIR");
        parent = tmp && *tmp && IsFolder(tmp) ? tmp : "/tmp";
    }
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> name(parent.begin(), parent.end());
    const std::string leaf = "/kestrix-XXXXXX";
    name.insert(name.end(), leaf.begin(), leaf.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700 and never reuses one.
    if (!mkdtemp(name.data())) return std::string();
    return std::string(name.data());
}

bool WriteNewFile(const std::string& path, const void* data, size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        // A short write just advances done; an interrupted one is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Some write errors are reported only by close, so its result counts too.
    const bool closed = close(fd) == 0;
    return closed && done == size;
}

void RemovePrivateFolder(const std::string& folder)
{
    if (folder.empty()) return;
    if (DIR* dir = opendir(folder.c_str())) {
        // Names are gathered first, because deleting entries during readdir may disturb the
        // listing.
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        for (const std::string& name : names) unlink((folder + "/" + name).c_str());
    }
    // Fails, leaving the folder, if anything is still in it.
    rmdir(folder.c_str());
}

} // namespace plat
