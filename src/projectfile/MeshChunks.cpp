// The mesh and subdivision chunks: a whole polygon mesh with its material
// slots, mirror data, edges, texture coordinates, faces and morph offsets.
// Meshes are read and written value by value, so both run in time linear in
// the size of the file; the long lists of a large mesh are parsed in windows
// on several threads (ListReader).
#include "foundation/GPScan.h"
#include "foundation/Messages.h"
#include "foundation/Parallel.h"
#include "foundation/ReadProgress.h"
#include "mesh/MeshArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/EditableScreen.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/SubDivisionCom.h"
#include "mesh/TexGen.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ObjectChunks.h"
#include "projectfile/ProjectKeywords.h"
#include "projectfile/RecordCursor.h"
#include "projectfile/RecordPieces.h"

#include "model/MorphTarget.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

void UpdateProgress()
{
    if (ProjectReader.progress) ProjectReader.progress->Update();
}

// "{" after a list keyword, consumed; the code when it is missing.
bool OpenList(int32_t code)
{
    AdvanceToken();
    if (CurrentToken() != GPScan::LBRACE_SY) return ReadError(code);
    AdvanceToken();
    return true;
}

// An unsigned integer token (no sign).
bool ReadPlainInt(int32_t* value)
{
    if (CurrentToken() != GPScan::ICONST_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    return ReadInt(value);
}

bool RequireParen(int32_t kind)
{
    if (CurrentToken() != kind) return ReadError(READ_ERROR_VALUE_MISSING);
    AdvanceToken();
    return ReadIsGood();
}

// Takes the first count bytes of the lookahead (with lineEnds line ends
// among them, -1 when not counted yet) and reads the token after them.
void TakeRecords(int32_t count, int32_t lineEnds = -1)
{
    ProjectReader.scanner->SkipLookahead(count, lineEnds);
    AdvanceToken();
}

// The line ends taking count characters of the lookahead passes (bytes[0],
// the current character, is taken already; bytes[count] is the last taken),
// as GPScan::CountLineEnds counts them with no CR before the first; counted
// in parts on all threads, since the reading thread, which takes them, is
// the one a long list waits for. -1 when the lookahead's length holds fewer.
int32_t CountLineEndsOnThreads(const unsigned char* bytes, int32_t length, int32_t count)
{
    if (count <= 0 || count >= length) return -1;
    const unsigned char* taken = bytes + 1;
    std::atomic<int32_t> lines{0};
    ParallelFor(
        count,
        [&](int64_t from, int64_t to) {
            lines.fetch_add(GPScan::CountLineEnds(taken + from, static_cast<int32_t>(to - from),
                                                  from > 0 && taken[from - 1] == '\r'),
                            std::memory_order_relaxed);
        },
        1 << 18);
    return lines.load(std::memory_order_relaxed);
}

// How a long list is read. Its first records, and those after any record
// the token reader had to take, come from the scanner's block as it is, on
// this thread. After kLargeList plain records in a row it goes on in windows
// parsed in pieces of at least kMinimumPiece bytes on several threads, from
// kFirstWindow bytes doubling up to kListWindow while every piece of a window
// is used; a window whose later pieces are dropped starts the sizes again,
// so a list in other spellings throws little parsing away.
constexpr int32_t kLargeList = 1024;
constexpr int32_t kSmallWindow = 16 << 10;
constexpr int32_t kFirstWindow = 256 << 10;
constexpr int32_t kListWindow = 4 << 20;
constexpr int32_t kMinimumPiece = 64 << 10;

template <class T>
class ListReader {
public:
    // recordValues: the most values parseOne stores for one record.
    explicit ListReader(int32_t recordValues) : values_{PieceValues<T>(recordValues), PieceValues<T>(recordValues)} {}

    // An estimate of the records from the window being handed over to the
    // end of the input, made from the bytes a record of the list's first
    // large window takes; 0 before that window or where the input's size is
    // not known. The rest of a file holds other chunks too, so it is mostly
    // more than the list holds.
    int64_t RecordsAheadEstimate() const { return std::max<int64_t>(recordsAhead_, 0); }

    // The token reader took a record.
    void TookOne()
    {
        plainRun_ = 0;
        window_ = kFirstWindow;
    }

    // Parses the records in the window from the current character on with
    // parseOne(values, piece, cursor, first) (first: the window's first
    // record, whose first token is the current one, already read), hands
    // each used piece's values to use(begin, end), then takes the records and
    // reads the token after them. The records taken; 0 leaves the next one
    // to the token reader. While every piece of a large window is used, the
    // list is read on in the next window, which is read and parsed on
    // another thread while this one uses the values of the last.
    template <class NextStart, class ParseOne, class Use>
    int32_t Read(NextStart nextStart, ParseOne parseOne, Use use)
    {
        const bool large = plainRun_ >= kLargeList;
        size_t buffer = 0;
        Window window = Parse(large, true, values_[buffer], nextStart, parseOne);
        int32_t total = 0;
        for (;;) {
            total += window.taken;
            if (!large || !window.whole || window.taken == 0) break;
            ProjectReader.scanner->SkipLookahead(window.end, window.lineEnds);
            if (recordsAhead_ < 0) {
                const int64_t left = ProjectReader.scanner->InputBytesLeft();
                recordsAhead_ = window.taken + (left > 0 ? left * window.taken / window.end : 0);
            }
            // Told here, while no other thread reads the stream the progress
            // asks its position of (it would wait for that read).
            UpdateProgress();
            Window next;
            // What the reading thread throws (no room for a window's values,
            // say) is thrown again here, as if this thread had read it.
            std::exception_ptr failed;
            std::thread reader([&, buffer] {
                try {
                    next = Parse(true, false, values_[1 - buffer], nextStart, parseOne);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
            try {
                HandOver(window, values_[buffer], use);
            } catch (...) {
                reader.join(); // before next and the values go
                throw;
            }
            reader.join();
            if (failed) std::rethrow_exception(failed);
            window = std::move(next);
            buffer = 1 - buffer;
        }
        HandOver(window, values_[buffer], use);
        if (total > 0) TakeRecords(window.end, window.lineEnds);
        return total;
    }

private:
    struct Window {
        std::vector<RecordPiece> pieces;
        size_t used = 0;
        int32_t taken = 0; // records in the pieces used
        int32_t end = 0;   // after the last of them, 0 if none
        bool whole = false; // every piece used
        int32_t lineEnds = -1; // taking end characters passes, -1 if not counted
    };

    template <class NextStart, class ParseOne>
    Window Parse(bool large, bool firstIsCurrent, PieceValues<T>& values, NextStart nextStart, ParseOne parseOne)
    {
        GPScan& scanner = *ProjectReader.scanner;
        const unsigned char* bytes = nullptr;
        const int32_t length = scanner.Lookahead(&bytes, large ? window_ : RecordCursor::kWholeRecord);
        Window window;
        // A small window is one piece, parsed on this thread; once the block
        // has grown, only its first kSmallWindow bytes, so that a list's first
        // records do not take megabytes on one thread. A window parsed while
        // the reading thread builds the last leaves it a processor.
        window.pieces = large ? CutIntoPieces(length, kMinimumPiece, firstIsCurrent ? 0 : 1,
                                              [&](int32_t from) { return nextStart(bytes, length, from); })
                              : std::vector<RecordPiece>{RecordPiece{0, std::min(length, kSmallWindow)}};
        values.Prepare(window.pieces);
        window.used = ParsePieces(bytes, length, scanner.newlinesAreBlanks != 0, firstIsCurrent, window.pieces,
                                  [&values, parseOne](size_t k, RecordCursor& cursor, bool first) {
                                      return parseOne(values, k, cursor, first);
                                  });
        for (size_t k = 0; k < window.used; k++) window.taken += window.pieces[k].taken;
        window.end = EndOfRecords(window.pieces, window.used);
        window.whole = window.used == window.pieces.size();
        if (large) window.lineEnds = CountLineEndsOnThreads(bytes, length, window.end);
        if (large) window_ = window.whole ? std::min(window_ * 2, kListWindow) : kFirstWindow;
        plainRun_ += window.taken;
        return window;
    }

    template <class Use>
    static void HandOver(const Window& window, const PieceValues<T>& values, Use& use)
    {
        for (size_t k = 0; k < window.used; k++) use(values.Begin(k), values.End(k));
    }

    PieceValues<T> values_[2]; // a window's values, and the next one's
    int32_t plainRun_ = 0;
    int32_t window_ = kFirstWindow;
    int64_t recordsAhead_ = -1; // not estimated yet
};

// Sizes a list's array once (reserve(records)) for count records and the
// records its reader estimates are ahead, when it has an estimate: an array
// grown window by window is moved again and again on a large mesh. Room never
// used costs address space (and the pages of a table the mesh keeps set for
// all of it, as growing sets it: the points' edge lookup heads, on all
// threads); the mesh's arrays are trimmed to their counts once it is read.
// Where the room is refused, the array grows as it goes. True once sized.
template <class T, class Reserve>
bool SizeForList(const ListReader<T>& list, int32_t count, Reserve reserve)
{
    const int64_t ahead = list.RecordsAheadEstimate();
    if (ahead <= 0) return false;
    try {
        reserve(static_cast<int>(std::min<int64_t>(int64_t(count) + ahead, INT32_MAX / 4)));
    } catch (const std::bad_alloc&) {
    }
    return true;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first "(" at or after from that follows a blank: where a record of
// floats may start.
int32_t NextParenRecord(const unsigned char* bytes, int32_t length, int32_t from)
{
    for (int32_t i = std::max(from, 1); i < length; i++) {
        const auto* paren = static_cast<const unsigned char*>(std::memchr(bytes + i, '(', size_t(length - i)));
        if (!paren) break;
        i = static_cast<int32_t>(paren - bytes);
        if (IsBlank(bytes[i - 1])) return i;
    }
    return length;
}

// The first digit at or after from that begins a line after blanks: where a
// face may start (a face spread over lines goes on with "(").
int32_t NextFaceRecord(const unsigned char* bytes, int32_t length, int32_t from)
{
    for (int32_t i = from; i < length;) {
        const auto* lf = static_cast<const unsigned char*>(std::memchr(bytes + i, '\n', size_t(length - i)));
        if (!lf) break;
        i = static_cast<int32_t>(lf - bytes);
        while (i < length && IsBlank(bytes[i])) i++;
        if (i < length && bytes[i] >= '0' && bytes[i] <= '9') return i;
    }
    return length;
}

// The fast lane of a list of "(a b c)" (or "(a b)") records of floats, from
// the current "(" on: the whole records in the window go to add(values, n)
// a run of n records at a time, then the token after the last is read. The
// number taken; 0 leaves the list to the token reader.
template <int N, class Add>
int32_t ReadFloatRecords(ListReader<float>& list, Add add)
{
    return list.Read(
        NextParenRecord,
        [](PieceValues<float>& values, size_t k, RecordCursor& cursor, bool first) {
            // The window's first "(" is the current token, already read.
            if (!first && !cursor.Take('(')) return false;
            float v[N];
            for (int i = 0; i < N; i++)
                if (!cursor.Float(&v[i])) return false;
            return cursor.Take(')') && values.Append(k, v, N);
        },
        [&](const float* begin, const float* end) { add(begin, static_cast<int>((end - begin) / N)); });
}

}  // namespace

int32_t ReadPointList(SimpleSolid* mesh, int target)
{
    if (!OpenList(READ_ERROR_VALUE_MISSING)) return 0;
    int32_t count = 0;
    ListReader<float> list(3);
    bool sized = false;
    while (CurrentToken() == GPScan::LPAREN_SY) {
        const int32_t fast = ReadFloatRecords<3>(list, [&](const float* v, int n) {
            if (!mesh) return;
            if (target == 0) {
                if (!sized)
                    sized = SizeForList(list, mesh->pointCount, [&](int points) { mesh->ReserveCapacity(points, 0, 0, 0); });
                mesh->AppendPoints(v, n);
                return;
            }
            for (int i = 0; i < n; i++, v += 3) {
                const Point3 p{v[0], v[1], v[2]};
                if (target == 1) mesh->AddNormal(p);
                else mesh->AddBinormal(p);
            }
        });
        if (fast > 0) {
            if (((count + fast) >> 10) != (count >> 10)) UpdateProgress();
            count += fast;
            continue;
        }
        list.TookOne();
        Point3 p;
        if (!ReadPoint(&p)) {
            if (ReadIsGood()) ReadError(READ_ERROR_VALUE_MISSING);
            return 0;
        }
        if (mesh) {
            if (target == 0) mesh->AddPoint(p);
            else if (target == 1) mesh->AddNormal(p);
            else mesh->AddBinormal(p);
        }
        if ((++count & 1023) == 0) UpdateProgress();
    }
    if (CurrentToken() != GPScan::RBRACE_SY) {
        ReadError(READ_ERROR_CLOSE_MISSING);
        return 0;
    }
    AdvanceToken();
    return count;
}

namespace {

int32_t ReadTexCoords(SimpleSolid* mesh)
{
    if (!OpenList(READ_ERROR_VALUE_MISSING)) return 0;
    int32_t count = 0;
    ListReader<float> list(2);
    bool sized = false;
    while (CurrentToken() == GPScan::LPAREN_SY) {
        const int32_t fast = ReadFloatRecords<2>(list, [&](const float* v, int n) {
            if (!sized)
                sized = SizeForList(list, mesh->texCoordCount, [&](int uvs) { mesh->ReserveTexCoords(uvs); });
            mesh->AppendTexCoords(v, n);
        });
        if (fast) {
            count += fast;
            continue;
        }
        list.TookOne();
        AdvanceToken();
        Point2 uv;
        if (!ReadFloat(&uv.x) || !ReadFloat(&uv.y) || !RequireParen(GPScan::RPAREN_SY)) return 0;
        mesh->AddTexCoord(uv);
        count++;
    }
    if (CurrentToken() != GPScan::RBRACE_SY) {
        ReadError(READ_ERROR_CLOSE_MISSING);
        return 0;
    }
    AdvanceToken();
    return count;
}

int32_t ReadAxisPoints(SimpleSolid* mesh)
{
    if (!OpenList(READ_ERROR_VALUE_MISSING)) return 0;
    int32_t count = 0;
    while (CurrentToken() == GPScan::ICONST_SY) {
        int32_t i = 0;
        if (!ReadInt(&i)) return count;
        if (i >= 0 && i < mesh->pointCount) mesh->SetOnMirrorAxis(i);
        count++;
    }
    ExpectCloseBrace();
    return count;
}

// Pairs (a b) of points or faces; bad pairs are skipped.
template <class Apply>
int32_t ReadPairList(Apply apply)
{
    if (!OpenList(READ_ERROR_OPEN_BRACE)) return 0;
    int32_t count = 0;
    while (CurrentToken() == GPScan::LPAREN_SY) {
        int32_t a = 0, b = 0;
        if (!ReadIntPair(&a, &b)) return count;
        apply(a, b);
        count++;
    }
    ExpectCloseBrace();
    return count;
}

int32_t ReadMirrorPoints(SimpleSolid* mesh)
{
    return ReadPairList([&](int32_t a, int32_t b) {
        if (mesh->mirrorPoints && a >= 0 && a < mesh->pointCount && b >= 0 && b < mesh->pointCount)
            mesh->SetMirrorPair(a, b);
    });
}

int32_t ReadMirrorFaces(SimpleSolid* mesh)
{
    return ReadPairList([&](int32_t a, int32_t m) {
        if (a >= 0 && a < mesh->faceCount && m >= -1 && m < mesh->faceCount) mesh->SetMirrorFacePair(a, m);
    });
}

int32_t ReadEdges(SimpleSolid* mesh)
{
    if (!OpenList(READ_ERROR_VALUE_MISSING)) return -1;
    int32_t count = 0;
    while (CurrentToken() == GPScan::LPAREN_SY) {
        AdvanceToken();
        int32_t a = 0, b = 0;
        if (!ReadPlainInt(&a) || !ReadPlainInt(&b)) return -1;
        int edge = (a != b && a >= 0) ? mesh->FindOrAddEdge(a, b) : 0;
        int32_t kind = CurrentToken();
        if (kind == GPScan::PLUS_SY) return ReadError(READ_ERROR_VALUE_MISSING) ? 0 : -1;
        if (kind == GPScan::MINUS_SY || kind == GPScan::ICONST_SY) {
            int32_t s = 0;
            if (!ReadInt(&s)) return -1;
            if (edge) mesh->SetEdgeRounded(edge, s == -1 ? -1 : std::clamp(s, 0, 7));
        }
        if (!RequireParen(GPScan::RPAREN_SY)) return -1;
        count++;
    }
    if (CurrentToken() != GPScan::RBRACE_SY) {
        ReadError(READ_ERROR_CLOSE_MISSING);
        return -1;
    }
    AdvanceToken();
    return count;
}

// A corner's normal or texture-coordinate index must name an entry read
// before the faces: the mesh code indexes its arrays with it unchecked.
bool CheckIndex(int32_t index, int32_t count)
{
    if (index >= 0 && index < count) return true;
    return ReadError(READ_ERROR_VALUE_MISSING);
}

// The longest face the fast lane takes; a longer one is left to the token
// reader, which takes faces of any length.
constexpr int kFastFaceCorners = 256;
// The most values a face of the fast lane gives: its material, kept flags
// and corner count, and three indices a corner.
constexpr int32_t kFaceRecordValues = 3 + 3 * kFastFaceCorners;

// The fast lane of the face list, from a face's corner count (the current
// token) on: each whole face in the window whose values the token reader
// would accept is built as that reader builds it, then the token after the
// last is read. The number of faces taken; 0 leaves the face to the token
// reader.
int32_t ReadFaceRecords(SimpleSolid* mesh, uint32_t mask, int32_t* count, ListReader<int32_t>& list)
{
    const int32_t pointCount = mesh->pointCount, normalCount = mesh->normalCount;
    const int32_t texCoordCount = mesh->texCoordCount;
    // Each face is stored as its material, kept flags, corner count and the
    // corners' points, then normals and texture coordinates if kept. (The
    // counts are copied in: the thread building faces writes next to them.)
    auto parseOne = [mask, pointCount, normalCount, texCoordCount](PieceValues<int32_t>& records, size_t k,
                                                                  RecordCursor& cursor, bool first) {
        int32_t points[kFastFaceCorners], normals[kFastFaceCorners], texCoords[kFastFaceCorners];
        // The corner count is the current token for the window's first face
        // and read here for the others; like the token reader, nothing checks
        // it. Another face begins with a digit.
        int32_t corners = 0, flags = 0, material = 0, faceNormal = 0;
        if (!first) {
            const int32_t next = cursor.Peek();
            if (next < '0' || next > '9' || !cursor.Int(&corners)) return false;
        }
        if (!cursor.Int(&flags) || !cursor.Int(&material) || !cursor.Int(&faceNormal) || !cursor.Take('('))
            return false;
        if (material < 0 || material >= kMaxMeshMaterialSlots) return false;
        const uint32_t kept = static_cast<uint32_t>(flags) & mask;
        int n = 0;
        for (;; n++) {
            if (cursor.Take(')')) break;
            if (n == kFastFaceCorners) return false;
            int32_t point = 0, normal = 0, texCoord = 0;
            if (!cursor.Take('(') || !cursor.Int(&point) || point < 0 || point >= pointCount) return false;
            if ((flags & FACE_HAS_NORMALS) && !cursor.Int(&normal)) return false;
            if ((kept & FACE_HAS_NORMALS) && (normal < 0 || normal >= normalCount)) return false;
            if ((flags & FACE_HAS_TEXCOORDS) && !cursor.Int(&texCoord)) return false;
            if ((kept & FACE_HAS_TEXCOORDS) && (texCoord < 0 || texCoord >= texCoordCount)) return false;
            if (!cursor.Take(')')) return false;
            points[n] = point;
            normals[n] = normal;
            texCoords[n] = texCoord;
        }
        // (Not zeroed first: the record has room for the most corners.)
        int32_t record[kFaceRecordValues];
        record[0] = material;
        record[1] = static_cast<int32_t>(kept);
        record[2] = n;
        int32_t* out = std::copy(points, points + n, record + 3);
        if (kept & FACE_HAS_NORMALS) out = std::copy(normals, normals + n, out);
        if (kept & FACE_HAS_TEXCOORDS) out = std::copy(texCoords, texCoords + n, out);
        return records.Append(k, record, static_cast<int32_t>(out - record));
    };
    auto build = [&](const int32_t* r, const int32_t* end) {
        while (r < end) {
            const uint32_t kept = static_cast<uint32_t>(r[1]);
            const int n = r[2];
            const int32_t* points = r + 3;
            const int32_t* normals = (kept & FACE_HAS_NORMALS) ? points + n : points;
            const int32_t* texCoords = (kept & FACE_HAS_TEXCOORDS) ? normals + n : normals;
            mesh->AddFace(r[0], kept, n, points, normals, texCoords);
            r = ((kept & FACE_HAS_TEXCOORDS) ? texCoords : normals) + n;
            ++*count; // progress is told window by window
        }
    };
    return list.Read(NextFaceRecord, parseOne, build);
}

int32_t ReadFaces(SimpleSolid* mesh)
{
    // Only the three bits a file carries; normal and texture-coordinate
    // indices are used only when their arrays were read before.
    uint32_t mask = FACE_SHOW_BACK | FACE_HAS_NORMALS | FACE_HAS_TEXCOORDS;
    if (mesh->normalCount == 0) mask &= ~FACE_HAS_NORMALS;
    if (mesh->texCoordCount == 0) mask &= ~FACE_HAS_TEXCOORDS;
    if (!OpenList(READ_ERROR_VALUE_MISSING)) return -1;
    // A closed mesh of quads has about as many faces as points and twice as
    // many edges. Sizing the arrays for that at once spares copying them as
    // they grow face by face; more faces still grow them, and room left over
    // is given back when the mesh is complete. The pool also gets room for
    // the corner normals computed once the mesh is read.
    if (mesh->faceCount == 0) {
        const int64_t faces = mesh->pointCount;
        const int64_t runs = 2 + ((mask & FACE_HAS_NORMALS) ? 1 : 0) + ((mask & FACE_HAS_TEXCOORDS) ? 1 : 0);
        const int64_t indices = int64_t(mesh->indexCount) + faces * 4 * runs + 1;
        if (indices < INT32_MAX / 2) {
            mesh->ReserveCapacity(0, int(std::max<int64_t>(mesh->edgeCount, 1) + 2 * faces + 1), int(faces), int(indices));
            // The faces are built on this thread, one after the other: their
            // arrays' pages are better faulted in by all threads at once.
            FaultInEntries(mesh->faces, mesh->faceCount, mesh->faceCapacity);
            FaultInEntries(mesh->edges, mesh->edgeCount, mesh->edgeCapacity);
            FaultInEntries(mesh->indexPool, mesh->indexCount, mesh->indexCapacity);
        }
    }
    int32_t count = 0;
    ListReader<int32_t> list(kFaceRecordValues);
    while (CurrentToken() == GPScan::ICONST_SY) {
        if (const int32_t fast = ReadFaceRecords(mesh, mask, &count, list)) {
            if (((count - fast) >> 10) != (count >> 10)) UpdateProgress();
            continue;
        }
        list.TookOne();
        int32_t corners = 0, flags = 0, material = 0, faceNormal = 0;
        if (!ReadInt(&corners) || !ReadInt(&flags) || !ReadInt(&material) || !ReadInt(&faceNormal)) return -1;
        if (material < 0 || material >= kMaxMeshMaterialSlots) return ReadError(READ_ERROR_VALUE_MISSING) ? 0 : -1;
        if (!RequireParen(GPScan::LPAREN_SY)) return -1;
        const uint32_t kept = static_cast<uint32_t>(flags) & mask;
        mesh->OpenFace(material, kept);
        while (CurrentToken() == GPScan::LPAREN_SY) {
            AdvanceToken();
            int32_t point = 0, normal = 0, texCoord = 0;
            if (!ReadInt(&point)) return -1;
            if (flags & FACE_HAS_NORMALS) {
                if (!ReadInt(&normal)) return -1;
                if (kept & FACE_HAS_NORMALS) {
                    if (!CheckIndex(normal, mesh->normalCount)) return -1;
                    theFaceBuilder.currentNormal = normal;
                }
            }
            if (flags & FACE_HAS_TEXCOORDS) {
                if (!ReadInt(&texCoord)) return -1;
                if (kept & FACE_HAS_TEXCOORDS) {
                    if (!CheckIndex(texCoord, mesh->texCoordCount)) return -1;
                    theFaceBuilder.currentTexCoord = texCoord;
                }
            }
            // Checked here, so that the read's own message names the file and
            // the line; the mesh is not kept.
            if (point < 0 || point >= mesh->pointCount) return ReadError(READ_ERROR_BAD_POINT_INDEX) ? 0 : -1;
            mesh->VertexN(point);
            if (!RequireParen(GPScan::RPAREN_SY)) return -1;
        }
        if (!RequireParen(GPScan::RPAREN_SY)) return -1;
        mesh->CloseFace();
        if ((++count & 1023) == 0) UpdateProgress();
    }
    if (!ExpectCloseBrace()) return -1;
    return count;
}

void ReadMeshMaterialList(SimpleSolid* mesh, UnnamedMaterialList* unnamed)
{
    int32_t slot = 0;
    auto fill = [&](const char* name, Material* material) {
        mesh->ReserveMaterials(slot);
        mesh->SetMaterialNameN(slot, name);
        if (material) mesh->SetMaterialN(slot, material);
    };
    ReadChunkBody([&](int32_t keyword) {
        if (slot >= kMaxMeshMaterialSlots) return ReadError(READ_ERROR_UNEXPECTED_TOKEN) || true;
        switch (keyword) {
        case KW_MATERIAL: {
            AdvanceToken();
            if (Material* m = ReadMaterial(unnamed)) {
                fill(m->name.c_str(), m);
                // The slot points at it until the document binds the names.
                if (!unnamed->Contains(m)) unnamed->held.emplace_back(m);
            }
            slot++;
            return true;
        }
        case KW_MATERIALNAME: {
            AdvanceToken();
            std::string name;
            if (ReadStringValue(&name)) fill(name.c_str(), nullptr);
            slot++;
            return true;
        }
        case KW_SURFACE: {
            AdvanceToken();
            bool textures = false;
            if (MaterialProperties* surface = ReadMaterialProperties(&textures)) {
                Material* m = MakeUnnamedMaterial(unnamed);
                m->SetFront(std::unique_ptr<MaterialProperties>(surface));
                m->sampleOutOfDate = true;
                m->UpdateFlags();
                fill(m->name.c_str(), m);
            }
            slot++;
            return true;
        }
        default: return false;
        }
    });
}

bool ReadMorphOffsets(ComRec* component)
{
    if (!ExpectOpenBrace()) return false;
    if (CurrentToken() != GPScan::SCONST_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    auto record = std::make_unique<MorphTargetOffsets>(ProjectReader.stringText.c_str());
    AdvanceToken();
    // A trailing index without its point ends the list.
    while (CurrentToken() == GPScan::ICONST_SY && ReadIsGood()) {
        int32_t point = 0;
        Point3 offset;
        if (!ReadInt(&point) || !ReadPoint(&offset)) break;
        record->Append(point, offset);
    }
    // The component takes the record (and drops one of a name it holds).
    component->AddMorphTargetOffsets(record.release());
    return ReadIsGood() && ExpectCloseBrace();
}

// Slots from the mesh's count up to the largest slot a face uses get
// materials of their own, with one notice per mesh.
void SupplyMissingMaterials(SimpleSolid* mesh, EditableScreen* owner, UnnamedMaterialList* unnamed)
{
    int32_t largest = 0;
    for (int f = 0; f < mesh->faceCount; f++) largest = std::max(largest, mesh->faces[f].material);
    if (largest < mesh->materialCount) return;
    char text[96];
    std::snprintf(text, sizeof text, "Missing materials supplied for %s:", owner ? owner->GetClassName() : "Object");
    ShowMessage2(text, owner ? owner->GetName() : "");
    // The slots are added at once: one at a time, each copied the ones before.
    const int32_t first = mesh->materialCount;
    mesh->SetMaterialCount(largest + 1, nullptr);
    for (int32_t slot = first; slot <= largest; slot++) {
        Material* m = MakeUnnamedMaterial(unnamed);
        mesh->SetMaterialN(slot, m);
        mesh->SetMaterialNameN(slot, m->name.c_str());
    }
}

}  // namespace

int32_t SubdivisionLevelFromFile(int32_t level, int32_t largest)
{
    if (level <= largest) return level;
    if (ProjectReader.SubdivisionLevelNoticePending) {
        ProjectReader.SubdivisionLevelNoticePending = false;
        char text[128];
        std::snprintf(text, sizeof text, "File asks for %d subdivision steps\n\nLowered to %d", level, largest);
        ShowMessage(text);
    }
    return largest;
}

MeshCom* ReadMesh(EditableScreen* owner, UnnamedMaterialList* unnamed, bool subdivision)
{
    AdvanceToken();
    if (CurrentToken() != GPScan::LBRACE_SY) return nullptr;
    AdvanceToken();
    MeshCom* component = subdivision ? new SubDivisionCom : new MeshCom;
    auto mesh = std::make_unique<SimpleSolid>();
    TexGen generator;
    generator.Reset();
    ReadChunkRest([&](int32_t keyword) {
        switch (keyword) {
        case KW_SMOOTHANGLE: {
            AdvanceToken();
            float angle = 0;
            if (ReadFloatValue(&angle)) component->SetSmoothAngle(angle);
            return true;
        }
        case KW_TEXGEN:
            AdvanceToken();
            if (ReadTexGen(&generator)) component->SetTexGen(&generator);
            return true;
        case KW_WORKING:
        case KW_DIVISIONS: {
            AdvanceToken();
            int32_t level = 0;
            if (ReadIntValue(&level) && subdivision) {
                auto* s = static_cast<SubDivisionCom*>(component);
                if (keyword == KW_WORKING)
                    s->SetWorkingLevel(SubdivisionLevelFromFile(level, SubDivisionCom::kMaxWorkingLevel));
                else
                    s->SetRenderLevel(SubdivisionLevelFromFile(level, SubDivisionCom::kMaxRenderLevel));
            }
            return true;
        }
        case KW_MIRRORED:
            AdvanceToken();
            if (CurrentToken() == GPScan::LBRACE_SY) ReadEmptyChunk();
            mesh->SetMirrored(true);
            component->mirrored = true;
            return true;
        case KW_MIRRORPOINTS: ReadMirrorPoints(mesh.get()); return true;
        case KW_AXISPOINTS: ReadAxisPoints(mesh.get()); return true;
        case KW_MIRRORFACES: ReadMirrorFaces(mesh.get()); return true;
        case KW_MATERIALLIST:
            AdvanceToken();
            ReadMeshMaterialList(mesh.get(), unnamed);
            UpdateProgress();
            return true;
        case KW_POINTS:
        case KW_NORMALS:
        case KW_BINORMALS:
            ReadPointList(mesh.get(), keyword == KW_POINTS ? 0 : keyword == KW_NORMALS ? 1 : 2);
            if (keyword == KW_POINTS) UpdateProgress();
            return true;
        case KW_EDGES: ReadEdges(mesh.get()); return true;
        case KW_TEXCOORDS:
            ReadTexCoords(mesh.get());
            UpdateProgress();
            return true;
        case KW_FACES:
            ReadFaces(mesh.get());
            UpdateProgress();
            return true;
        case KW_MORPHOFFSETS: AdvanceToken(); ReadMorphOffsets(component); return true;
        default: break;
        }
        if (CurrentToken() != GPScan::IDENT_SY) return false;
        switch (keyword) {
        case KW_NAME:
        case KW_BASE:
        case KW_PIVOT:
        case KW_ORIENTATION:
        case KW_MATERIAL:
        case KW_LAYER: break;
        default: return false;
        }
        // The keys every component shares, read by the common reader.
        return ReadCommonComponentKey(keyword, component, unnamed, COMMON_MATERIAL | COMMON_ORIENTATION);
    });
    if (theFaceBuilder.mesh == mesh.get()) theFaceBuilder.mesh = nullptr;
    if (!ReadIsGood()) return component;
    SupplyMissingMaterials(mesh.get(), owner, unnamed);
    mesh->smoothingAngle = component->smoothAngle;
    mesh->ComputeNormals(false); // which also trims the arrays to their counts
    component->SetMesh(mesh.release());
    return component;
}

// ----------------------------------------------------------------- writing

namespace {

// The decimal digits of value at out, as printf's "%d" or "%u" writes them,
// without its cost on the millions of indices of a mesh; the end.
char* AppendInt(char* out, int64_t value)
{
    char digits[24];
    int n = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *out++ = '-';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// One token of up to three integers in parentheses at text (48 bytes); its end.
char* FormatIndexToken(char* text, int n, const int32_t* values)
{
    char* end = text;
    *end++ = '(';
    for (int i = 0; i < n; i++) {
        if (i) *end++ = ' ';
        end = AppendInt(end, values[i]);
    }
    *end++ = ')';
    return end;
}

void PutIndexToken(int n, const int32_t* values, bool separate)
{
    char text[48];
    char* end = FormatIndexToken(text, n, values);
    if (separate) WriteSeparator();
    WriteToken(std::string_view(text, size_t(end - text)));
}

// A list of points, normals or binormals.
void PutPointList(const Point3* points, int count)
{
    WriteSeparatedTokens(count, [points](int64_t i, char* text) {
        const Point3& p = points[i];
        return FormatPoint3(text, p.x, p.y, p.z);
    });
}

void PutPointToken(const Point3& p)
{
    WriteSeparator();
    WritePoint3(p.x, p.y, p.z);
}

// A list chunk: the keyword and "{" on a line, the values on the next lines.
void OpenListChunk(int32_t keyword)
{
    OpenChunk(keyword);
    EndLine();
    WriteIndent();
}

void WriteComment(const char* text)
{
    EndLine();
    WriteIndent();
    WriteToken(text);
    EndLine();
}

bool IsSpecialEdge(const SSEdge& e)
{
    uint32_t level = (e.flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT;
    uint32_t kind = (e.flags >> EDGE_KIND_SHIFT) & 7u;
    return (e.flags & EDGE_CREASED) || level != 0 || kind == EDGE_KIND_UNUSED;
}

}  // namespace

Installed<MeshOutputOptions> theMeshOutputOptions;

void WriteMeshBody(SimpleSolid* mesh)
{
    const bool allEdges = theMeshOutputOptions->AllEdges();
    const bool withNormals = theMeshOutputOptions->Normals();
    int32_t special = 0;
    if (!allEdges)
        for (int e = 1; e < mesh->edgeCount; e++) special += IsSpecialEdge(mesh->edges[e]) ? 1 : 0;

    char text[128];
    std::snprintf(text, sizeof text, "/* %d points, %d faces, %d uvCoords */", mesh->pointCount, mesh->faceCount,
                  mesh->texCoordCount);
    WriteComment(text);
    const bool mirrored = mesh->mirrored && mesh->mirrorPoints;
    if (mesh->mirrored) WriteFlagChunk(KW_MIRRORED);
    if (!allEdges && special > 0) {
        std::snprintf(text, sizeof text, "/* %d special edges */", special);
        WriteComment(text);
    }
    if (mesh->materialCount > 0) {
        OpenChunk(KW_MATERIALLIST);
        for (int slot = 0; slot < mesh->materialCount; slot++) {
            const char* name = mesh->GetMaterialNameN(slot);
            Material* material = mesh->GetMaterialN(slot);
            if ((name && *name) || !material) WriteStringChunk(KW_MATERIALNAME, name ? name : "");
            else WriteMaterial(material);
        }
        CloseChunkOnNewLine();
    }
    int32_t twins = 0, axis = 0;
    if (mesh->pointCount > 0) {
        OpenListChunk(KW_POINTS);
        PutPointList(mesh->points.get(), mesh->pointCount);
        for (int i = 0; mirrored && i < mesh->pointCount; i++) {
            twins += (mesh->pointFlags[i] & SP_MIRROR_TWIN) ? 1 : 0;
            axis += (mesh->pointFlags[i] & SP_MIRROR_AXIS) ? 1 : 0;
        }
        CloseChunkOnNewLine();
    }
    if (twins > 0) {
        OpenListChunk(KW_MIRRORPOINTS);
        for (int i = 0; i < mesh->pointCount; i++) {
            if (!(mesh->pointFlags[i] & SP_MIRROR_TWIN)) continue;
            const int32_t pair[2] = {mesh->mirrorPoints[i], i};
            PutIndexToken(2, pair, true);
        }
        CloseChunkOnNewLine();
    }
    if (axis > 0) {
        OpenListChunk(KW_AXISPOINTS);
        for (int i = 0; i < mesh->pointCount; i++)
            if (mesh->pointFlags[i] & SP_MIRROR_AXIS) PutIntToken(i);
        CloseChunkOnNewLine();
    }
    if (withNormals && mesh->normalCount > 0) {
        OpenListChunk(KW_NORMALS);
        PutPointList(mesh->normals.get(), mesh->normalCount);
        CloseChunkOnNewLine();
    }
    if (withNormals && mesh->binormalCount > 0) {
        OpenListChunk(KW_BINORMALS);
        PutPointList(mesh->binormals.get(), mesh->binormalCount);
        CloseChunkOnNewLine();
    }
    if ((allEdges && mesh->edgeCount > 0) || special > 0) {
        OpenListChunk(KW_EDGES);
        for (int e = 1; e < mesh->edgeCount; e++) {
            const SSEdge& edge = mesh->edges[e];
            if (!allEdges && !IsSpecialEdge(edge)) continue;
            int32_t values[3] = {edge.p, edge.q, 0};
            int n = 2;
            if (edge.flags & EDGE_CREASED) {
                values[n++] = -1;
            } else if (int32_t level = int32_t((edge.flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT)) {
                values[n++] = level;
            }
            PutIndexToken(n, values, true);
        }
        CloseChunkOnNewLine();
    }
    if (mesh->texCoordCount > 0) {
        OpenListChunk(KW_TEXCOORDS);
        const Point2* uv = mesh->texCoords.get();
        WriteSeparatedTokens(mesh->texCoordCount,
                             [uv](int64_t i, char* text) { return FormatPoint2(text, uv[i].x, uv[i].y); });
        CloseChunkOnNewLine();
    }
    int32_t linkedFaces = 0;
    if (mesh->faceCount > 0) {
        OpenChunk(KW_FACES);
        // Each face on a line of its own: "%d %u %d %d (", its corners, ")".
        WriteLines(mesh->faceCount, [mesh, withNormals](int64_t i, TextLayout& layout) {
            const int f = static_cast<int>(i);
            const SSFace& face = mesh->faces[f];
            uint32_t flags = face.flags & (FACE_SHOW_BACK | FACE_HAS_NORMALS | FACE_HAS_TEXCOORDS);
            if (!withNormals) flags &= ~FACE_HAS_NORMALS;
            layout.EndLine();
            layout.Indent();
            char text[128];
            char* end = text;
            end = AppendInt(end, face.edgeCount);
            *end++ = ' ';
            end = AppendInt(end, flags);
            *end++ = ' ';
            end = AppendInt(end, face.material);
            *end++ = ' ';
            end = AppendInt(end, withNormals ? face.normalIndex : -1);
            *end++ = ' ';
            *end++ = '(';
            layout.Token(std::string_view(text, size_t(end - text)));
            // A face whose runs lie in the pool, as every face the mesh
            // builds does, is read straight from them; any other through the
            // checked accessors, which give the same values for these.
            const int32_t* pool = mesh->indexPool.get();
            auto inPool = [&](int32_t base) { return base >= 0 && base + face.edgeCount <= mesh->indexCount; };
            const bool direct = inPool(face.faceBase) && (!(flags & FACE_HAS_NORMALS) || inPool(face.normalBase)) &&
                                (!(flags & FACE_HAS_TEXCOORDS) || inPool(face.texCoordBase));
            for (int k = 0; k < face.edgeCount; k++) {
                int32_t values[3];
                int n = 0;
                if (direct) {
                    const int32_t signedEdge = pool[face.faceBase + k];
                    const int64_t e = signedEdge < 0 ? -int64_t(signedEdge) : int64_t(signedEdge);
                    values[n++] = e >= 1 && e < mesh->edgeCount ? (signedEdge > 0 ? mesh->edges[e].p : mesh->edges[e].q)
                                                               : -2;
                    if (flags & FACE_HAS_NORMALS) values[n++] = pool[face.normalBase + k];
                    if (flags & FACE_HAS_TEXCOORDS) values[n++] = pool[face.texCoordBase + k];
                } else {
                    values[n++] = mesh->GetFacePoint(f, k);
                    if (flags & FACE_HAS_NORMALS) values[n++] = mesh->GetFaceCornerNormal(f, k);
                    if (flags & FACE_HAS_TEXCOORDS) values[n++] = mesh->GetFaceCornerTexCoord(f, k);
                }
                layout.Separator();
                layout.Token(std::string_view(text, size_t(FormatIndexToken(text, n, values) - text)));
            }
            layout.Separator();
            layout.Token(")");
        });
        for (int f = 0; f < mesh->faceCount; f++) linkedFaces += mesh->FaceMirror(f) != -1 ? 1 : 0;
        CloseChunkOnNewLine();
    }
    if (mesh->mirrored && linkedFaces > 0) {
        OpenChunk(KW_MIRRORFACES);
        for (int f = 0; f < mesh->faceCount; f++) {
            const int32_t m = mesh->FaceMirror(f);
            if (m == -1 || m < f) continue;
            const int32_t pair[2] = {f, m};
            PutIndexToken(2, pair, false);
        }
        CloseChunkOnNewLine();
    }
}

void WriteMorphOffsets(ComRec* component)
{
    for (auto* record = static_cast<MorphTargetOffsets*>(component->GetMorphTargetOffsets()); record;
         record = record->NextRecord()) {
        OpenChunk(KW_MORPHOFFSETS);
        WriteSeparator();
        WriteQuotedString(record->GetName());
        EndLine();
        WriteIndent();
        for (int32_t i = 0; i < record->count; i++) {
            PutIntToken(record->pointIndices[size_t(i)]);
            PutPointToken(record->offsets[size_t(i)]);
        }
        CloseChunkOnNewLine();
    }
}

void WriteMeshCom(MeshCom* component)
{
    const bool subdivision = component->kind == SHAPE_SUBDIVISION;
    OpenChunk(subdivision ? KW_SUBDIVISION : KW_MESH);
    EndLine();
    WriteComponentCommon(component, false, false);
    WriteFloatChunk(KW_SMOOTHANGLE, component->smoothAngle);
    if (component->HasTexGen()) {
        TexGen generator;
        component->GetTexGen(&generator);
        WriteTexGen(generator);
    }
    if (subdivision) {
        auto* s = static_cast<SubDivisionCom*>(component);
        WriteIntChunk(KW_WORKING, s->workingLevel);
        WriteIntChunk(KW_DIVISIONS, s->renderLevel);
    }
    SimpleSolid empty;
    WriteMeshBody(component->mesh ? component->mesh.get() : &empty);
    WriteMorphOffsets(component);
    CloseChunkOnNewLine();
}
