// Sub-chunks this version does not know, kept where they stood: a file from a
// newer version that is opened and saved again loses nothing.
//
// A chunk is known by its place among the chunks around it: its keyword and
// its label (the first string written directly in it, or in a "name" chunk
// directly in it), or, without a label, how many chunks of its keyword came
// before it in the same chunk. The reader notes each unknown sub-chunk with
// the places of the chunks around it and of the chunk before it; the writer
// follows the same places as it writes and puts each kept text back after
// that chunk (or, when that chunk is not written, at the end of the chunk
// around it). A chunk whose place is gone (deleted, renamed) takes its kept
// sub-chunks with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct KeptSubChunk;

// The chunks open at the reader's or writer's position, innermost last.
class ChunkTrail {
public:
    // A chunk of the keyword opened (its text as the writer spells it, or as
    // it stands in the file for one this version does not know).
    void Open(const std::string& keyword);
    // The innermost chunk closed; its place.
    std::string Close();
    // A string value at the innermost chunk.
    void Text(std::string_view text);
    // A chunk opened, labelled by label (null: none) and closed again at
    // once, as Open, Text and Close would leave the trail; for readers that
    // take a chunk holding no sub-chunks from the bytes in one step.
    void OpenAndClose(std::string_view keyword, const std::string_view* label);
    // count such chunks of the keyword one after another, as count calls of
    // OpenAndClose would leave the trail; label is the last one's. The
    // keyword is not "name" (which labels the chunk around it).
    void OpenAndCloseRun(std::string_view keyword, int32_t count, const std::string_view* label);
    size_t Depth() const { return frames_.size(); }
    // The keyword of the outermost open chunk; empty when none is open.
    const std::string& Outermost() const;
    // The places of every open chunk, outermost first.
    std::string Path() const;
    // The place of the last chunk closed inside the innermost open one; empty
    // when none has closed yet.
    const std::string& LastClosed() const;
    void Clear() { frames_.clear(); }

private:
    // Counts one more child chunk of this keyword in the innermost open
    // chunk (the file's frame when none is open): its occurrence, from 0.
    int32_t CountChild(std::string_view keyword, int32_t count = 1);
    struct Frame {
        std::string keyword;
        std::string label;
        int32_t occurrence = 0;
        bool labelled = false;
        std::vector<std::pair<std::string, int32_t>> childCounts;
        std::string lastClosed;
    };
    static std::string PlaceOf(const Frame& frame);
    std::vector<Frame> frames_;
};

// ---- reading

// Called by the reader: the trail of the read under way (cleared when a read
// begins), the keyword given as the scanner read it.
void ReadTrailOpen(const char* identifier);
void ReadTrailClose();
void ReadTrailText(const std::string& text);
// A chunk holding no sub-chunks read whole in one step: opened with the
// keyword's id, labelled by label (null: no string in it) and closed.
void ReadTrailWholeChunk(int32_t keyword, const std::string_view* label);
// count of them one after another (the keyword is not "name"); label: the
// last one's.
void ReadTrailWholeChunks(int32_t keyword, int32_t count, const std::string_view* label);
void ReadTrailClear();
// Whether an unknown chunk starting at the current token is a sub-chunk to
// keep (the header is written anew by every save, and keeps nothing).
bool ReadTrailInsideChunk();
// An unknown sub-chunk, from its keyword to its closing brace, read just now
// in the innermost open chunk.
void ReadTrailKeep(std::string text);
// The sub-chunks kept by the read so far, their places complete once every
// chunk around them has closed; the list is emptied.
std::vector<KeptSubChunk> TakeKeptSubChunks();

// ---- writing

// Puts the kept sub-chunks back while a whole project is written (null: none;
// the list must outlive the write).
void PlaceKeptSubChunks(const std::vector<KeptSubChunk>* chunks);
// Called by the writer's layout: a chunk opened, a string written, and around
// a chunk's closing brace.
void WriteTrailOpen(const char* keyword);
void WriteTrailText(std::string_view text);
// Before the innermost chunk's "}": writes every kept sub-chunk of that chunk
// still waiting for its place (those whose neighbours this save no longer has).
void WriteTrailBeforeClose();
// After its "}": the trail forgets it, and the kept texts that followed it
// are written.
void WriteTrailAfterClose();
