/*
 * Carries a writer's bytes through a stdio stream into a replacement file, which Create begins and
 * Finish or the destructor ends; failures come back as system error numbers.
 */
#include "render/AVIFileLayer.h"

#include "platform/FileAccess.h"

#include <cerrno>
#include <cstdio>

Installed<AVIFileLayer> theAVIFileLayer;

namespace {

// The system's error number of a failed stream operation; EIO when it left none.
int32_t StreamError() { return errno ? errno : EIO; }

class ReplacementOutput : public AVIOutputFile {
public:
    ~ReplacementOutput() override
    {
        // Discards a file that was never finished. After Finish, even a failed one, the flag
        // prevents a second FinishReplacement.
        if (!finished) plat::FinishReplacement(&file, false);
    }
    bool Write(const void* data, size_t bytes, int32_t* error) override
    {
        // A failed write need not set errno, and a value left by an earlier call would then be
        // reported instead of EIO.
        errno = 0;
        if (bytes == 0 || std::fwrite(data, 1, bytes, file.stream) == bytes) return true;
        *error = StreamError();
        plat::NoteReplacementError(&file, *error);
        return false;
    }
    bool Seek(int64_t offset, int32_t* error) override
    {
        errno = 0;
        if (fseeko(file.stream, static_cast<off_t>(offset), SEEK_SET) == 0) return true;
        *error = StreamError();
        plat::NoteReplacementError(&file, *error);
        return false;
    }
    bool Finish(bool commit, int32_t* error) override
    {
        finished = true;
        if (plat::FinishReplacement(&file, commit)) return true;
        // A failed discard returns false but leaves *error untouched.
        if (commit) *error = file.error ? file.error : EIO;
        return false;
    }

    plat::ReplacementFile file;
    bool finished = false;
};

} // namespace

std::unique_ptr<AVIOutputFile> AVIFileLayer::Create(const std::string& path, int32_t* error)
{
    auto output = std::make_unique<ReplacementOutput>();
    if (!plat::BeginReplacement(path.c_str(), &output->file)) {
        *error = output->file.error ? output->file.error : EIO;
        // The replacement never began, so the destructor must not end it.
        output->finished = true;
        return nullptr;
    }
    return output;
}
