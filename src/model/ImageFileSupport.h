// Small helpers the image file readers share: the file-kind test and size
// limits. (Writers replace their targets through plat::BeginReplacement.)
#pragma once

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

} // namespace imagefile
