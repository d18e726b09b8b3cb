// Files as the program's writers and readers need them: one way to replace a
// file safely, opening for reading that never blocks on what is not a file,
// and the system's words for why a file operation failed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// What a file looked like on the disk at one moment: enough to tell that
// someone else has written it since.
struct FileStamp {
    bool exists = false;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    bool readOnly = false;  // no write permission bit, or none for this user

    // Same file, same size, same modification time (readOnly aside).
    bool SameContents(const FileStamp& other) const
    {
        return exists == other.exists && size == other.size && modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds && device == other.device && inode == other.inode;
    }
};
// The stamp of the file a path names (a link followed); exists false when
// there is none.
FileStamp StampOfFile(const char* path);
// The stamp of an open file.
FileStamp StampOfStream(FILE* stream);

// The fixed start of every temporary file a replacement makes: hidden, and
// known as ours by this and the destination's name that follows it.
extern const char* const kReplacementPrefix;  // ".kxsave-"

// A file being written in place of another. The new data goes to a new file
// beside the destination (kReplacementPrefix, the destination's file name,
// ".", the process id, "-", a serial), which takes the destination's place
// only once every byte has reached the disk; the folder is flushed after the
// rename.
struct ReplacementFile {
    FILE* stream = nullptr;   // owned until FinishReplacement
    std::string destination;  // a symbolic link given as the path is followed
    std::string temporary;
    int error = 0;            // the first system error (errno) met, 0 when none
    FileStamp placed;         // the new file as it was put in place
};

// Removes what crashed replacements of the destination left (as
// RemoveStaleReplacements does), then makes the new file: never a file or
// link that was already there, and created with its final permissions, so
// that no one may read it who may not read the file it replaces: those of a
// regular file at the destination, 0600 in a folder closed to everyone else,
// and otherwise what the umask leaves of 0666. False, with file->error set and
// nothing created, when it cannot be made. Writing past the process's
// file-size limit then fails with EFBIG instead of ending the process.
bool BeginReplacement(const char* path, ReplacementFile* file);
// Writers that do not go through the stream's own error state record their
// failures here; the first one counts.
void NoteReplacementError(ReplacementFile* file, int error);
// Starts the system writing what the stream holds so far to the disk,
// without waiting for it: the sync before the rename then waits only for
// the rest. A hint; failures are ignored (the sync reports them).
void StartWriteback(ReplacementFile* file);
// Flushes and closes the stream. With commit and no error the new file takes
// the destination's place and temporaries that earlier, crashed replacements
// of the same destination left (named as above, older than this process, of
// a process no longer running) are removed. Otherwise the new file is removed
// and the destination is untouched. True when the new file is in place.
bool FinishReplacement(ReplacementFile* file, bool commit);

// Removes what crashed replacements of path left beside it (see above; the
// names of earlier versions, "<name>.kx<pid>-<serial>", too): only regular
// files of this user, of a process that no longer runs, made before this
// process started. The number removed.
int RemoveStaleReplacements(const char* path);

// Opens a regular file (a link to one included) for reading as bytes, without
// waiting on a pipe or device; null, with *error set to the errno or to
// kNotARegularFile, otherwise.
constexpr int kNotARegularFile = -1;
FILE* OpenRegularFileForReading(const char* path, int* error);

// The system's reason for an error of the calls above ("No space left on
// device", "Not a regular file", ...); empty for 0.
std::string FileErrorText(int error);

// A write past the file-size limit fails with EFBIG instead of ending the
// process with all unsaved work. Called at start-up and by every writer.
void IgnoreFileSizeSignal();

} // namespace plat
