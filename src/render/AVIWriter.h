// AVIWriter: rendered frames, and optionally a PCM sound track, written into
// one AVI file of our own making: a 'hdrl' list with the main header and one
// stream list per stream, a 'movi' list of frames each followed by the sound
// written for it ('01wb'), and an 'idx1' index. The frames are stored as the
// user chooses when the file is opened (theMovieCompressionDialog): plain
// bottom-up bitmaps ('00db') or Motion JPEG pictures ('00dc'). All numbers
// are little-endian whatever the machine.
//
// A movie of up to segmentBytes (1 GB, the size every reader of plain RIFF
// AVI files takes) is one plain RIFF 'AVI ' list; a longer one goes on in
// further 'AVIX' lists of about that size each, indexed as the OpenDML
// extension of the format does ('ix00'/'ix01' indexes of each segment's
// chunks, an 'indx' index of those in each stream list, the total frame
// count in 'odml'), which the first segment keeps room for as 'JUNK'.
//
// The file is written beside its destination and takes the destination's
// place only when Close finishes it whole: a failed write, a writer destroyed
// without Close or a Close that fails leaves whatever stood at that name as it
// was. A file never grows past maxFileBytes: the frame or sound block that
// would pass it is refused with AVI_ERROR_FILE_TOO_LARGE, and the frames
// before it still make a whole movie at Close.
#pragma once

#include "render/AVICompression.h"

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
    AVI_ERROR_FRAME_TOO_LARGE = -7, // a frame or sound block larger than maxChunkBytes
    AVI_ERROR_ENCODE_FAILED = -8,  // the frame could not be compressed
    AVI_ERROR_INDEX_FULL = -9,     // the movie would need more segments than its index holds
};

// The size of a RIFF segment, past which a movie goes on in a new one.
constexpr int64_t kAVISegmentBytes = int64_t(1) << 30;
// The segments a movie's index holds, and with them the largest movie.
constexpr int32_t kAVIMaxSegments = 256;
constexpr int64_t kAVIMaxFileBytes = kAVIMaxSegments * kAVISegmentBytes;
// The largest chunk: its size, and a whole segment around it, fit the 32-bit
// size fields, and the index entries' 31 bits beside their key-frame flag.
constexpr int64_t kAVIMaxChunkBytes = 0x7FFF0000;

class AVIWriter {
public:
    AVIWriter();
    // Without Close the unfinished file is removed, never left in place.
    ~AVIWriter();
    AVIWriter(const AVIWriter&) = delete;
    AVIWriter& operator=(const AVIWriter&) = delete;

    // Starts a movie of width x height frames at framesPerSecond. An open
    // writer first closes its movie. False with lastError set when the sizes
    // are out of range or the file cannot be made. Once the file is made the
    // user is asked how its frames are stored, starting from compression,
    // which then holds the answer; Cancel removes the file and answers false
    // with lastError 0.
    bool Open(const std::string& fileName, int32_t width, int32_t height, int32_t framesPerSecond);
    // Adds a PCM stream of the sound's format; only before the first frame.
    bool AddAudioStream(const ProjectSound* sound);
    bool AddAudioStream(const SoundSampleFormat& format);
    // Appends one frame: same width and height as opened (else false with
    // lastError 0); uncompressed, 24 or 32 bits per pixel as the first frame
    // was. A frame larger than maxChunkBytes (compressed, when it is) is
    // refused whole.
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
    // How the frames are stored: offered by Open, then as chosen.
    AVICompression compression;
    // The largest file the writer makes, index included.
    int64_t maxFileBytes = kAVIMaxFileBytes;
    // The size of a RIFF segment (lowered by tests).
    int64_t segmentBytes = kAVISegmentBytes;
    // The largest frame or sound block.
    int64_t maxChunkBytes = kAVIMaxChunkBytes;

private:
    // Before each chunk of a stream (0 video, 1 sound): refuses once the file
    // was given up or when the chunk would pass maxFileBytes, writes the
    // header before the first chunk, and begins a new segment when the chunk
    // would take the current one past segmentBytes.
    bool ReadyForChunk(int64_t chunkBytes, int stream);
    // Writes a chunk and notes it in the indexes.
    bool AppendChunk(int stream, const char* id, const uint8_t* data, size_t size);

    struct Handles;
    std::unique_ptr<Handles> handles;
};

// The name of a movie file: outputName, else fileName, with its extension
// changed to "avi" ("movie.avi" when both are empty); a kind letter ('a' for
// the alpha movie, 'd' for the depth movie, 0 for the image) goes before the
// extension: clip.avi, clipa.avi, clipd.avi.
std::string AVIMovieFileName(const std::string& outputName, const std::string& fileName, char kind);
