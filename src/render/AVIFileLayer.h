// Where an AVI writer's bytes go. The program's layer writes each movie into
// a new file beside its destination, which takes the destination's place only
// when the writer finishes it whole (plat::BeginReplacement). Tests install a
// layer of their own to make a chosen write fail.
#pragma once

#include "foundation/Installed.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AVIOutputFile {
public:
    // Unfinished, the new file is removed.
    virtual ~AVIOutputFile() = default;
    // Writes at the current position; false with the system's error number.
    virtual bool Write(const void* data, size_t bytes, int32_t* error) = 0;
    // Moves the position to offset bytes from the start.
    virtual bool Seek(int64_t offset, int32_t* error) = 0;
    // With commit the file takes its destination's place; otherwise it is
    // removed. False, with the error number, when a commit fails.
    virtual bool Finish(bool commit, int32_t* error) = 0;
};

class AVIFileLayer {
public:
    virtual ~AVIFileLayer() = default;
    // The new file for path; null, with the error number, when it cannot be made.
    virtual std::unique_ptr<AVIOutputFile> Create(const std::string& path, int32_t* error);
};
extern Installed<AVIFileLayer> theAVIFileLayer;
