#include "foundation/GPScan.h"

#include "foundation/Parallel.h"
#include "platform/System.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool IsLetter(int32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int32_t c) { return c >= '0' && c <= '9'; }
bool IsOctal(int32_t c) { return c >= '0' && c <= '7'; }
bool IsLineEnd(int32_t c) { return c == '\r' || c == '\n'; }

int32_t HexDigit(int32_t c)
{
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 10^e by repeated squaring; far past the double range it is simply infinite.
double PowerOfTen(int32_t e)
{
    double power = 1.0;
    double base = 10.0;
    for (; e > 0; e >>= 1) {
        if (e & 1) power *= base;
        base *= base;
    }
    return power;
}

// Long tokens are measured against maxTokenLength once per this many
// characters (a mask), not at every one.
constexpr int64_t kLimitCheckEvery = 4095;

// Exponent digits stop counting here: any larger power is 0 or infinite anyway,
// and the int never overflows.
constexpr int32_t kExponentCap = 100000;
// Fraction digits past this scale cannot change a double; stopping keeps the
// quotient away from infinity / infinity.
constexpr double kScaleCap = 1e300;

// The digits of a real accumulated as value = value * 10 + digit in a double.
// While the value stays below 2^53 every step is exact, so it is kept in an
// integer (no chain of floating-point operations) and turned into the double
// it equals when it grows past that; from then on the double carries on.
class Mantissa {
public:
    void Push(int32_t digit)
    {
        if (!inexact_) {
            if (exact_ < kExactLimit) {
                exact_ = exact_ * 10u + static_cast<uint64_t>(digit);
                return;
            }
            value_ = static_cast<double>(exact_);
            inexact_ = true;
        }
        value_ = value_ * 10.0 + digit;
    }
    double Value() const { return inexact_ ? value_ : static_cast<double>(exact_); }

private:
    // Below this, one more digit keeps the value under 10^15 < 2^53.
    static constexpr uint64_t kExactLimit = 100000000000000ull;
    uint64_t exact_ = 0;
    double value_ = 0.0;
    bool inexact_ = false;
};

// One-character tokens, and the two-character form when the row names a
// second character that follows. one < 0: no token starts with the byte.
struct Punctuation {
    char second;
    int32_t one, two;
};

constexpr std::array<Punctuation, 256> MakePunctuation()
{
    std::array<Punctuation, 256> table{};
    for (Punctuation& row : table) row = {0, -1, 0};
    auto set = [&](char first, char second, int32_t one, int32_t two) {
        table[static_cast<unsigned char>(first)] = {second, one, two};
    };
    set('\r', 0, GPScan::EOL_SY, 0);
    set('\n', 0, GPScan::EOL_SY, 0);
    set('(', 0, GPScan::LPAREN_SY, 0);
    set(')', 0, GPScan::RPAREN_SY, 0);
    set('{', 0, GPScan::LBRACE_SY, 0);
    set('}', 0, GPScan::RBRACE_SY, 0);
    set('[', 0, GPScan::LSQUARE_SY, 0);
    set(']', 0, GPScan::RSQUARE_SY, 0);
    set(';', 0, GPScan::SEMI_SY, 0);
    set(',', 0, GPScan::COMMA_SY, 0);
    set(':', 0, GPScan::COLON_SY, 0);
    set('#', 0, GPScan::HASH_SY, 0);
    set('=', '=', GPScan::EQ_SY, GPScan::EQEQ_SY);
    set('!', '=', GPScan::EXCLAIM_SY, GPScan::NE_SY);
    set('&', '&', GPScan::AND_SY, GPScan::ANDAND_SY);
    set('|', '|', GPScan::OR_SY, GPScan::OROR_SY);
    set('^', 0, GPScan::XOR_SY, 0);
    set('+', '+', GPScan::PLUS_SY, GPScan::PLUSPLUS_SY);
    set('-', '-', GPScan::MINUS_SY, GPScan::MINUSMINUS_SY);
    set('*', 0, GPScan::STAR_SY, 0);
    set('%', 0, GPScan::PERCENT_SY, 0);
    set('~', 0, GPScan::TILDA_SY, 0);
    set('$', 0, GPScan::DOLLAR_SY, 0);
    set('?', 0, GPScan::QUESTION_SY, 0);
    set('@', 0, GPScan::ATSIGN_SY, 0);
    return table;
}

constexpr std::array<Punctuation, 256> kPunctuation = MakePunctuation();

const char* const kKindTexts[GPScan::KIND_COUNT] = {
    "<<ERROR_SY>>", "<<EOF_SY>>", "<<EOL_SY>>", nullptr, nullptr, nullptr, nullptr, "<<WSTRING_SY>>",
    "(", ")", "{", "}", "[", "]", ";", ",", ":", "#", ".", "<", ">", "<=", ">=", "=", "!=", "==", "&",
    nullptr, "|", "&&", "||", "!", "+", "-", "*", "/", "%", nullptr, nullptr, nullptr, nullptr, nullptr,
    "\\", "//", "$", "?", "@",
};

} // namespace

GPScan::GPScan() = default;

void GPScan::BlockRelease::operator()(unsigned char* block) const { plat::FreeBlockMemory(block); }

GPScan::GPScan(FILE* input)
{
    inputIsStream = 1;
    stream = input;
    FillBuffer();
    NextChar();
}

GPScan::GPScan(int input)
{
    inputIsDescriptor = 1;
    descriptor = input;
    FillBuffer();
    NextChar();
}

GPScan::GPScan(const char* input)
{
    inputIsText = 1;
    text = input;
    NextChar();
}

void GPScan::SetKeywords(const GPScanKeyword* table, const GPScanKindValue* pairs)
{
    std::memset(kindValues, 0, sizeof kindValues);
    if (pairs) {
        for (const GPScanKindValue* p = pairs; p->kind >= 0; p++) {
            if (p->kind < KIND_COUNT) kindValues[p->kind] = p->value;
        }
    }
    keywords = table;
}

// ---------------------------------------------------------------- input layer

void GPScan::FillBuffer()
{
    FlushLine(); // the block is about to be overwritten
    blockStart = totalRead;
    readIndex = 0;
    lineFrom = 0;
    lastValid = -1;
    const ssize_t count = ReadInput(readBuffer, blockCapacity);
    if (count <= 0) return;
    totalRead += count;
    lastValid = static_cast<int32_t>(count) - 1;
}

namespace {

// The size of the regular file open as fd; -1 for anything else (a pipe, say).
int64_t RegularFileSize(int fd)
{
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return int64_t(status.st_size);
}

// A read of this much or more from a file is made in parts on several
// threads, each of at least kReadPart bytes.
constexpr int32_t kPartedRead = 2 << 20;
constexpr int32_t kReadPart = 1 << 20;

// Up to room bytes of the regular file open as fd from offset at on, read in
// parts on several threads at once: for a long list of a large file, copying
// megabytes out of the system's cache is work its parse waits for on one
// thread. The bytes read in order up to the first part that came short (the
// file's end), or -1 when the first part failed; -2 when fd is no regular
// file (a pipe, say), which is left to a plain read.
ssize_t ReadFileInParts(int fd, off_t at, unsigned char* into, int32_t room)
{
    if (at < 0 || RegularFileSize(fd) < 0) return -2;
    const int64_t parts = ParallelParts(room, kReadPart);
    if (parts < 2) return -2;
    auto bound = [&](int64_t part) { return int64_t(room) * part / parts; };
    std::vector<int64_t> got(size_t(parts), 0);
    ParallelFor(
        parts,
        [&](int64_t from, int64_t to) {
            for (int64_t part = from; part < to; part++) {
                const int64_t begin = bound(part), end = bound(part + 1);
                int64_t done = 0;
                while (begin + done < end) {
                    const ssize_t n = pread(fd, into + begin + done, size_t(end - begin - done), at + begin + done);
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0 && done == 0) done = -1;
                    if (n <= 0) break;
                    done += n;
                }
                got[size_t(part)] = done;
            }
        },
        1);
    int64_t total = 0;
    for (int64_t part = 0; part < parts; part++) {
        const int64_t n = got[size_t(part)];
        if (n < 0) return total > 0 ? ssize_t(total) : -1;
        total += n;
        if (n < bound(part + 1) - bound(part)) break;
    }
    return ssize_t(total);
}

} // namespace

// Up to room bytes from the descriptor or stream; 0 or less at the end.
ssize_t GPScan::ReadInput(unsigned char* into, int32_t room)
{
    ssize_t count = 0;
    if (inputIsDescriptor) {
        if (descriptor >= 0) {
            if (room >= kPartedRead) {
                const off_t at = lseek(descriptor, 0, SEEK_CUR);
                count = ReadFileInParts(descriptor, at, into, room);
                if (count > 0) lseek(descriptor, at + count, SEEK_SET);
                if (count != -2) return count;
            }
            do {
                count = read(descriptor, into, static_cast<size_t>(room));
            } while (count < 0 && errno == EINTR);
        }
    } else if (inputIsStream && stream) {
        if (room >= kPartedRead) {
            // Read past the stream's own buffer, which the seek after it
            // drops, so that the stream goes on after the bytes read here.
            const off_t at = ftello(stream);
            count = ReadFileInParts(fileno(stream), at, into, room);
            if (count >= 0) fseeko(stream, at + count, SEEK_SET);
            if (count != -2) return count;
        }
        count = static_cast<ssize_t>(std::fread(into, 1, static_cast<size_t>(room), stream));
    }
    return count;
}

// A CR, an LF, or a CR LF pair ends one line, whichever machine wrote the text.
bool GPScan::StartsLine(int32_t c)
{
    bool pairedLF = c == '\n' && afterCarriageReturn;
    afterCarriageReturn = c == '\r';
    return IsLineEnd(c) && !pairedLF;
}

int32_t GPScan::NextChar()
{
    TakeChar();
    FlushLine();
    return currentChar;
}

void GPScan::FlushLine()
{
    if (lineFrom >= readIndex) return;
    const int32_t count = std::min(readIndex - lineFrom, MAX_LINE - linePosition);
    if (count > 0) {
        std::memcpy(currentLine + linePosition, readBuffer + lineFrom, static_cast<size_t>(count));
        linePosition += count;
        currentLine[linePosition] = 0;
    }
    lineFrom = readIndex;
}

int32_t GPScan::TakeCharSlow()
{
    if (inputIsText) {
        // A NUL ends the input; the count stays on it, so later calls never
        // read past the end of the text.
        int32_t c = text ? static_cast<unsigned char>(text[textCount]) : 0;
        if (c == 0) return currentChar = -1;
        textCount++;
        if (StartsLine(c)) lineNumber++;
        return currentChar = c;
    }

    if (readIndex > lastValid) {
        // Once a read has given nothing the input stays ended: a terminal or
        // pipe is not asked again after its end.
        if (inputEnded) return currentChar = -1;
        FillBuffer();
        if (lastValid < 0) {
            inputEnded = 1;
            return currentChar = -1;
        }
    }
    const int32_t c = readBuffer[readIndex];
    if (!IsLineEnd(c)) {
        // Left for FlushLine, like every byte TakeChar takes.
        readIndex++;
        afterCarriageReturn = 0;
        return currentChar = c;
    }
    FlushLine(); // the line so far, before it ends
    readIndex++;
    lineFrom = readIndex;
    if (StartsLine(c)) {
        char* finished = currentLine;
        currentLine = previousLine;
        previousLine = finished;
        currentLine[0] = 0;
        linePosition = 0;
        lineNumber++;
    } // else the LF of a CR LF pair
    return currentChar = c;
}

int32_t GPScan::Lookahead(const unsigned char** bytes) const
{
    *bytes = nullptr;
    if (pushedBack || currentChar == -1) return 0;
    if (inputIsText) {
        // A text has no blocks: a bounded window keeps the length search short.
        const char* from = text + textCount - 1;
        *bytes = reinterpret_cast<const unsigned char*>(from);
        return static_cast<int32_t>(strnlen(from, static_cast<size_t>(textWindow)));
    }
    if (readIndex < 1 || readIndex - 1 > lastValid) return 0;
    *bytes = readBuffer + readIndex - 1;
    return lastValid - readIndex + 2;
}

int32_t GPScan::Lookahead(const unsigned char** bytes, int32_t wanted)
{
    wanted = std::min<int32_t>(wanted, MAX_WINDOW / 2);
    if (inputIsText) textWindow = std::max(textWindow, wanted);
    const int32_t left = Lookahead(bytes);
    if (left == 0 || left >= wanted || inputIsText || inputEnded) return left;
    FlushLine(); // the bytes taken so far, before they move
    const int32_t from = readIndex - 1;
    if (wanted > blockCapacity) {
        // Twice what is wanted, so that a block read whole leaves a window
        // behind it without moving bytes again; from the block store, so a
        // program reading one large file after another gets the same pages
        // back instead of faulting in fresh ones.
        std::unique_ptr<unsigned char, BlockRelease> grown(
            static_cast<unsigned char*>(plat::AllocateBlockMemory(static_cast<size_t>(wanted) * 2)));
        if (!grown) return Lookahead(bytes); // no room: the block stays as it is
        std::memcpy(grown.get(), readBuffer + from, static_cast<size_t>(left));
        grownBlock = std::move(grown);
        readBuffer = grownBlock.get();
        blockCapacity = wanted * 2;
    } else {
        std::memmove(readBuffer, readBuffer + from, static_cast<size_t>(left));
    }
    blockStart += from;
    readIndex -= from;
    lineFrom = readIndex;
    lastValid = left - 1;
    const ssize_t count = ReadInput(readBuffer + left, blockCapacity - left);
    if (count <= 0) {
        inputEnded = 1; // as after any read that gives nothing
    } else {
        totalRead += count;
        lastValid += static_cast<int32_t>(count);
    }
    return Lookahead(bytes);
}

void GPScan::SkipLookahead(int32_t count) { SkipLookahead(count, -1); }

void GPScan::SkipLookahead(int32_t count, int32_t lineEnds)
{
    if (count <= 0) return;
    if (inputIsText) {
        for (int32_t i = 0; i < count; i++) TakeChar();
        return;
    }
    // The characters taken in the block are readBuffer[readIndex .. last];
    // each line end among them is handled as TakeCharSlow handles it. Taking
    // the whole lookahead reads on into the next block for the new current
    // character.
    const int32_t inBlock = std::max(0, std::min(count, lastValid - readIndex + 1));
    const int32_t last = readIndex + inBlock - 1;
    SkipWholeLines(last, inBlock == count ? lineEnds : -1);
    while (readIndex <= last) {
        // The next line end: an LF, or a CR before it.
        const size_t span = static_cast<size_t>(last - readIndex + 1);
        const auto* lf = static_cast<const unsigned char*>(std::memchr(readBuffer + readIndex, '\n', span));
        const size_t upTo = lf ? static_cast<size_t>(lf - (readBuffer + readIndex)) : span;
        const auto* cr = static_cast<const unsigned char*>(std::memchr(readBuffer + readIndex, '\r', upTo));
        const int32_t i = readIndex + static_cast<int32_t>(cr ? cr - (readBuffer + readIndex) : upTo);
        if (i > readIndex) afterCarriageReturn = 0;
        readIndex = i;
        if (i <= last) TakeCharSlow();
    }
    if (inBlock > 0) currentChar = readBuffer[readIndex - 1];
    for (int32_t i = inBlock; i < count; i++) TakeChar();
}

// The lines that count bytes end: a CR ends one, an LF too unless it follows
// a CR (afterCR: the byte before them was one). Sixteen bytes at a time where
// the processor has the instructions for it.
int32_t GPScan::CountLineEnds(const unsigned char* bytes, int32_t count, bool afterCR)
{
    int32_t lines = 0, i = 0;
    bool previousCR = afterCR;
#ifdef __SSE2__
    if (count >= 17) {
        // The first byte on its own, so that every block of sixteen has the
        // byte before it in the input.
        lines += bytes[0] == '\r' || (bytes[0] == '\n' && !afterCR);
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
        i = 1;
        while (i + 16 <= count) {
            // Each byte lane counts up to 255 blocks before it is summed.
            __m128i lanes = zero;
            for (int blocks = 0; blocks < 255 && i + 16 <= count; blocks++, i += 16) {
                const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
                const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 1));
                const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(here, cr),
                                                  _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(here, lf)));
                lanes = _mm_sub_epi8(lanes, ends);
            }
            const __m128i sums = _mm_sad_epu8(lanes, zero);
            lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
        }
        previousCR = bytes[i - 1] == '\r';
    }
#endif
    for (; i < count; i++) {
        const unsigned char c = bytes[i];
        lines += c == '\r' || (c == '\n' && !previousCR);
        previousCR = c == '\r';
    }
    return lines;
}

// The position of the last CR or LF of the block from first to last, -1
// when there is none.
int32_t GPScan::LastLineEnd(int32_t first, int32_t last) const
{
    if (last < first) return -1;
    const size_t span = static_cast<size_t>(last - first + 1);
    const auto* lf = static_cast<const unsigned char*>(memrchr(readBuffer + first, '\n', span));
    const auto* cr = static_cast<const unsigned char*>(memrchr(readBuffer + first, '\r', span));
    const unsigned char* end = std::max(lf ? lf : readBuffer, cr ? cr : readBuffer);
    return lf || cr ? static_cast<int32_t>(end - readBuffer) : -1;
}

// Of the lines a skip ends, only the last is ever listed again: the lines
// before it are counted here and their text never copied. Moves to the start
// of the last line the block bytes up to last end, when that lies after the
// read index.
void GPScan::SkipWholeLines(int32_t last, int32_t lineEnds)
{
    // k: the line end that ends that line (the CR of a CR LF pair).
    const int32_t k0 = LastLineEnd(readIndex, last);
    if (k0 < 0) return;
    const int32_t k = k0 > readIndex && readBuffer[k0] == '\n' && readBuffer[k0 - 1] == '\r' ? k0 - 1 : k0;
    const int32_t start = LastLineEnd(readIndex, k - 1) + 1;
    if (start <= readIndex) return;
    // Counted already (lineEnds, the bytes up to last): all but the one the
    // last line ends with, less an LF first of all that ends no line after a
    // CR taken before.
    lineNumber += lineEnds >= 0 ? lineEnds - 1 - (afterCarriageReturn && readBuffer[readIndex] == '\n' ? 1 : 0)
                                : CountLineEnds(readBuffer + readIndex, start - readIndex, afterCarriageReturn);
    afterCarriageReturn = readBuffer[start - 1] == '\r';
    // The line ended at k replaces both listing lines' text when it ends, so
    // the current one only needs to start empty here.
    readIndex = start;
    lineFrom = start;
    currentLine[0] = 0;
    linePosition = 0;
}

int64_t GPScan::InputBytesLeft() const
{
    const int64_t size = RegularFileSize(inputIsDescriptor ? descriptor : inputIsStream && stream ? fileno(stream) : -1);
    return size < 0 ? -1 : std::max<int64_t>(0, size - CurrentPosition() - 1);
}

int64_t GPScan::CurrentPosition() const
{
    if (inputIsText) return currentChar == -1 ? textCount : textCount - 1;
    return currentChar == -1 ? totalRead : blockStart + readIndex - 1;
}

bool GPScan::TokenTooLong(int32_t tokenKind)
{
    if (maxTokenLength <= 0 || CurrentPosition() - tokenStart <= maxTokenLength) return false;
    tokenTooLong = 1;
    tooLongKind = tokenKind;
    kind = ERROR_SY;
    return true;
}

// ---------------------------------------------------------------- tokens

int32_t GPScan::NextToken()
{
    if (pushedBack) {
        pushedBack = 0;
        kind = pushedKind;
        intValue = pushedIntValue;
        realValue = pushedRealValue;
        std::memcpy(identText, pushedIdentText, sizeof identText);
        std::memcpy(stringBuffer, pushedStringBuffer, sizeof stringBuffer);
        stringText = stringBuffer;
        stringLength = pushedStringLength;
        std::memcpy(wideBuffer, pushedWideBuffer, sizeof wideBuffer);
        wideText = wideBuffer;
        wideLength = pushedWideLength;
        return kind;
    }

    tokenTooLong = 0;
    // The two ends are copied apart: copied together they are loaded as one
    // 16-byte word just after two separate stores, which stalls every token.
    previousTokenStart = tokenStart;
    for (;;) {
        int32_t c = currentChar;
        while (c == ' ' || c == '\t' || c == '\b' || (newlinesAreBlanks && IsLineEnd(c))) c = TakeChar();
        tokenStart = CurrentPosition();
        tokenLine = lineNumber;

        // Numbers and parentheses first: they are most of the tokens of a mesh.
        if (IsDigit(c)) {
            ReadNumber();
            break;
        }
        if (c == '(' || c == ')') {
            kind = c == '(' ? LPAREN_SY : RPAREN_SY;
            TakeChar();
            break;
        }
        if (c == '/') {
            c = TakeChar();
            if (c == '/') {
                if (slashSlashComments) {
                    // The line end stays for the next round: it may be a token.
                    while (c != -1 && !IsLineEnd(c)) c = TakeChar();
                    continue;
                }
                TakeChar();
                kind = CONCAT_SY;
            } else if (c == '*') {
                // Block comments do not nest; "/*/" does not close.
                TakeChar();
                int32_t previous = 0;
                bool closed = false;
                while (!closed && currentChar != -1) {
                    int32_t inside = currentChar;
                    TakeChar();
                    closed = previous == '*' && inside == '/';
                    previous = inside;
                }
                if (!closed) commentUnclosed = 1;
                continue;
            } else {
                kind = SLASH_SY;
            }
            break;
        }
        if (c == '\\') {
            c = TakeChar();
            if (IsLineEnd(c)) {
                // Line continuation: CR, LF, CR LF or LF CR.
                int32_t first = c;
                c = TakeChar();
                if (IsLineEnd(c) && c != first) TakeChar();
                continue;
            }
            kind = BACKSLASH_SY;
            break;
        }

        if (IsLetter(c) || (c == '$' && dollarInIdentifiers)) {
            ReadIdentifier();
            break;
        }
        if (IsDigit(c) || c == '.') {
            ReadNumber();
            break;
        }

        switch (c) {
        case -1: kind = EOF_SY; break;
        case '"': ReadString(); break;
        case '\'': ReadCharConstant(); break;
        case '<':
            c = TakeChar();
            if (c == '=') kind = LE_SY;
            else if (c == '>') kind = NE_SY;
            else if (c == '<') kind = LSHIFT_SY;
            else kind = LT_SY;
            if (kind != LT_SY) TakeChar();
            break;
        case '>':
            c = TakeChar();
            if (c == '=') kind = GE_SY;
            else if (c == '>') kind = RSHIFT_SY;
            else kind = GT_SY;
            if (kind != GT_SY) TakeChar();
            break;
        default: {
            const Punctuation& row = kPunctuation[static_cast<unsigned char>(c)];
            c = TakeChar();
            if (row.one < 0) {
                kind = ERROR_SY; // any other character is consumed as an error token
                break;
            }
            kind = row.one;
            if (row.second && c == row.second) {
                kind = row.two;
                TakeChar();
            }
            break;
        }
        }
        break;
    }
    previousTokenEnd = tokenEnd;
    tokenEnd = CurrentPosition();
    return kind;
}

void GPScan::ReadIdentifier()
{
    int32_t length = 0;
    int32_t c = currentChar;
    int64_t count = 0;
    while (IsLetter(c) || IsDigit(c) || c == '_' || (c == '$' && dollarInIdentifiers)) {
        if (length < MAX_IDENT) identText[length++] = static_cast<char>(c);
        c = TakeChar();
        if ((++count & kLimitCheckEvery) == 0 && TokenTooLong(IDENT_SY)) {
            identText[length] = 0;
            return;
        }
    }
    identText[length] = 0;

    if (length == 1 && (identText[0] == 'L' || identText[0] == 'l') && c == '"') {
        ReadWideString();
        return;
    }
    kind = IDENT_SY;
    if (!keywords) return;
    for (const GPScanKeyword* entry = keywords; entry->text; entry++) {
        if (std::strcmp(entry->text, identText) == 0) {
            kind = entry->kind;
            return;
        }
    }
}

void GPScan::AppendNumberChar(int32_t c, int32_t& length)
{
    if (length < MAX_NUMBER) numberText[length++] = static_cast<char>(c);
    numberText[length] = 0;
}

// Takes the run of digits that begins at the current character: each goes to
// the number text and to take(digit), and the first character after the run
// becomes current. The part of the run inside the block is taken in one pass.
template <class Take>
bool GPScan::TakeDigits(int32_t& length, Take take)
{
    while (IsDigit(currentChar)) {
        take(currentChar - '0');
        AppendNumberChar(currentChar, length);
        if (readIndex <= lastValid) {
            const int32_t from = readIndex, last = lastValid;
            int32_t to = from;
            while (to <= last && IsDigit(readBuffer[to])) {
                const int32_t c = readBuffer[to++];
                take(c - '0');
                if (length < MAX_NUMBER) numberText[length++] = static_cast<char>(c);
            }
            if (to > from) {
                numberText[length] = 0;
                readIndex = to;
                afterCarriageReturn = 0;
                currentChar = readBuffer[to - 1];
            }
        }
        TakeChar();
        if (TokenTooLong(ICONST_SY)) return false;
    }
    return true;
}

// Integers wrap modulo 2^32: digits accumulate in an unsigned value that is
// turned into the signed one at the end. The real value accumulates all digits
// in a double, so large reals keep their magnitude.
void GPScan::ReadNumber()
{
    int32_t length = 0;
    uint32_t integer = 0;
    Mantissa mantissa;
    double scale = 1.0;
    bool real = false;

    if (currentChar == '.') {
        if (!IsDigit(TakeChar())) {
            kind = DOT_SY;
            realValue = 0.0;
            return;
        }
        AppendNumberChar('.', length);
        real = true;
    } else {
        if (currentChar == '0') {
            AppendNumberChar('0', length);
            int32_t c = TakeChar();
            if (c == 'x' || c == 'X') {
                ReadHexNumber();
                return;
            }
        }
        if (!TakeDigits(length, [&](int32_t digit) {
                integer = integer * 10u + static_cast<uint32_t>(digit);
                mantissa.Push(digit);
            }))
            return;
        if (currentChar == '.') {
            AppendNumberChar('.', length);
            TakeChar();
            real = true;
        }
    }

    if (real) {
        if (!TakeDigits(length, [&](int32_t digit) {
                if (scale < kScaleCap) {
                    mantissa.Push(digit);
                    scale *= 10.0;
                }
            }))
            return;
    }

    intValue = static_cast<int32_t>(integer);
    realValue = mantissa.Value() / scale;
    kind = real ? RCONST_SY : ICONST_SY;

    if (currentChar != 'e' && currentChar != 'E') return;
    AppendNumberChar(currentChar, length);
    int32_t c = TakeChar();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        AppendNumberChar(c, length);
        c = TakeChar();
    }
    if (!IsDigit(c)) {
        kind = ERROR_SY; // "7e": an exponent needs digits
        return;
    }
    int32_t exponent = 0;
    if (!TakeDigits(length, [&](int32_t digit) {
            if (exponent < kExponentCap) exponent = exponent * 10 + digit;
        }))
        return;
    kind = RCONST_SY;
    // Zero and infinity stay what they are (0 * inf and inf / inf would be NaN).
    if (realValue != 0.0 && std::isfinite(realValue)) {
        double power = PowerOfTen(exponent);
        realValue = negative ? realValue / power : realValue * power;
    }
}

void GPScan::ReadHexNumber()
{
    int32_t length = 0;
    AppendNumberChar('0', length);
    AppendNumberChar('x', length);
    uint32_t value = 0;
    double exact = 0.0;
    int32_t digits = 0;
    for (int32_t c = TakeChar(); HexDigit(c) >= 0; c = TakeChar()) {
        value = value * 16u + static_cast<uint32_t>(HexDigit(c));
        exact = exact * 16.0 + HexDigit(c);
        AppendNumberChar(c, length);
        if ((++digits & kLimitCheckEvery) == 0 && TokenTooLong(ICONST_SY)) return;
    }
    kind = ICONST_SY;
    intValue = static_cast<int32_t>(value);
    realValue = exact;
    if (digits == 0) ReportError(7);
}

void GPScan::ReadCharConstant()
{
    int32_t length = 0;
    AppendNumberChar('\'', length);
    int32_t c = TakeChar();
    if (c < 32 || c > 126) {
        kind = ERROR_SY;
        return;
    }
    AppendNumberChar(c, length);
    TakeChar();
    if (c == '\\') {
        // The escaped character is taken as it is: '\n' is the code of 'n'.
        c = currentChar;
        if (c == -1) {
            kind = ERROR_SY;
            return;
        }
        AppendNumberChar(c, length);
        TakeChar();
    }
    kind = ICONST_SY;
    intValue = c;
    realValue = c;
    // The closing quote is taken on trust: whatever stands there is consumed.
    if (currentChar != -1) {
        AppendNumberChar(currentChar, length);
        TakeChar();
    }
}

// The next character of a quoted string, escapes resolved; -1 once the string
// has ended. A line end or the end of input closes the string and stays.
// Octal escapes take up to octalDigits digits and are masked to mask.
int32_t GPScan::NextStringChar(int32_t octalDigits, int32_t mask, bool letterEscapes)
{
    for (;;) {
        int32_t c = currentChar;
        if (c == -1 || IsLineEnd(c)) return -1;
        TakeChar();
        if (c == '"') return -1;
        if (c != '\\') return c;
        c = currentChar;
        if (c == -1) return -1;
        if (IsLineEnd(c)) {
            TakeChar(); // one line-end character is skipped
            continue;
        }
        if (IsOctal(c)) {
            int32_t value = 0;
            for (int32_t i = 0; i < octalDigits && IsOctal(currentChar); i++) {
                value = value * 8 + (currentChar - '0');
                TakeChar();
            }
            return value & mask;
        }
        TakeChar();
        if (letterEscapes && c == 'n') return '\n';
        if (letterEscapes && c == 't') return '\t';
        return c;
    }
}

void GPScan::ReadString()
{
    int32_t length = 0;
    int64_t count = 0;
    TakeChar(); // the opening quote
    kind = SCONST_SY;
    for (int32_t c; (c = NextStringChar(3, 0xFF, true)) >= 0;) {
        if (length < MAX_STRING) stringBuffer[length++] = static_cast<char>(c);
        if ((++count & kLimitCheckEvery) == 0 && TokenTooLong(SCONST_SY)) break;
    }
    stringBuffer[length] = 0;
    stringText = stringBuffer;
    stringLength = length;
}

// As ReadString, into 16-bit characters; escapes take up to six octal digits
// and 'n' and 't' stay letters.
void GPScan::ReadWideString()
{
    int32_t length = 0;
    int64_t count = 0;
    TakeChar(); // the opening quote
    kind = WSTRING_SY;
    for (int32_t c; (c = NextStringChar(6, 0xFFFF, false)) >= 0;) {
        if (length < MAX_STRING) wideBuffer[length++] = static_cast<char16_t>(c);
        if ((++count & kLimitCheckEvery) == 0 && TokenTooLong(SCONST_SY)) break;
    }
    wideBuffer[length] = 0;
    wideText = wideBuffer;
    wideLength = length;
}

void GPScan::PushBack()
{
    pushedKind = kind;
    pushedIntValue = intValue;
    pushedRealValue = realValue;
    std::memcpy(pushedIdentText, identText, sizeof identText);
    std::memcpy(pushedStringBuffer, stringBuffer, sizeof stringBuffer);
    pushedStringLength = stringLength;
    std::memcpy(pushedWideBuffer, wideBuffer, sizeof wideBuffer);
    pushedWideLength = wideLength;
    pushedBack = 1;
}

int32_t GPScan::ReadRestOfLine()
{
    pushedBack = 0;
    // Skip the separator after the last token, but never the line end itself:
    // a keyword alone on its line has an empty rest.
    if (currentChar != -1 && !IsLineEnd(currentChar)) TakeChar();
    tokenStart = CurrentPosition();
    int32_t length = 0;
    while (currentChar != -1 && !IsLineEnd(currentChar)) {
        if (length < MAX_STRING) stringBuffer[length++] = static_cast<char>(currentChar);
        TakeChar();
    }
    stringBuffer[length] = 0;
    stringText = stringBuffer;
    stringLength = length;
    kind = SCONST_SY;
    tokenEnd = CurrentPosition();
    return length;
}

const char* GPScan::TokenText() const
{
    switch (kind) {
    case IDENT_SY: return identText;
    case ICONST_SY:
    case RCONST_SY: return numberText;
    case SCONST_SY: return stringText;
    default: break;
    }
    if (kind >= 0 && kind < KIND_COUNT && kKindTexts[kind]) return kKindTexts[kind];
    return identText;
}

int32_t GPScan::ReportError(int32_t code)
{
    FlushLine();
    if (lineNumber > 1) {
        std::printf("%6d. ", lineNumber - 1);
        for (const char* p = previousLine; *p; p++) std::printf("%c", *p);
        std::printf("\n");
    }
    std::printf("%6d. ", lineNumber);
    std::fputs(currentLine, stdout);
    std::printf("<<<<<\n");
    if (!errorCallback) return 0;
    return errorCallback(this, errorUserData, code, lineNumber, lineNumber > 1 ? previousLine : nullptr, currentLine);
}
