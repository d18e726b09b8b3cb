/*
 * Turns calls for chunks, values and long lists into project file text on one stream. The stream,
 * nesting level and current column live in ProjectWriter; the layout helpers read and update them,
 * and text reaches the stream through Put. BeginProjectFile opens a replacement file and starts a
 * write on it, chunks are then opened, filled and closed in nested order, and FinishProjectFile
 * ends the last line and commits or drops the file. Long lists are laid out by several threads in
 * batches, then written in order by the calling thread.
 */
#include "projectfile/ProjectWriter.h"

#include "platform/FileAccess.h"
#include "projectfile/ChunkTrail.h"
#include "foundation/FormatNumber.h"
#include "foundation/Parallel.h"
#include "projectfile/ProjectKeywords.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

// A null stream means that no write is under way: Put then drops its text, though the layout calls
// still move the column.
ProjectWriterState ProjectWriter;

namespace {

// The file BeginProjectFile made and where it goes when it is finished.
plat::ReplacementFile pending;
// The reason the last BeginProjectFile or FinishProjectFile failed.
int lastFileError = 0;
// Set by every FinishProjectFile that had a file to finish, and blank again when that file was not
// placed.
plat::FileStamp lastPlacedStamp;

// Pieces are mostly a few bytes long, and only one write is under way at a
// time: taking the stream's lock for each cost more than copying the piece.
void Put(std::string_view text)
{
    // A failed write is noted on the replacement only when the stream belongs to it. The callers
    // get no result, so a save learns of it from FinishProjectFile.
    if (!ProjectWriter.stream || text.empty()) return;
    if (fwrite_unlocked(text.data(), 1, text.size(), ProjectWriter.stream) != text.size() &&
        ProjectWriter.stream == pending.stream)
        plat::NoteReplacementError(&pending, errno);
}

// Two columns for each open chunk: at level 3 a line starts at column 6.
int32_t IndentWidth() { return 2 * ProjectWriter.level; }

std::string FormatFloat(float value)
{
    char buffer[kFormatNumberSize];
    return FormatNumber(buffer, 5, value);
}

} // namespace

void BeginProjectWrite(FILE* stream)
{
    // Level and column start from zero again; whatever an unfinished earlier write left in them is
    // forgotten.
    ProjectWriter = ProjectWriterState{};
    ProjectWriter.stream = stream;
}

bool BeginProjectFile(const char* path)
{
    // On failure ProjectWriter is left as it was, and only the error code is kept for
    // ProjectFileError.
    if (!plat::BeginReplacement(path, &pending)) {
        lastFileError = pending.error;
        return false;
    }
    lastFileError = 0;
    BeginProjectWrite(pending.stream);
    return true;
}

bool FinishProjectFile(bool commit)
{
    // The null test comes first because a null stream would equal the null pending.stream of a
    // program with no file open. This early return leaves the last error and stamp unchanged.
    if (!ProjectWriter.stream || ProjectWriter.stream != pending.stream) return false;
    // The last line must be ended while the stream is still set. The state is cleared before the
    // replacement is finished, so that nothing later can write to that stream.
    EndLine();
    ProjectWriter = ProjectWriterState{};
    bool placed = plat::FinishReplacement(&pending, commit);
    // The error and the stamp are copied out before pending is cleared, which would lose them.
    lastFileError = placed ? 0 : pending.error;
    lastPlacedStamp = placed ? pending.placed : plat::FileStamp{};
    pending = {};
    return placed;
}

int ProjectFileError() { return lastFileError; }

plat::FileStamp ProjectFilePlacedStamp() { return lastPlacedStamp; }

// ---------------------------------------------------------------- layout

namespace {
// The layout of the write under way, writing through Put.
template <class Body>
void Layout(Body body)
{
    // The indent is fixed when the layout is made, so a change of level counts from the next call
    // on. The column is carried from call to call through ProjectWriter.
    TextLayout layout(Put, ProjectWriter.column, IndentWidth());
    body(layout);
    ProjectWriter.column = layout.Column();
}
} // namespace

void WriteIndent()
{
    Layout([](TextLayout& layout) { layout.Indent(); });
}

void EndLine()
{
    Layout([](TextLayout& layout) { layout.EndLine(); });
}

void WriteVerbatim(std::string_view text, bool indented)
{
    EndLine();
    if (indented) WriteIndent();
    Put(text);
    // The text may hold line ends of its own, so the column is counted from the last one:
    // "ab\ncde" has its line end at 2 and size 6, which leaves 6 - 2 - 1 = 3.
    size_t lineEnd = text.find_last_of("\r\n");
    size_t last = lineEnd == std::string_view::npos ? text.size() : text.size() - lineEnd - 1;
    ProjectWriter.column = static_cast<int32_t>(std::min<size_t>(last, INT32_MAX));
}

void WriteToken(std::string_view text)
{
    Layout([text](TextLayout& layout) { layout.Token(text); });
}

void WriteSeparator()
{
    Layout([](TextLayout& layout) { layout.Separator(); });
}

void OpenChunk(const char* keyword)
{
    // A chunk starts at its indent: a line already past it is ended, and a line short of it is
    // filled up. At level 1, column 10 leads to a new line, while column 2 is used as it stands.
    if (ProjectWriter.column > IndentWidth()) EndLine();
    if (ProjectWriter.column < IndentWidth()) WriteIndent();
    // Raised before the keyword is written, so the keyword and "{" are already laid out with the
    // indent of the contents.
    ProjectWriter.level++;
    WriteToken(keyword ? keyword : "");
    WriteToken(" {");
    WriteTrailOpen(keyword);
}

void OpenChunk(int32_t keyword) { OpenChunk(ProjectKeywordText(keyword)); }

void CloseChunk()
{
    WriteTrailBeforeClose();
    // The separator still belongs to the contents and is laid out with their indent; the level
    // falls only after it, for the "}".
    WriteSeparator();
    ProjectWriter.level--;
    WriteToken("}");
    WriteTrailAfterClose();
}

void CloseChunkOnNewLine()
{
    WriteTrailBeforeClose();
    // The level must fall before WriteIndent, or "}" would stand under the contents instead of
    // under the keyword.
    ProjectWriter.level--;
    EndLine();
    WriteIndent();
    WriteToken("}");
    WriteTrailAfterClose();
}

// ---------------------------------------------------------------- quoting

namespace {
// Writes exactly the given count of digits, highest first; bits above them are lost. Value 10 in 3
// digits uses shifts 6, 3 and 0 and gives \012.
void AppendOctal(std::string& out, unsigned value, int digits)
{
    out += '\\';
    for (int shift = 3 * (digits - 1); shift >= 0; shift -= 3) out += static_cast<char>('0' + ((value >> shift) & 7));
}
} // namespace

std::string QuoteString(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char ch : text) {
        // The cast keeps a byte above 127 from being sign-extended where char is signed: 0xFF must
        // give \377, not \777.
        unsigned c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126) {
            AppendOctal(out, c, 3);
            continue;
        }
        if (c == '\\' || c == '"') out += '\\';
        out += ch;
    }
    out += '"';
    return out;
}

// Works on single 16-bit units, so a surrogate pair becomes two escapes. Six octal digits hold 18
// bits, enough for any unit: 0x20AC gives \020254.
std::string QuoteWideString(std::u16string_view text)
{
    std::string out = "L\"";
    for (size_t i = 0; i < text.size(); i++) {
        unsigned c = text[i];
        if (c >= 32 && c <= 126) {
            if (c == '\\' || c == '"') out += '\\';
            out += static_cast<char>(c);
            continue;
        }
        // The reader takes up to six octal digits: a short escape must not
        // run into a digit that follows it.
        bool digitFollows = i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9';
        // Unit 10 before "x" is written \012, but before "1" it is written \000012, so that the
        // "1" stays a character of its own.
        AppendOctal(out, c, c < 256 && !digitFollows ? 3 : 6);
    }
    out += '"';
    return out;
}

void WriteQuotedString(std::string_view text)
{
    WriteToken(QuoteString(text));
    // The trail gets the raw text, not the quoted form that went to the file.
    WriteTrailText(text);
}

// A null text is written as an empty string, "".
void WriteQuotedString(const char* text) { WriteQuotedString(std::string_view(text ? text : "")); }

void WriteQuotedWideString(std::u16string_view text) { WriteToken(QuoteWideString(text)); }

// ---------------------------------------------------------------- values

namespace {
// "(" the numbers ")" as one token, built in place: a mesh writes millions.
constexpr size_t kParenthesizedRoom = 4 * kFormatNumberSize + 8;
// FormatPoint3 and FormatPoint2 are given buffers by their callers. This keeps the longest form,
// four numbers, within a buffer of kListTokenRoom, the size WriteSeparatedTokens hands to its
// formatters.
static_assert(kParenthesizedRoom <= kListTokenRoom);

// The buffer must have kParenthesizedRoom bytes. The result is the end of the text and the only
// mark of its length, since the ")" replaces the last number's terminating zero.
char* FormatParenthesized(char* text, std::initializer_list<float> values)
{
    char* at = text;
    *at++ = '(';
    for (float value : values) {
        // Only the first number finds at equal to text + 1, so a space goes before each later one:
        // (1 2 3), never ( 1 2 3).
        if (at > text + 1) *at++ = ' ';
        at += std::strlen(FormatNumber(at, 5, value));
    }
    *at++ = ')';
    return at;
}

void WriteParenthesized(std::initializer_list<float> values)
{
    char text[kParenthesizedRoom];
    WriteToken(std::string_view(text, size_t(FormatParenthesized(text, values) - text)));
}
} // namespace

char* FormatPoint3(char* text, float x, float y, float z) { return FormatParenthesized(text, {x, y, z}); }

char* FormatPoint2(char* text, float x, float y) { return FormatParenthesized(text, {x, y}); }

void WritePoint3(float x, float y, float z) { WriteParenthesized({x, y, z}); }

void WritePoint2(float x, float y) { WriteParenthesized({x, y}); }

void WriteQuaternion(float x, float y, float z, float w) { WriteParenthesized({x, y, z, w}); }

namespace {
void WriteIntToken(int32_t value)
{
    WriteSeparator();
    WriteToken(std::to_string(value));
}

void WriteFloatToken(float value)
{
    WriteSeparator();
    WriteToken(FormatFloat(value));
}
} // namespace

void WriteIntChunk(int32_t keyword, int32_t value)
{
    OpenChunk(keyword);
    WriteIntToken(value);
    CloseChunk();
}

void WriteFloatChunk(int32_t keyword, float value)
{
    OpenChunk(keyword);
    WriteFloatToken(value);
    CloseChunk();
}

void WriteFloatPairChunk(int32_t keyword, float a, float b)
{
    OpenChunk(keyword);
    WriteFloatToken(a);
    WriteFloatToken(b);
    CloseChunk();
}

void WriteIntTripleChunk(int32_t keyword, int32_t a, int32_t b, int32_t c)
{
    OpenChunk(keyword);
    WriteIntToken(a);
    WriteIntToken(b);
    WriteIntToken(c);
    CloseChunk();
}

void WriteStringChunk(int32_t keyword, const char* text)
{
    OpenChunk(keyword);
    WriteSeparator();
    WriteQuotedString(text);
    CloseChunk();
}

void WriteQuaternionChunk(int32_t keyword, const Quaternion& q)
{
    OpenChunk(keyword);
    WriteSeparator();
    WriteQuaternion(q.x, q.y, q.z, q.w);
    CloseChunk();
}

void WriteSizeChunk(int32_t width, int32_t height)
{
    OpenChunk(KW_SIZE);
    WriteIntToken(width);
    WriteIntToken(height);
    CloseChunk();
}

void WriteLongLatChunk(int32_t longitudes, int32_t latitudes)
{
    OpenChunk(KW_LONGLAT);
    WriteIntToken(longitudes);
    WriteIntToken(latitudes);
    CloseChunk();
}

void WriteScaleChunk(float x, float y, float z)
{
    OpenChunk(KW_SCALE);
    WriteFloatToken(x);
    WriteFloatToken(y);
    WriteFloatToken(z);
    CloseChunk();
}

void WriteRgbChunk(uint32_t color)
{
    OpenChunk(KW_RGB);
    WriteSeparator();
    // The lowest byte comes first and the top byte is left out: 0x00FF8040 gives "64 128 255". The
    // three numbers form one token.
    WriteToken(std::to_string(color & 0xFF) + " " + std::to_string((color >> 8) & 0xFF) + " " +
               std::to_string((color >> 16) & 0xFF));
    CloseChunk();
}

void WriteScriptText(const char* text)
{
    OpenChunk(KW_SCRIPT);
    std::string_view rest(text ? text : "");
    // An empty text still writes one empty line; a final line end adds none.
    do {
        // Each line is quoted without its line end. "a\r\n\r\nb" gives "a", "" and "b".
        size_t end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        EndLine();
        WriteIndent();
        WriteQuotedString(line);
        if (end == std::string_view::npos) break;
        // CR LF and LF CR end one line together.
        size_t next = end + 1;
        // Only two different characters make a pair, so "\n\n" still ends two lines and the empty
        // line between them is kept.
        if (next < rest.size() && (rest[next] == '\r' || rest[next] == '\n') && rest[next] != rest[end]) next++;
        rest = rest.substr(next);
    } while (!rest.empty());
    WriteSeparator();
    CloseChunkOnNewLine();
}

void WritePlacement(int32_t keyword, const Quaternion& orientation, const Point3& origin)
{
    // ReadPlacement takes an absent origin as (0, 0, 0) and an absent orientation as (0, 0, 0, 1),
    // so leaving out those values loses nothing beyond origin offsets under 0.000001. The
    // orientation is compared exactly: (0, 0, 0, -1) is written.
    bool writeOrigin = std::fabs(origin.x) >= 0.000001f || std::fabs(origin.y) >= 0.000001f ||
                       std::fabs(origin.z) >= 0.000001f;
    bool writeOrientation = !(orientation.x == 0.0f && orientation.y == 0.0f && orientation.z == 0.0f &&
                              orientation.w == 1.0f);
    if (!writeOrigin && !writeOrientation) return;
    OpenChunk(keyword);
    // Puts the line at the indent of the contents, where the OpenChunk of the first part finds it
    // and starts without another line end.
    EndLine();
    WriteIndent();
    if (writeOrigin) {
        OpenChunk(KW_ORIGIN);
        WriteSeparator();
        WritePoint3(origin.x, origin.y, origin.z);
        CloseChunk();
    }
    if (writeOrientation) {
        OpenChunk(KW_ORIENTATION);
        WriteSeparator();
        WriteQuaternion(orientation.x, orientation.y, orientation.z, orientation.w);
        CloseChunk();
    }
    CloseChunkOnNewLine();
}

// ---------------------------------------------------------------- long lists

namespace {
// Items laid out in one go of the threads: bounds the text held in memory
// (a few tens of megabytes) while keeping every thread busy.
constexpr int64_t kBatchItems = 1 << 18;
// The least items worth a thread of their own.
constexpr int64_t kMinimumPart = 4096;

// After each batch of a file being saved: its disk writes start while the
// next batches are laid out, instead of all at the sync at the end.
void WrittenBatch()
{
    if (ProjectWriter.stream && ProjectWriter.stream == pending.stream) plat::StartWriteback(&pending);
}

// [begin, end) of part k of n over count items.
int64_t PartStart(int64_t count, int64_t parts, int64_t k) { return count * k / parts; }
} // namespace

// Each batch takes three steps: threads format the tokens, one pass over their lengths finds the
// column each part starts at, and threads lay out the text from there. The text is therefore the
// same however many parts there are. format runs on several threads at once and in no fixed order,
// so it must depend on the item alone, write at most kListTokenRoom bytes and return the end of
// its token.
void WriteSeparatedTokens(int64_t count, const std::function<char*(int64_t, char*)>& format)
{
    const int32_t indent = IndentWidth();
    struct Part {
        std::string tokens;
        std::vector<uint16_t> lengths;
        std::string text;
        int32_t column = 0;
    };
    // Kept from batch to batch, so that their pages are faulted in once.
    std::vector<Part> part;
    for (int64_t first = 0; first < count; first += kBatchItems) {
        const int64_t batch = std::min(kBatchItems, count - first);
        const int64_t parts = ParallelParts(batch, kMinimumPart);
        // A shorter last batch may have fewer parts; dropping the extra ones matters because the
        // loops below go over the whole vector.
        part.resize(static_cast<size_t>(parts));
        for (Part& p : part) {
            p.tokens.clear();
            p.text.clear();
        }
        // The tokens first: where a line wraps depends on the lengths of all
        // the tokens before it.
        ParallelFor(
            parts,
            [&](int64_t begin, int64_t end) {
                for (int64_t k = begin; k < end; k++) {
                    Part& p = part[static_cast<size_t>(k)];
                    // Neighbouring parts share a bound, so no item is missed or taken twice: 10001
                    // items in 2 parts split into 0 to 5000 and 5000 to 10001.
                    const int64_t from = first + PartStart(batch, parts, k), to = first + PartStart(batch, parts, k + 1);
                    p.tokens.reserve(static_cast<size_t>(to - from) * 32);
                    p.lengths.resize(static_cast<size_t>(to - from));
                    char token[kListTokenRoom];
                    for (int64_t i = from; i < to; i++) {
                        const size_t length = static_cast<size_t>(format(i, token) - token);
                        p.tokens.append(token, length);
                        p.lengths[static_cast<size_t>(i - from)] = static_cast<uint16_t>(length);
                    }
                }
            },
            1);
        int32_t column = ProjectWriter.column;
        for (Part& p : part) {
            p.column = column;
            // With no string to fill, this layout only counts. It must make the same calls as the
            // layout of the third step, or the parts would start at wrong columns.
            TextLayout counter(static_cast<std::string*>(nullptr), column, indent);
            const char* at = p.tokens.data();
            for (uint16_t length : p.lengths) {
                counter.Separator();
                counter.Token(std::string_view(at, length));
                at += length;
            }
            column = counter.Column();
        }
        ParallelFor(
            parts,
            [&](int64_t begin, int64_t end) {
                for (int64_t k = begin; k < end; k++) {
                    Part& p = part[static_cast<size_t>(k)];
                    p.text.reserve(p.tokens.size() + p.lengths.size() * (3 + static_cast<size_t>(indent)));
                    TextLayout layout(&p.text, p.column, indent);
                    const char* at = p.tokens.data();
                    for (uint16_t length : p.lengths) {
                        layout.Separator();
                        layout.Token(std::string_view(at, length));
                        at += length;
                    }
                }
            },
            1);
        // Written in part order by the calling thread, as Put takes no lock.
        for (const Part& p : part) Put(p.text);
        // Put does not count columns, so the column found by the counting pass is stored here; the
        // next batch starts from it.
        ProjectWriter.column = column;
        WrittenBatch();
    }
}

// Lays out whole items, each starting on a line of its own, so the threads need no counting pass
// first. lay runs on several threads at once and must write through the layout it is given, not
// through the Write functions, which share ProjectWriter.
void WriteLines(int64_t count, const std::function<void(int64_t, TextLayout&)>& lay)
{
    const int32_t indent = IndentWidth();
    std::vector<std::string> text; // kept from batch to batch
    for (int64_t first = 0; first < count; first += kBatchItems) {
        const int64_t batch = std::min(kBatchItems, count - first);
        const int64_t parts = ParallelParts(batch, kMinimumPart);
        text.resize(static_cast<size_t>(parts));
        for (std::string& t : text) t.clear();
        std::vector<int32_t> columns(static_cast<size_t>(parts));
        // Every item begins with a line end, which is written whenever the
        // line holds anything: any column past 0 stands for the line a part
        // starts on.
        ParallelFor(
            parts,
            [&](int64_t begin, int64_t end) {
                for (int64_t k = begin; k < end; k++) {
                    // Only the first part continues a line already in the file, so only it needs
                    // the real column: at column 0 its first line end writes nothing.
                    TextLayout layout(&text[static_cast<size_t>(k)], k == 0 ? ProjectWriter.column : 1, indent);
                    const int64_t from = first + PartStart(batch, parts, k), to = first + PartStart(batch, parts, k + 1);
                    for (int64_t i = from; i < to; i++) lay(i, layout);
                    columns[static_cast<size_t>(k)] = layout.Column();
                }
            },
            1);
        for (const std::string& t : text) Put(t);
        // The last part ends where the file now ends; the columns of the other parts are not
        // needed, as the part after each began with a line end.
        ProjectWriter.column = columns.back();
        WrittenBatch();
    }
}
