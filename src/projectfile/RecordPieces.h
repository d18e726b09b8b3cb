// The long lists of a large mesh parsed on several threads at once. A window
// of the scanner's bytes is cut where a record can start, each piece is
// parsed on a thread of its own, and the pieces are used in order for as long
// as each one ended exactly where the next was cut. A cut that was no record
// start (inside a comment, or inside a record spread over lines) shows as the
// piece before it stopping short of the cut or running past it: the pieces
// from there on are dropped and read again from where the last one used
// ended, so the records used are always those a reading from the front finds.
#pragma once

#include "foundation/Parallel.h"
#include "mesh/MeshArrays.h"
#include "projectfile/RecordCursor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct RecordPiece {
    int32_t start = 0;         // where the piece was cut
    int32_t limit = 0;         // where the next piece was cut, or the window end
    int32_t end = 0;           // after its last whole record
    int32_t taken = 0;         // whole records
    bool reachedLimit = false; // the record after its last starts at limit
};

// Cuts bytes[0, length) into as many pieces of about minimumPiece bytes or
// more as there are workers for, less those kept free, each starting at what
// nextStart(from) gives (the first place at or after from where a record may
// start, or length).
template <class NextStart>
std::vector<RecordPiece> CutIntoPieces(int32_t length, int32_t minimumPiece, int keptFree, NextStart nextStart)
{
    const int64_t parts = std::max<int64_t>(1, std::min<int64_t>(ParallelParts(length, minimumPiece),
                                                                 ParallelWorkers() - keptFree));
    std::vector<RecordPiece> pieces(1);
    for (int64_t k = 1; k < parts; k++) {
        const int32_t cut = nextStart(static_cast<int32_t>(length * k / parts));
        if (cut > pieces.back().start && cut < length) pieces.push_back(RecordPiece{cut});
    }
    for (size_t k = 0; k < pieces.size(); k++) pieces[k].limit = k + 1 < pieces.size() ? pieces[k + 1].start : length;
    return pieces;
}

// Parses each piece with parseOne(piece, cursor, first), which reads one
// record (first: the window's first record when firstDiffers, as it may
// begin differently) and is false when there is none it can take. The
// number of pieces, from the first, whose records can be used.
template <class ParseOne>
size_t ParsePieces(const unsigned char* bytes, int32_t length, bool lineEndsAreBlanks, bool firstDiffers,
                   std::vector<RecordPiece>& pieces, ParseOne parseOne)
{
    ParallelFor(
        static_cast<int64_t>(pieces.size()),
        [&](int64_t begin, int64_t end) {
            // The parser and the counts are copies of this thread's own:
            // pieces lie side by side in memory, and the parser's values may
            // lie beside what another thread writes; threads writing a cache
            // line others read slow each other down.
            ParseOne parse = parseOne;
            for (int64_t k = begin; k < end; k++) {
                RecordPiece piece = pieces[static_cast<size_t>(k)];
                RecordCursor cursor(bytes, length, piece.start, lineEndsAreBlanks);
                piece.end = piece.start;
                bool first = k == 0 && firstDiffers;
                for (;;) {
                    if (!cursor.Before(piece.limit)) {
                        piece.reachedLimit = cursor.Position() == piece.limit;
                        break;
                    }
                    if (!parse(static_cast<size_t>(k), cursor, first)) break;
                    first = false;
                    piece.taken++;
                    piece.end = cursor.Position();
                }
                pieces[static_cast<size_t>(k)] = piece;
            }
        },
        1);
    size_t used = 1;
    while (used < pieces.size() && pieces[used - 1].reachedLimit) used++;
    return used;
}

// Where the records of the first used pieces end: the bytes to take.
inline int32_t EndOfRecords(const std::vector<RecordPiece>& pieces, size_t used)
{
    int32_t end = 0;
    for (size_t k = 0; k < used; k++)
        if (pieces[k].taken > 0) end = pieces[k].end;
    return end;
}

// Where the pieces of a window put the values of their records: one block
// kept for a whole list, from window to window, so its pages are faulted in
// once. No record gives more than one value for every two of its bytes, so
// each piece gets half as many places as it has bytes, plus one record's
// worth for a record it runs past its limit with. Aligned to whole cache
// lines: threads read it for every record, and a variable beside it that
// another thread writes would slow them down.
template <class T>
class alignas(64) PieceValues {
public:
    explicit PieceValues(int32_t recordValues) : recordValues_(recordValues) {}

    void Prepare(const std::vector<RecordPiece>& pieces)
    {
        const size_t count = pieces.size();
        begin_.assign(count + 1, 0);
        for (size_t k = 0; k < count; k++) begin_[k] = pieces[k].start / 2 + static_cast<int32_t>(k) * recordValues_;
        begin_[count] = pieces.back().limit / 2 + static_cast<int32_t>(count) * recordValues_;
        at_.resize(count);
        for (size_t k = 0; k < count; k++) at_[k].at = begin_[k];
        if (begin_[count] > capacity_) {
            block_ = AllocateBlock<T>(begin_[count]);
            capacity_ = begin_[count];
        }
    }

    // Appends n values to piece k; false when its room is used up.
    bool Append(size_t k, const T* values, int32_t n)
    {
        int32_t& at = at_[k].at;
        if (n > begin_[k + 1] - at) return false;
        std::copy(values, values + n, block_.get() + at);
        at += n;
        return true;
    }

    const T* Begin(size_t k) const { return block_.get() + begin_[k]; }
    const T* End(size_t k) const { return block_.get() + at_[k].at; }

private:
    int32_t recordValues_;
    MeshBlock<T> block_;
    int32_t capacity_ = 0;
    std::vector<int32_t> begin_;
    // Each piece's write position on a cache line of its own, as its thread
    // moves it record by record.
    struct alignas(64) Position {
        int32_t at = 0;
    };
    std::vector<Position> at_;
};
