#include "projectfile/ProjectReader.h"

#include "anim/sound/SoundMetaData.h"
#include "foundation/GPScan.h"
#include "foundation/Trace.h"
#include "projectfile/ChunkTrail.h"
#include "projectfile/ProjectKeywords.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <unistd.h>

ProjectReaderState ProjectReader;

namespace {

// Offset in the underlying file of the scanner's byte 0; -1 when the input
// cannot be read again at an offset (a pipe, a terminal).
int64_t inputBase = -1;
// The kind of the token before the current one; while an unknown sub-chunk
// is skipped to be kept, the trail does not follow its chunks.
int32_t previousKind = 0;
bool keepingSubChunk = false;

GPScan* Scanner() { return ProjectReader.scanner; }
int32_t Kind() { return ProjectReader.scanner->kind; }

bool IsOctal(unsigned c) { return c >= '0' && c <= '7'; }
bool IsLineEnd(unsigned c) { return c == '\r' || c == '\n'; }

int InputDescriptor(const GPScan* s)
{
    if (s->inputIsStream) return s->stream ? fileno(s->stream) : -1;
    if (s->inputIsDescriptor) return s->descriptor;
    return -1;
}

// The bytes of the current token as they stand in the input.
bool TokenBytes(const GPScan* s, std::string* bytes) { return ReadInputBytes(s->tokenStart, s->tokenEnd, bytes); }

// The scanner's string rules over a token's bytes, without its length limit:
// from the opening quote to the closing one, a line end or the end; octal
// escapes of up to octalDigits digits masked to mask; with letterEscapes
// backslash n and t are LF and tab; a backslash before a line end drops that
// one character; before any other character it gives that character.
template <class Text>
void DecodeQuoted(const std::string& raw, int octalDigits, unsigned mask, bool letterEscapes, Text* out)
{
    out->clear();
    size_t i = raw.find('"');
    if (i == std::string::npos) return;
    i++;
    while (i < raw.size()) {
        unsigned c = static_cast<unsigned char>(raw[i]);
        if (IsLineEnd(c)) break;
        i++;
        if (c == '"') break;
        if (c != '\\') {
            out->push_back(static_cast<typename Text::value_type>(c));
            continue;
        }
        if (i >= raw.size()) break;
        c = static_cast<unsigned char>(raw[i]);
        if (IsLineEnd(c)) {
            i++;
            continue;
        }
        if (IsOctal(c)) {
            unsigned value = 0;
            for (int n = 0; n < octalDigits && i < raw.size() && IsOctal(static_cast<unsigned char>(raw[i])); n++)
                value = value * 8 + (static_cast<unsigned char>(raw[i++]) - '0');
            out->push_back(static_cast<typename Text::value_type>(value & mask));
            continue;
        }
        i++;
        if (letterEscapes && c == 'n') c = '\n';
        else if (letterEscapes && c == 't') c = '\t';
        out->push_back(static_cast<typename Text::value_type>(c));
    }
}

// Keeps the text of a string token whole. The scanner keeps 255 characters;
// a token that may have been cut is decoded again from the input.
bool KeepStringToken(GPScan* s)
{
    bool wide = s->kind == GPScan::WSTRING_SY;
    int32_t kept = wide ? s->wideLength : s->stringLength;
    if (kept < GPScan::MAX_STRING) {
        if (wide) ProjectReader.wideText.assign(s->wideText, static_cast<size_t>(kept));
        else ProjectReader.stringText.assign(s->stringText, static_cast<size_t>(kept));
        return true;
    }
    std::string raw;
    if (!TokenBytes(s, &raw)) return false;
    if (wide) DecodeQuoted(raw, 6, 0xFFFF, false, &ProjectReader.wideText);
    else DecodeQuoted(raw, 3, 0xFF, true, &ProjectReader.stringText);
    return true;
}

// Consumes a "+" or "-" token when one stands there; true for "-".
bool TakeSign()
{
    if (Kind() == GPScan::PLUS_SY) {
        AdvanceToken();
        return false;
    }
    if (Kind() == GPScan::MINUS_SY) {
        AdvanceToken();
        return true;
    }
    return false;
}

// Values after an optional "{" that then needs its "}".
template <class ReadValues>
bool ReadMaybeBraced(ReadValues readValues)
{
    bool braced = Kind() == GPScan::LBRACE_SY;
    if (braced) AdvanceToken();
    if (!readValues()) return false;
    return !braced || ExpectCloseBrace();
}

// What went wrong, for the listing of the faults the codes alone do not tell;
// empty for the others.
std::string ErrorReason(int32_t code)
{
    const std::string limit = std::to_string(kMaxProjectTokenBytes >> 20) + " MB";
    switch (code) {
    case READ_ERROR_SOUND_FORMAT:
        return "A sound format needs its channels (1 or 2), bits per sample (8 or 16) and sample rate (" +
               std::to_string(kLowestSampleRate) + " to " + std::to_string(kHighestSampleRate) + ")";
    case READ_ERROR_TOO_DEEP: return "Components nested too deeply";
    case READ_ERROR_BAD_POINT_INDEX: return "Bad point index";
    case READ_ERROR_SECOND_COMPONENT: return "A modifier holds one component only";
    case READ_ERROR_STRING_TOO_LONG: return "A string longer than " + limit;
    case READ_ERROR_NUMBER_TOO_LONG: return "A number longer than " + limit;
    case READ_ERROR_NAME_TOO_LONG: return "A name longer than " + limit;
    case READ_ERROR_COMMENT_UNCLOSED: return "A comment that is never closed (the file may be cut short)";
    case READ_ERROR_KEY_FRAME: return "A key past frame " + std::to_string(kMaxKeyFrame);
    case READ_ERROR_TOO_MANY_FRAMES: return "More animated frames than a file may hold";
    default: return {};
    }
}

// The chunks around the reader, for the sub-chunks it keeps: the token just
// read opens one, closes one or labels one.
void FollowTrail(const GPScan* s, int32_t kind)
{
    if (kind == GPScan::LBRACE_SY) ReadTrailOpen(previousKind == GPScan::IDENT_SY ? s->identText : "");
    else if (kind == GPScan::RBRACE_SY) ReadTrailClose();
    else if (kind == GPScan::SCONST_SY) ReadTrailText(ProjectReader.stringText);
}

} // namespace

bool ReadInputBytes(int64_t start, int64_t end, std::string* bytes)
{
    const GPScan* s = ProjectReader.scanner;
    if (!s || start < 0 || end < start) return false;
    bytes->resize(static_cast<size_t>(end - start));
    if (s->inputIsText) {
        if (!s->text) return false;
        std::memcpy(bytes->data(), s->text + start, bytes->size());
        return true;
    }
    int fd = InputDescriptor(s);
    if (fd < 0 || inputBase < 0) return false;
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t got = pread(fd, bytes->data() + done, bytes->size() - done,
                            static_cast<off_t>(inputBase + start + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

void BeginProjectRead(GPScan* scanner)
{
    ProjectReader = ProjectReaderState{};
    ProjectReader.scanner = scanner;
    scanner->SetKeywords(nullptr, nullptr);
    scanner->errorCallback = ReportReadError;
    scanner->errorUserData = 0;
    scanner->maxTokenLength = kMaxProjectTokenBytes;
    inputBase = -1;
    previousKind = 0;
    keepingSubChunk = false;
    ReadTrailClear();
    if (scanner->inputIsStream && scanner->stream) {
        long position = std::ftell(scanner->stream);
        if (position >= 0) inputBase = position - scanner->totalRead;
    } else if (scanner->inputIsDescriptor && scanner->descriptor >= 0) {
        off_t position = lseek(scanner->descriptor, 0, SEEK_CUR);
        if (position >= 0) inputBase = position - scanner->totalRead;
    }
    AdvanceToken();
}

void EndProjectRead()
{
    if (ProjectReader.scanner) ProjectReader.scanner->errorCallback = nullptr;
    ProjectReader.scanner = nullptr;
    ProjectReader.stringText.clear();
    ProjectReader.wideText.clear();
    ProjectReader.textureSearch = TextureSearchIndex{};
    ProjectReader.missingTextureFiles.clear();
    ProjectReader.missingTextureNames.clear();
    inputBase = -1;
}

int32_t AdvanceToken()
{
    GPScan* s = Scanner();
    int32_t kind = s->NextToken();
    if (s->tokenTooLong && ReadIsGood()) {
        ReadError(s->tooLongKind == GPScan::SCONST_SY   ? READ_ERROR_STRING_TOO_LONG
                  : s->tooLongKind == GPScan::ICONST_SY ? READ_ERROR_NUMBER_TOO_LONG
                                                        : READ_ERROR_NAME_TOO_LONG);
    } else if (kind == GPScan::EOF_SY && s->commentUnclosed && ReadIsGood()) {
        // Whatever followed the "/*" is lost: reading on would open a
        // project cut short as if it were whole.
        ReadError(READ_ERROR_COMMENT_UNCLOSED);
    } else if (kind == GPScan::SCONST_SY || kind == GPScan::WSTRING_SY) {
        // A string we could not read whole would come back cut on the next
        // save: fail the read instead.
        if (!KeepStringToken(s)) ReadError(READ_ERROR_VALUE_MISSING);
    }
    if (!keepingSubChunk) FollowTrail(s, kind);
    previousKind = kind;
    return kind;
}

int32_t AdvancePastParsedBytes(int32_t count, int32_t lastKind)
{
    Scanner()->SkipLookahead(count);
    previousKind = lastKind;
    return AdvanceToken();
}

bool ReadError(int32_t code)
{
    Scanner()->ReportError(code);
    return false;
}

int32_t ReportReadError(GPScan*, int32_t, int32_t code, int32_t lineNumber, const char* previousLine,
                        const char* currentLine)
{
    char line[64];
    std::string listing;
    std::snprintf(line, sizeof line, "*** Error reading .vqm file on line %d ***\n", lineNumber);
    listing += line;
    if (const std::string reason = ErrorReason(code); !reason.empty()) {
        listing += reason;
        listing += '\n';
    }
    if (previousLine) {
        std::snprintf(line, sizeof line, "%d ", lineNumber - 1);
        listing += line;
        listing += previousLine;
        listing += '\n';
    }
    std::snprintf(line, sizeof line, "%d ", lineNumber);
    listing += line;
    listing += currentLine ? currentLine : "";
    listing += '\n';
    DebugPrint("%s", listing.c_str());
    if (ProjectReader.errorCount == 0) ProjectReader.errorListing = std::move(listing);
    ProjectReader.errorCount++;
    return 0;
}

int32_t LookupKeyword()
{
    GPScan* s = Scanner();
    ProjectReader.keyword = s->kind == GPScan::IDENT_SY ? FindProjectKeyword(s->identText) : s->kind;
    return ProjectReader.keyword;
}

bool SkipChunkBody()
{
    // Counted, not recursive: no nesting depth of a damaged file can exhaust
    // the stack.
    int64_t depth = 1;
    while (depth > 0) {
        int32_t kind = Kind();
        if (kind == GPScan::EOF_SY) return ReadError(READ_ERROR_END_WHILE_SKIPPING);
        if (kind == GPScan::RBRACE_SY) depth--;
        else if (kind == GPScan::LBRACE_SY) depth++;
        AdvanceToken();
        if (!ReadIsGood()) return false;
    }
    return true;
}

namespace {

bool SkipKeywordAndBody()
{
    AdvanceToken();
    if (Kind() != GPScan::LBRACE_SY) return ReadError(READ_ERROR_SKIP_NO_BRACE);
    AdvanceToken();
    return SkipChunkBody();
}

} // namespace

bool SkipChunk()
{
    // A chunk inside a known one that this version does not know (a newer
    // version wrote it) is kept, to be written back where it stood.
    if (Kind() != GPScan::IDENT_SY || !ReadTrailInsideChunk() || LookupKeyword() != KW_NOT_A_KEYWORD)
        return SkipKeywordAndBody();
    const int64_t start = Scanner()->tokenStart;
    keepingSubChunk = true;
    const bool skipped = SkipKeywordAndBody();
    keepingSubChunk = false;
    if (!skipped) return false;
    std::string text;
    // Not kept, it would be missing from the next save without a word.
    if (!ReadInputBytes(start, Scanner()->previousTokenEnd, &text)) return ReadError(READ_ERROR_VALUE_MISSING);
    ReadTrailKeep(std::move(text));
    // The token after the kept chunk was read while the trail looked away
    // (it may close the chunk that holds it).
    FollowTrail(Scanner(), Kind());
    return true;
}

bool ReadChunkBody(const std::function<bool(int32_t keyword)>& handle)
{
    return ExpectOpenBrace() && ReadChunkRest(handle);
}

bool ReadChunkRest(const std::function<bool(int32_t keyword)>& handle)
{
    while (ReadIsGood()) {
        int32_t kind = Kind();
        if (kind == GPScan::IDENT_SY) {
            if (!handle(LookupKeyword())) SkipChunk();
            continue;
        }
        if (kind == GPScan::RBRACE_SY) {
            AdvanceToken();
            return ReadIsGood();
        }
        if (kind == GPScan::EOF_SY) return ReadError(READ_ERROR_CLOSE_MISSING);
        if (!handle(kind)) return ReadError(READ_ERROR_UNEXPECTED_TOKEN);
    }
    return false;
}

bool ExpectOpenBrace()
{
    if (Kind() != GPScan::LBRACE_SY) return ReadError(READ_ERROR_OPEN_BRACE);
    AdvanceToken();
    return ReadIsGood();
}

bool ExpectCloseBrace()
{
    if (Kind() != GPScan::RBRACE_SY) return ReadError(READ_ERROR_CLOSE_MISSING);
    AdvanceToken();
    return ReadIsGood();
}

bool ExpectCloseParen()
{
    if (Kind() != GPScan::RPAREN_SY) return ReadError(READ_ERROR_CLOSE_MISSING);
    AdvanceToken();
    return ReadIsGood();
}

bool ReadInt(int32_t* value, bool quiet)
{
    bool negative = TakeSign();
    if (Kind() != GPScan::ICONST_SY) return quiet ? false : ReadError(READ_ERROR_VALUE_MISSING);
    // Two's complement: the negation of the smallest int stays itself.
    uint32_t bits = static_cast<uint32_t>(Scanner()->intValue);
    if (negative) bits = 0u - bits;
    *value = static_cast<int32_t>(bits);
    AdvanceToken();
    return ReadIsGood();
}

bool ReadFloat(float* value)
{
    bool negative = TakeSign();
    int32_t kind = Kind();
    if (kind != GPScan::ICONST_SY && kind != GPScan::RCONST_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    // The scanner keeps every digit of an integer in its real value too.
    double number = Scanner()->realValue;
    float f = number > FLT_MAX ? FLT_MAX : static_cast<float>(number);
    *value = negative ? -f : f;
    AdvanceToken();
    return ReadIsGood();
}

bool ReadWideIntValue(int64_t* value)
{
    return ReadMaybeBraced([&] {
        const bool negative = TakeSign();
        if (Kind() != GPScan::ICONST_SY) return ReadError(READ_ERROR_VALUE_MISSING);
        // The scanner keeps every digit of an integer in its real value.
        const double number = std::min(Scanner()->realValue, 9.2e18);
        *value = static_cast<int64_t>(negative ? -number : number);
        AdvanceToken();
        return ReadIsGood();
    });
}

bool ReadIntValue(int32_t* value)
{
    int32_t v = 0;
    if (!ReadMaybeBraced([&] { return ReadInt(&v); })) return false;
    *value = v;
    return true;
}

bool ReadFloatValue(float* value)
{
    float v = 0.0f;
    if (!ReadMaybeBraced([&] { return ReadFloat(&v); })) return false;
    *value = v;
    return true;
}

bool ReadIntPairValue(int32_t* a, int32_t* b)
{
    int32_t v[2] = {};
    if (!ReadMaybeBraced([&] { return ReadInt(&v[0]) && ReadInt(&v[1]); })) return false;
    *a = v[0];
    *b = v[1];
    return true;
}

bool ReadIntTripleValue(int32_t* a, int32_t* b, int32_t* c)
{
    int32_t v[3] = {};
    if (!ReadMaybeBraced([&] { return ReadInt(&v[0]) && ReadInt(&v[1]) && ReadInt(&v[2]); })) return false;
    *a = v[0];
    *b = v[1];
    *c = v[2];
    return true;
}

bool ReadFloatPairValue(float* a, float* b)
{
    float v[2] = {};
    if (!ReadMaybeBraced([&] { return ReadFloat(&v[0]) && ReadFloat(&v[1]); })) return false;
    *a = v[0];
    *b = v[1];
    return true;
}

bool ReadFloatTripleValue(float* a, float* b, float* c)
{
    float v[3] = {};
    if (!ReadMaybeBraced([&] { return ReadFloat(&v[0]) && ReadFloat(&v[1]) && ReadFloat(&v[2]); })) return false;
    *a = v[0];
    *b = v[1];
    *c = v[2];
    return true;
}

bool ReadIntPair(int32_t* a, int32_t* b)
{
    if (Kind() != GPScan::LPAREN_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    AdvanceToken();
    int32_t v[2] = {};
    if (!ReadInt(&v[0]) || !ReadInt(&v[1]) || !ExpectCloseParen()) return false;
    *a = v[0];
    *b = v[1];
    return true;
}

bool ReadStringValue(std::string* text)
{
    if (!ExpectOpenBrace()) return false;
    if (Kind() != GPScan::SCONST_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    std::string value = ProjectReader.stringText;
    AdvanceToken();
    if (!ExpectCloseBrace()) return false;
    *text = std::move(value);
    return true;
}

bool ReadWideStringValue(std::u16string* text)
{
    if (!ExpectOpenBrace()) return false;
    std::u16string value;
    if (Kind() == GPScan::WSTRING_SY) {
        value = ProjectReader.wideText;
    } else if (Kind() == GPScan::SCONST_SY) {
        for (char c : ProjectReader.stringText) value.push_back(static_cast<unsigned char>(c));
    } else {
        return ReadError(READ_ERROR_VALUE_MISSING);
    }
    AdvanceToken();
    if (!ExpectCloseBrace()) return false;
    *text = std::move(value);
    return true;
}

bool ReadKeywordValue(int32_t* keyword)
{
    if (!ExpectOpenBrace()) return false;
    if (Kind() != GPScan::IDENT_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    int32_t id = LookupKeyword();
    if (id == KW_NOT_A_KEYWORD) return ReadError(READ_ERROR_NOT_A_KEYWORD);
    AdvanceToken();
    if (!ExpectCloseBrace()) return false;
    *keyword = id;
    return true;
}

bool ReadPoint(Point3* point)
{
    if (Kind() != GPScan::LPAREN_SY) return false;
    AdvanceToken();
    Point3 p;
    if (!ReadFloat(&p.x) || !ReadFloat(&p.y)) return false;
    if (Kind() != GPScan::RPAREN_SY) {
        if (!ReadFloat(&p.z)) return false;
        if (Kind() != GPScan::RPAREN_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    }
    AdvanceToken();
    if (!ReadIsGood()) return false;
    *point = p;
    return true;
}

bool ReadPointValue(Point3* point)
{
    if (!ExpectOpenBrace()) return false;
    if (Kind() != GPScan::LPAREN_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    Point3 p;
    if (!ReadPoint(&p) || !ExpectCloseBrace()) return false;
    *point = p;
    return true;
}

namespace {
bool ReadFourNumbers(Quaternion* q)
{
    return ReadFloat(&q->x) && ReadFloat(&q->y) && ReadFloat(&q->z) && ReadFloat(&q->w);
}
} // namespace

bool ReadQuaternion(Quaternion* q)
{
    if (Kind() != GPScan::LPAREN_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    AdvanceToken();
    Quaternion v;
    if (!ReadFourNumbers(&v) || !ExpectCloseParen()) return false;
    *q = v;
    return true;
}

bool ReadQuaternionValue(Quaternion* q)
{
    if (!ExpectOpenBrace()) return false;
    Quaternion v;
    bool read = Kind() == GPScan::LPAREN_SY ? ReadQuaternion(&v) : ReadFourNumbers(&v);
    if (!read || !ExpectCloseBrace()) return false;
    *q = v;
    return true;
}

bool ReadEmptyChunk()
{
    if (Kind() != GPScan::LBRACE_SY) return false;
    AdvanceToken();
    return ExpectCloseBrace();
}

bool ReadTextLines(std::string* text)
{
    if (!ExpectOpenBrace()) return false;
    std::string lines;
    while (Kind() == GPScan::SCONST_SY && ReadIsGood()) {
        lines += ProjectReader.stringText;
        lines += "\r\n";
        AdvanceToken();
    }
    if (!ExpectCloseBrace()) return false;
    *text = std::move(lines);
    return true;
}

bool ReadPlacement(Quaternion* orientation, Point3* origin, Point3* barePoint)
{
    Quaternion q;
    Point3 o;
    Point3 bare;
    ReadChunkBody([&](int32_t keyword) {
        switch (keyword) {
        case KW_ORIGIN:
            AdvanceToken();
            ReadPointValue(&o);
            return true;
        case KW_ORIENTATION:
            AdvanceToken();
            ReadQuaternionValue(&q);
            return true;
        case GPScan::LPAREN_SY:
            ReadPoint(&bare);
            return true;
        default:
            return false;
        }
    });
    if (!ReadIsGood()) return false;
    *orientation = q;
    *origin = o;
    if (barePoint) *barePoint = bare;
    return true;
}
