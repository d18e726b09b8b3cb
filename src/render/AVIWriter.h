// AVIWriter: rendered frames, and optionally a PCM sound track, written into
// one RIFF AVI file of our own making: a 'hdrl' list with the main header and
// one stream list per stream, a 'movi' list of uncompressed bottom-up DIB
// frames ('00db') each followed by the sound written for it ('01wb'), and an
// 'idx1' index. All numbers are little-endian whatever the machine.
//
// The file is written beside its destination and takes the destination's
// place only when Close finishes it whole: a failed write, a writer destroyed
// without Close or a Close that fails leaves whatever stood at that name as it
// was. A file never grows past maxFileBytes (1 GB, the size every reader of
// plain RIFF AVI files takes): the frame or sound block that would pass it is
// refused with AVI_ERROR_FILE_TOO_LARGE, and the frames before it still make a
// whole movie at Close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TBBitmap24;
class ProjectSound;
struct SoundSampleFormat;

// lastError values of our own; every other non-zero value is the system's
// error number (errno) of a failed file operation.
enum : int32_t {
    AVI_ERROR_NONE = 0,
    AVI_ERROR_BAD_SIZE = -1,       // width, height or frame rate below 1, or too large
    AVI_ERROR_BAD_SOUND = -2,      // not 8- or 16-bit PCM of one or two channels
    AVI_ERROR_FILE_TOO_LARGE = -3, // the write would take the file past maxFileBytes
    AVI_ERROR_FRAME_FORMAT = -4,   // a frame of another depth than the first
    AVI_ERROR_TOO_LATE = -5,       // a sound stream added after the first frame
    AVI_ERROR_FAILED = -6,         // an earlier write failed: the file is given up
};

constexpr int64_t kAVIMaxFileBytes = int64_t(1) << 30;

class AVIWriter {
public:
    AVIWriter();
    // Without Close the unfinished file is removed, never left in place.
    ~AVIWriter();
    AVIWriter(const AVIWriter&) = delete;
    AVIWriter& operator=(const AVIWriter&) = delete;

    // Starts a movie of width x height frames at framesPerSecond. An open
    // writer first closes its movie. False with lastError set when the sizes
    // are out of range or the file cannot be made.
    bool Open(const std::string& fileName, int32_t width, int32_t height, int32_t framesPerSecond);
    // Adds a PCM stream of the sound's format; only before the first frame.
    bool AddAudioStream(const ProjectSound* sound);
    bool AddAudioStream(const SoundSampleFormat& format);
    // Appends one frame: same width and height as opened (else false with
    // lastError 0), 24 or 32 bits per pixel as the first frame was.
    bool WriteFrame(const TBBitmap24& image);
    // Appends byteCount bytes of sample frames in the stream's format for the
    // frame just written. False with lastError 0 when not open or without a
    // sound stream.
    bool WriteAudio(const void* buffer, int32_t byteCount);
    // Finishes the file (headers with the final counts, the index) and puts it
    // in place. False, with lastError set and nothing put in place, when a
    // write failed before or while finishing. True when not open.
    bool Close();

    // Why the last operation failed, in words ("" when lastError is 0).
    std::string ErrorText() const;

    int32_t lastError = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t framesWritten = 0;
    bool open = false;
    // The movie renderer's own sample arithmetic; AddAudioStream sets them too.
    int32_t audioChannels = 0;
    int32_t audioBits = 0;
    int32_t audioRate = 0;
    // The largest file the writer makes, index included.
    int64_t maxFileBytes = kAVIMaxFileBytes;

private:
    // Before each chunk: refuses once the file was given up or when the chunk
    // would pass maxFileBytes, and writes the header before the first chunk.
    bool ReadyForChunk(int64_t chunkBytes);

    struct Handles;
    std::unique_ptr<Handles> handles;
};

// The name of a movie file: outputName, else fileName, with its extension
// changed to "avi" ("movie.avi" when both are empty); a kind letter ('a' for
// the alpha movie, 'd' for the depth movie, 0 for the image) goes before the
// extension: clip.avi, clipa.avi, clipd.avi.
std::string AVIMovieFileName(const std::string& outputName, const std::string& fileName, char kind);
