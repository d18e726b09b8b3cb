// The lexical layer of the project writer: the state of the one write under
// way, its layout (two blanks of indentation per open chunk, single blanks
// between values, lines wrapped before column 80, CR LF line ends), quoting,
// and the value chunks every chunk writer builds on.
//
// A file is written whole to a new file beside the destination and only put
// in its place once every byte has reached the disk, so a failed save never
// destroys the previous file.
#pragma once

#include "foundation/Math3D.h"
#include "platform/FileAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// One per program: only one write can be under way at a time.
struct ProjectWriterState {
    FILE* stream = nullptr;  // not owned unless opened by BeginProjectFile
    int32_t column = 0;      // characters written on the current line
    int32_t level = 0;       // chunks open
};

extern ProjectWriterState ProjectWriter;

constexpr int32_t kProjectLineWidth = 80;

// Starts a write on an open stream: column and level 0. The stream is not
// owned; the caller closes it.
void BeginProjectWrite(FILE* stream);

// Opens a new file in the destination's folder and starts a write on it.
// False, with nothing created, when it cannot be made.
bool BeginProjectFile(const char* path);
// Ends the write begun by BeginProjectFile: the last line is ended, the file
// flushed to the disk and closed. With commit and no write error, the new file
// takes the destination's place (a file there keeps its permissions; a
// symbolic link is followed to the file it names); otherwise the new file is
// removed and the destination is untouched. True when the file is in place.
bool FinishProjectFile(bool commit);
// Why the last BeginProjectFile or FinishProjectFile failed: a system error
// number (plat::FileErrorText gives its words), 0 when it did not fail.
int ProjectFileError();
// The file the last FinishProjectFile put in place, as it stood then.
plat::FileStamp ProjectFilePlacedStamp();

// Layout primitives.
void WriteIndent();
void EndLine();
void WriteSeparator();
void WriteToken(std::string_view text);
// Text written exactly as given (a chunk kept from a file read), starting on
// a line of its own (indented to the open chunks when asked); the column
// follows what its last line holds.
void WriteVerbatim(std::string_view text, bool indented = false);

// The same layout applied to text in memory, from a given column at a given
// indentation: long lists are laid out on several threads and written in
// large blocks, byte for byte as the primitives above would write them.
class TextLayout {
public:
    using PutText = void (*)(std::string_view);
    TextLayout(std::string* out, int32_t column, int32_t indent) : out_(out), column_(column), indent_(indent) {}
    // Handing each piece to put instead.
    TextLayout(PutText put, int32_t column, int32_t indent) : put_(put), column_(column), indent_(indent) {}
    int32_t Column() const { return column_; }
    void Indent()
    {
        Put(static_cast<size_t>(indent_), ' ');
        column_ += indent_;
    }
    void EndLine()
    {
        if (column_ <= 0) return;
        Put("\r\n");
        column_ = 0;
    }
    void Separator()
    {
        WrapFor(1);
        if (column_ > indent_) {
            Put(" ");
            column_++;
        }
    }
    void Token(std::string_view text)
    {
        WrapFor(text.size());
        Put(text);
        column_ += static_cast<int32_t>(text.size());
    }

private:
    // Before a text that would pass the line width: a new line at the
    // indentation. A line holding only its indentation is used as it is.
    void WrapFor(size_t length)
    {
        if (column_ + static_cast<int64_t>(length) <= kProjectLineWidth) return;
        if (column_ > indent_) EndLine();
        if (column_ == 0) Indent();
    }
    // Without a text or a put the layout only counts columns.
    void Put(std::string_view text)
    {
        if (out_) out_->append(text);
        else if (put_) put_(text);
    }
    void Put(size_t count, char c)
    {
        if (out_) {
            out_->append(count, c);
            return;
        }
        const std::string_view blanks = "                                ";
        for (; count > 0 && put_; count -= std::min(count, blanks.size())) put_(blanks.substr(0, count));
    }

    std::string* out_ = nullptr;
    PutText put_ = nullptr;
    int32_t column_;
    int32_t indent_;
};

// count tokens at the current indentation, each after a separator, as
// WriteSeparator and WriteToken write them one by one; format(i, text)
// writes token i (kListTokenRoom bytes at most, its end included) at text
// and returns its end. The tokens are formatted on several threads.
constexpr size_t kListTokenRoom = 320;
void WriteSeparatedTokens(int64_t count, const std::function<char*(int64_t, char*)>& format);
// count items at the current indentation, each laid out by lay(i, layout)
// and each beginning with layout.EndLine(), so that none depends on the one
// before; laid out on several threads.
void WriteLines(int64_t count, const std::function<void(int64_t, TextLayout&)>& lay);

// Chunk brackets: every chunk starts on a line of its own with its keyword
// and " {". A chunk of values closes on its line, one of sub-chunks on a line
// of its own at the chunk's indentation.
void OpenChunk(int32_t keyword);
void OpenChunk(const char* keyword);
void CloseChunk();
void CloseChunkOnNewLine();

// One quoted token, never split across lines, of any length. Bytes outside
// 32..126 are written as three octal digits; a null text is an empty string.
void WriteQuotedString(std::string_view text);
void WriteQuotedString(const char* text);
// L"...": characters outside 32..126 as three octal digits when below 256 and
// not followed by a digit, else six.
void WriteQuotedWideString(std::u16string_view text);
std::string QuoteString(std::string_view text);
std::string QuoteWideString(std::u16string_view text);

// Parenthesised tokens; numbers by FormatNumber mode 5.
void WritePoint3(float x, float y, float z);
// The token WritePoint3 or WritePoint2 writes, at text (kListTokenRoom
// bytes); its end.
char* FormatPoint3(char* text, float x, float y, float z);
char* FormatPoint2(char* text, float x, float y);
void WritePoint2(float x, float y);
void WriteQuaternion(float x, float y, float z, float w);

// One-line value chunks.
void WriteIntChunk(int32_t keyword, int32_t value);
void WriteFloatChunk(int32_t keyword, float value);
void WriteFloatPairChunk(int32_t keyword, float a, float b);
void WriteIntTripleChunk(int32_t keyword, int32_t a, int32_t b, int32_t c);
void WriteStringChunk(int32_t keyword, const char* text);
void WriteQuaternionChunk(int32_t keyword, const Quaternion& q);
void WriteSizeChunk(int32_t width, int32_t height);
void WriteLongLatChunk(int32_t longitudes, int32_t latitudes);
void WriteScaleChunk(float x, float y, float z);
// One token "r g b" of a colour packed 0x00BBGGRR.
void WriteRgbChunk(uint32_t color);

// A "script" chunk with one quoted string per line of the text; CR, LF, CR LF
// and LF CR each end a line. Lines are written whole.
void WriteScriptText(const char* text);
// A placement chunk: the origin when any coordinate's magnitude is at least
// 0.000001, the orientation unless it is exactly (0, 0, 0, 1); nothing at all
// when neither is written.
void WritePlacement(int32_t keyword, const Quaternion& orientation, const Point3& origin);
