#include "projectfile/ChunkTrail.h"

#include "model/Project.h"
#include "projectfile/ProjectKeywords.h"
#include "projectfile/ProjectWriter.h"

#include <map>

namespace {

// One spelling per keyword: the writer's (two keywords have two in files).
std::string CanonicalKeyword(const char* text)
{
    if (!text) return std::string();
    const int32_t id = FindProjectKeyword(text);
    if (id != KW_NOT_A_KEYWORD)
        if (const char* spelling = ProjectKeywordText(id)) return spelling;
    return text;
}

// Between the places of a path; no keyword holds it.
constexpr char kPlaceSeparator = '\n';

} // namespace

// ------------------------------------------------------------ the trail

std::string ChunkTrail::PlaceOf(const Frame& frame)
{
    std::string place = frame.keyword;
    if (frame.labelled) {
        place += '=';
        place += frame.label;
    } else {
        place += '#';
        place += std::to_string(frame.occurrence);
    }
    return place;
}

int32_t ChunkTrail::CountChild(std::string_view keyword, int32_t count)
{
    // The outermost chunks are counted in a frame of their own, the file.
    if (frames_.empty()) frames_.emplace_back();
    Frame& parent = frames_.back();
    auto counted = parent.childCounts.begin();
    while (counted != parent.childCounts.end() && counted->first != keyword) ++counted;
    if (counted == parent.childCounts.end()) {
        parent.childCounts.emplace_back(std::string(keyword), count);
        return count - 1;
    }
    counted->second += count;
    return counted->second - 1;
}

void ChunkTrail::Open(const std::string& keyword)
{
    const int32_t occurrence = CountChild(keyword);
    Frame frame;
    frame.keyword = keyword;
    frame.occurrence = occurrence;
    frames_.push_back(std::move(frame));
}

void ChunkTrail::OpenAndClose(std::string_view keyword, const std::string_view* label)
{
    const int32_t occurrence = CountChild(keyword);
    Frame& parent = frames_.back();
    // name { "ball" } labels the chunk around it.
    if (label && keyword == "name" && frames_.size() >= 2 && !parent.labelled) {
        parent.labelled = true;
        parent.label = *label;
    }
    Frame closed;
    closed.keyword = keyword;
    closed.occurrence = occurrence;
    if (label) {
        closed.labelled = true;
        closed.label = *label;
    }
    parent.lastClosed = PlaceOf(closed);
}

void ChunkTrail::OpenAndCloseRun(std::string_view keyword, int32_t count, const std::string_view* label)
{
    if (count <= 0) return;
    Frame closed;
    closed.keyword = keyword;
    closed.occurrence = CountChild(keyword, count);
    if (label) {
        closed.labelled = true;
        closed.label = *label;
    }
    frames_.back().lastClosed = PlaceOf(closed);
}

std::string ChunkTrail::Close()
{
    if (frames_.size() < 2) return std::string();
    std::string place = PlaceOf(frames_.back());
    frames_.pop_back();
    frames_.back().lastClosed = place;
    return place;
}

void ChunkTrail::Text(std::string_view text)
{
    if (frames_.size() < 2) return;
    Frame& inner = frames_.back();
    if (!inner.labelled) {
        inner.labelled = true;
        inner.label = text;
    }
    // name { "ball" } labels the chunk around it.
    Frame& outer = frames_[frames_.size() - 2];
    if (frames_.size() >= 3 && inner.keyword == "name" && !outer.labelled) {
        outer.labelled = true;
        outer.label = text;
    }
}

std::string ChunkTrail::Path() const
{
    std::string path;
    for (size_t i = 1; i < frames_.size(); i++) {
        if (i > 1) path += kPlaceSeparator;
        path += PlaceOf(frames_[i]);
    }
    return path;
}

const std::string& ChunkTrail::Outermost() const
{
    static const std::string none;
    return frames_.size() < 2 ? none : frames_[1].keyword;
}

const std::string& ChunkTrail::LastClosed() const
{
    static const std::string none;
    return frames_.empty() ? none : frames_.back().lastClosed;
}

// ------------------------------------------------------------ reading

namespace {

ChunkTrail readTrail;
// Sub-chunks whose places are not complete yet: depth is the number of
// chunks around them still to close. The depths never fall from front to
// back, so the chunk closing now owns a run at the end.
struct PendingKept {
    KeptSubChunk chunk;
    size_t depth = 0;
};
std::vector<PendingKept> pendingKept;
std::vector<KeptSubChunk> finishedKept;

} // namespace

void ReadTrailOpen(const char* identifier) { readTrail.Open(CanonicalKeyword(identifier)); }

void ReadTrailClose()
{
    const size_t depth = readTrail.Depth() > 0 ? readTrail.Depth() - 1 : 0;
    if (depth == 0) return;
    // The place is complete only now: a label may come after a sub-chunk.
    const std::string place = readTrail.Close();
    size_t first = pendingKept.size();
    while (first > 0 && pendingKept[first - 1].depth == depth) first--;
    for (size_t i = first; i < pendingKept.size(); i++) {
        KeptSubChunk& chunk = pendingKept[i].chunk;
        chunk.path = chunk.path.empty() ? place : place + kPlaceSeparator + chunk.path;
        pendingKept[i].depth--;
    }
    if (depth == 1) {
        for (size_t i = first; i < pendingKept.size(); i++) finishedKept.push_back(std::move(pendingKept[i].chunk));
        pendingKept.resize(first);
    }
}

void ReadTrailText(const std::string& text) { readTrail.Text(text); }

void ReadTrailWholeChunk(int32_t keyword, const std::string_view* label)
{
    // Nothing can be kept inside it, so nothing waits for its place.
    const char* text = ProjectKeywordText(keyword);
    readTrail.OpenAndClose(text ? text : "", label);
}

void ReadTrailWholeChunks(int32_t keyword, int32_t count, const std::string_view* label)
{
    const char* text = ProjectKeywordText(keyword);
    readTrail.OpenAndCloseRun(text ? text : "", count, label);
}

void ReadTrailClear()
{
    readTrail.Clear();
    pendingKept.clear();
    finishedKept.clear();
}

bool ReadTrailInsideChunk() { return readTrail.Depth() > 1 && readTrail.Outermost() != "header"; }

void ReadTrailKeep(std::string text)
{
    if (!ReadTrailInsideChunk()) return;
    PendingKept kept;
    kept.chunk.after = readTrail.LastClosed();
    kept.chunk.text = std::move(text);
    kept.depth = readTrail.Depth() - 1;
    pendingKept.push_back(std::move(kept));
}

std::vector<KeptSubChunk> TakeKeptSubChunks()
{
    std::vector<KeptSubChunk> taken = std::move(finishedKept);
    finishedKept.clear();
    return taken;
}

// ------------------------------------------------------------ writing

namespace {

struct Placing {
    const std::vector<KeptSubChunk>* chunks = nullptr;
    ChunkTrail trail;
    // By the path of the chunk they stand in: their indexes, in the order read.
    std::map<std::string, std::vector<size_t>> byPath;
    std::vector<bool> written;
};
Placing placing;

void WriteKept(size_t index)
{
    placing.written[index] = true;
    WriteVerbatim((*placing.chunks)[index].text, true);
}

} // namespace

void PlaceKeptSubChunks(const std::vector<KeptSubChunk>* chunks)
{
    placing.trail.Clear();
    placing.byPath.clear();
    placing.written.clear();
    placing.chunks = chunks && !chunks->empty() ? chunks : nullptr;
    if (!placing.chunks) return;
    placing.written.assign(chunks->size(), false);
    for (size_t i = 0; i < chunks->size(); i++) placing.byPath[(*chunks)[i].path].push_back(i);
}

void WriteTrailOpen(const char* keyword)
{
    if (placing.chunks) placing.trail.Open(CanonicalKeyword(keyword));
}

void WriteTrailText(std::string_view text)
{
    if (placing.chunks) placing.trail.Text(text);
}

void WriteTrailBeforeClose()
{
    if (!placing.chunks || placing.trail.Depth() < 2) return;
    auto found = placing.byPath.find(placing.trail.Path());
    if (found == placing.byPath.end()) return;
    for (size_t index : found->second)
        if (!placing.written[index]) WriteKept(index);
}

void WriteTrailAfterClose()
{
    if (!placing.chunks) return;
    const std::string closed = placing.trail.Close();
    if (placing.trail.Depth() < 2) return;
    auto found = placing.byPath.find(placing.trail.Path());
    if (found == placing.byPath.end()) return;
    // Those that followed the chunk just closed, and those that stood before
    // every chunk (written as soon as the chunk around them is known).
    for (size_t index : found->second) {
        const KeptSubChunk& chunk = (*placing.chunks)[index];
        if (!placing.written[index] && (chunk.after.empty() || chunk.after == closed)) WriteKept(index);
    }
}
