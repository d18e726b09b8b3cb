#include "projectfile/ProjectWriter.h"

#include "platform/FileAccess.h"
#include "projectfile/ChunkTrail.h"
#include "foundation/FormatNumber.h"
#include "projectfile/ProjectKeywords.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

ProjectWriterState ProjectWriter;

namespace {

// The file BeginProjectFile made and where it goes when it is finished.
plat::ReplacementFile pending;
// The reason the last BeginProjectFile or FinishProjectFile failed.
int lastFileError = 0;
plat::FileStamp lastPlacedStamp;

void Put(std::string_view text)
{
    if (!ProjectWriter.stream || text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), ProjectWriter.stream) != text.size() &&
        ProjectWriter.stream == pending.stream)
        plat::NoteReplacementError(&pending, errno);
}

int32_t IndentWidth() { return 2 * ProjectWriter.level; }

std::string FormatFloat(float value)
{
    char buffer[kFormatNumberSize];
    return FormatNumber(buffer, 5, value);
}

} // namespace

void BeginProjectWrite(FILE* stream)
{
    ProjectWriter = ProjectWriterState{};
    ProjectWriter.stream = stream;
}

bool BeginProjectFile(const char* path)
{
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
    if (!ProjectWriter.stream || ProjectWriter.stream != pending.stream) return false;
    EndLine();
    ProjectWriter = ProjectWriterState{};
    bool placed = plat::FinishReplacement(&pending, commit);
    lastFileError = placed ? 0 : pending.error;
    lastPlacedStamp = placed ? pending.placed : plat::FileStamp{};
    pending = {};
    return placed;
}

int ProjectFileError() { return lastFileError; }

plat::FileStamp ProjectFilePlacedStamp() { return lastPlacedStamp; }

// ---------------------------------------------------------------- layout

void WriteIndent()
{
    Put(std::string(static_cast<size_t>(IndentWidth()), ' '));
    ProjectWriter.column += IndentWidth();
}

void EndLine()
{
    if (ProjectWriter.column <= 0) return;
    Put("\r\n");
    ProjectWriter.column = 0;
}

void WriteVerbatim(std::string_view text, bool indented)
{
    EndLine();
    if (indented) WriteIndent();
    Put(text);
    size_t lineEnd = text.find_last_of("\r\n");
    size_t last = lineEnd == std::string_view::npos ? text.size() : text.size() - lineEnd - 1;
    ProjectWriter.column = static_cast<int32_t>(std::min<size_t>(last, INT32_MAX));
}

namespace {
// Before a text that would pass the line width: a new line at the indentation.
// A line that holds nothing but its indentation is used as it is, so no line
// of blanks alone is ever written.
void WrapFor(size_t length)
{
    if (ProjectWriter.column + static_cast<int64_t>(length) <= kProjectLineWidth) return;
    if (ProjectWriter.column > IndentWidth()) EndLine();
    if (ProjectWriter.column == 0) WriteIndent();
}
} // namespace

void WriteToken(std::string_view text)
{
    WrapFor(text.size());
    Put(text);
    ProjectWriter.column += static_cast<int32_t>(text.size());
}

void WriteSeparator()
{
    WrapFor(1);
    if (ProjectWriter.column > IndentWidth()) {
        Put(" ");
        ProjectWriter.column++;
    }
}

void OpenChunk(const char* keyword)
{
    if (ProjectWriter.column > IndentWidth()) EndLine();
    if (ProjectWriter.column < IndentWidth()) WriteIndent();
    ProjectWriter.level++;
    WriteToken(keyword ? keyword : "");
    WriteToken(" {");
    WriteTrailOpen(keyword);
}

void OpenChunk(int32_t keyword) { OpenChunk(ProjectKeywordText(keyword)); }

void CloseChunk()
{
    WriteTrailBeforeClose();
    WriteSeparator();
    ProjectWriter.level--;
    WriteToken("}");
    WriteTrailAfterClose();
}

void CloseChunkOnNewLine()
{
    WriteTrailBeforeClose();
    ProjectWriter.level--;
    EndLine();
    WriteIndent();
    WriteToken("}");
    WriteTrailAfterClose();
}

// ---------------------------------------------------------------- quoting

namespace {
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
        AppendOctal(out, c, c < 256 && !digitFollows ? 3 : 6);
    }
    out += '"';
    return out;
}

void WriteQuotedString(std::string_view text)
{
    WriteToken(QuoteString(text));
    WriteTrailText(text);
}

void WriteQuotedString(const char* text) { WriteQuotedString(std::string_view(text ? text : "")); }

void WriteQuotedWideString(std::u16string_view text) { WriteToken(QuoteWideString(text)); }

// ---------------------------------------------------------------- values

namespace {
// "(" the numbers ")" as one token, built in place: a mesh writes millions.
void WriteParenthesized(std::initializer_list<float> values)
{
    char text[4 * kFormatNumberSize + 8];
    size_t used = 0;
    text[used++] = '(';
    for (float value : values) {
        if (used > 1) text[used++] = ' ';
        used += std::strlen(FormatNumber(text + used, 5, value));
    }
    text[used++] = ')';
    WriteToken(std::string_view(text, used));
}
} // namespace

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
        size_t end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        EndLine();
        WriteIndent();
        WriteQuotedString(line);
        if (end == std::string_view::npos) break;
        // CR LF and LF CR end one line together.
        size_t next = end + 1;
        if (next < rest.size() && (rest[next] == '\r' || rest[next] == '\n') && rest[next] != rest[end]) next++;
        rest = rest.substr(next);
    } while (!rest.empty());
    WriteSeparator();
    CloseChunkOnNewLine();
}

void WritePlacement(int32_t keyword, const Quaternion& orientation, const Point3& origin)
{
    bool writeOrigin = std::fabs(origin.x) >= 0.000001f || std::fabs(origin.y) >= 0.000001f ||
                       std::fabs(origin.z) >= 0.000001f;
    bool writeOrientation = !(orientation.x == 0.0f && orientation.y == 0.0f && orientation.z == 0.0f &&
                              orientation.w == 1.0f);
    if (!writeOrigin && !writeOrientation) return;
    OpenChunk(keyword);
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
