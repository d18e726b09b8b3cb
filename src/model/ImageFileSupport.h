// Small helpers the image file readers share: how they open a file and size
// limits. (Writers replace their targets through plat::BeginReplacement.)
#pragma once

#include "platform/FileAccess.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace imagefile {

// No decoded picture may pass this; it keeps a damaged size field from asking
// for an absurd allocation. A variable so that tools reading many untrusted
// files at once (the fuzzers) can lower it.
inline uint64_t maxPixelBytes = uint64_t(1) << 31;

// Pictures this small are read whatever their data holds.
constexpr uint64_t kPixelsAlwaysRead = uint64_t(1) << 16;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using OpenFile = std::unique_ptr<FILE, FileCloser>;

// Readers take ordinary files only: a folder, a pipe or a device named like an
// image is refused without waiting on it (a project or an archive may name
// one). Null when the file cannot be opened or is no regular file.
inline OpenFile OpenImageFile(const std::string& path)
{
    int error = 0;
    return OpenFile(plat::OpenRegularFileForReading(path.c_str(), &error));
}

} // namespace imagefile
