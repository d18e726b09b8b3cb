// The lexical layer of the project reader: the state of the one read under way
// and the value readers every chunk reader builds on.
//
// A project file is nested keyword chunks: a keyword, "{", contents, "}".
// Every reader below starts at the scanner's current token and leaves it on
// the first token after what it consumed. The first error reported makes the
// error count non-zero; from then on every chunk loop stops and the whole read
// fails. Unknown chunks are skipped as long as their braces balance.
//
// Tokens must be advanced through AdvanceToken, never the scanner directly:
// it keeps strings of any length, where the scanner keeps only 255 characters.
#pragma once

#include "anim/curves/Knots.h"
#include "foundation/Math3D.h"
#include "model/Bitmap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class GPScan;
struct ReadProgress;

// Error codes of ReportReadError.
enum ProjectReadError : int32_t {
    READ_ERROR_VALUE_MISSING = 0,     // number, string, point or "(" expected
    READ_ERROR_NAME_MISSING = 1,      // identifier or string required; top-level token no identifier
    READ_ERROR_OPEN_BRACE = 2,        // "{" missing where a chunk or braced value begins
    READ_ERROR_END_WHILE_SKIPPING = 3,
    READ_ERROR_UNEXPECTED_TOKEN = 4,
    READ_ERROR_CLOSE_MISSING = 5,     // "}" or ")" missing, or the file ends inside a chunk
    READ_ERROR_SKIP_NO_BRACE = 6,     // a keyword to be skipped without "{"
    READ_ERROR_NOT_A_KEYWORD = 7,
    READ_ERROR_PLUGIN_PARAMETER = 9,
    READ_ERROR_TOO_DEEP = 10,         // components nested past kMaxComponentNesting
    READ_ERROR_BAD_POINT_INDEX = 11,  // a face corner names a point the mesh lacks
    READ_ERROR_SECOND_COMPONENT = 12, // a modifier holding a component meets another
    READ_ERROR_STRING_TOO_LONG = 13,  // past kMaxProjectTokenBytes
    READ_ERROR_NUMBER_TOO_LONG = 14,
    READ_ERROR_NAME_TOO_LONG = 15,
    READ_ERROR_COMMENT_UNCLOSED = 16, // a "/*" without its "*/": the file was cut short
    READ_ERROR_KEY_FRAME = 17,        // a key past the last frame a channel may reach
    READ_ERROR_TOO_MANY_FRAMES = 18,  // keys lengthened the read's channels past kMaxTrackFramesPerRead
    READ_ERROR_SOUND_FORMAT = 9999,
};

// Groups and modifiers hold components, so their chunks nest. Models nest a
// few levels; a file nesting deeper than this is refused rather than read
// by recursion that a damaged or hostile file could take down the stack.
constexpr int32_t kMaxComponentNesting = 1000;

// No string, number or name of a project file may be longer than this (in
// bytes of the file). Real ones are far shorter; a damaged file holding one
// endless token is refused when the token passes this, not after reading
// all of it into memory.
constexpr int64_t kMaxProjectTokenBytes = int64_t(16) << 20;

// Keys are refused past kMaxKeyFrame (anim/curves/Knots.h): a damaged file
// must not make a channel of billions of frames. A longer frame count than
// kMaxFrameCount read is shortened to it, and the user told.
// Every channel keeps a byte per frame up to its last key: the frames the
// keys of one read may add up to, so that a damaged file of many far keys
// fails instead of taking all the memory.
constexpr int64_t kMaxTrackFramesPerRead = int64_t(1) << 28;

// What a read changed or left out, told to the user once it is done.
struct ReadNotices {
    // Items whose name an earlier item of their kind held, given another.
    int32_t renamedItems = 0;
    // Scenes and sequences whose frame count was past kMaxFrameCount.
    int32_t shortenedDocuments = 0;
    // Sequences placed on a figure element outside frames 0 to kMaxKeyFrame.
    int32_t droppedPlacements = 0;
    // IK chains naming a bone their figure lacks: one text each.
    std::vector<std::string> droppedChains;
};

// One per program: only one read can be under way at a time.
struct ProjectReaderState {
    GPScan* scanner = nullptr;
    // After LookupKeyword: the keyword id of the current identifier
    // (KW_NOT_A_KEYWORD when it is none), or the token kind of any other
    // token ("{" 10, "}" 11, end of file 1).
    int32_t keyword = 0;
    int32_t errorCount = 0;
    int32_t FileVersion = 0;
    ReadProgress* progress = nullptr;  // not owned
    bool UnnamedMaterialNoticePending = false;
    // A subdivision level above what the components take: said once a read.
    bool SubdivisionLevelNoticePending = false;

    // The whole text of the last string or wide string token; it stays after
    // the next token that is no string has been read.
    std::string stringText;
    std::u16string wideText;

    // Component chunks open around the current token.
    int32_t componentDepth = 0;
    // Frames the keys of this read lengthened their channels by.
    int64_t trackFrames = 0;
    // The listing of the first error (the lines ReportReadError traces),
    // for the message that tells the user; empty while there is none.
    std::string errorListing;
    // Image files of textures that could not be loaded, each once, in the
    // order read; the set says which are in the list.
    std::vector<std::string> missingTextureFiles;
    std::set<std::string> missingTextureNames;
    // The search of this read for texture files that moved: the folders are
    // walked once, however many files are missing, and each name looked up
    // once.
    TextureSearchIndex textureSearch;

    ReadNotices notices;
};

extern ProjectReaderState ProjectReader;

// Starts a read on a scanner bound to the open file (or to a text): clears the
// state, gives the scanner no keyword table and ReportReadError as its error
// callback, and reads the first token. The scanner is not owned.
void BeginProjectRead(GPScan* scanner);
// Forgets the scanner; the error count and file version stay readable.
void EndProjectRead();

// The next token; its kind.
int32_t AdvanceToken();
// For readers that parse a run of tokens straight from the scanner's
// lookahead: takes its first count bytes, whose last token was of kind
// lastKind (the caller has told the trail of its chunks), and reads the
// token after them.
int32_t AdvancePastParsedBytes(int32_t count, int32_t lastKind);
// Reports an error at the current token (through the scanner, which lists the
// lines and calls ReportReadError); always false.
bool ReadError(int32_t code);
// The bytes of the input from offset start up to end as they stand in the
// file (comments and line ends included); false when the input cannot give
// them again.
bool ReadInputBytes(int64_t start, int64_t end, std::string* bytes);
// True while no error has been reported in this read.
inline bool ReadIsGood() { return ProjectReader.errorCount == 0; }

// The scanner's error callback: traces the error line, the line before it
// when there is one, and counts the error.
int32_t ReportReadError(GPScan* scanner, int32_t userValue, int32_t code, int32_t lineNumber,
                        const char* previousLine, const char* currentLine);

// Sets ProjectReader.keyword from the current token without consuming it.
int32_t LookupKeyword();

// Called just after "{": consumes up to and including the matching "}".
bool SkipChunkBody();
// With a chunk's keyword current: consumes it, its "{" and its body.
bool SkipChunk();

// The loop of a chunk holding sub-chunks: requires "{", then for each token
// until "}" calls handle with the looked-up keyword (or token kind). handle
// answers true when it consumed the entry; an identifier it does not take is
// skipped with its chunk, any other token is an error. Stops at the first
// error; true when the chunk was read whole.
bool ReadChunkBody(const std::function<bool(int32_t keyword)>& handle);
// The same loop for a chunk whose "{" (and what stood on its first line) has
// been read already.
bool ReadChunkRest(const std::function<bool(int32_t keyword)>& handle);

bool ExpectOpenBrace();
bool ExpectCloseBrace();
bool ExpectCloseParen();

// Bare values: an optional "+" or "-" token, then the number. An integer is
// taken wherever a number is expected. With quiet set, ReadInt answers false
// without a report when no integer stands there.
bool ReadInt(int32_t* value, bool quiet = false);
bool ReadFloat(float* value);
// Bare, or enclosed in one pair of braces.
bool ReadIntValue(int32_t* value);
// An integer of any length, bare or braced, as the nearest int64_t: a value
// a reader bounds itself, where ReadIntValue would keep the low 32 bits of
// every digit the file holds.
bool ReadWideIntValue(int64_t* value);
bool ReadFloatValue(float* value);
bool ReadIntPairValue(int32_t* a, int32_t* b);
bool ReadIntTripleValue(int32_t* a, int32_t* b, int32_t* c);
bool ReadFloatPairValue(float* a, float* b);
bool ReadFloatTripleValue(float* a, float* b, float* c);
// "(" a b ")".
bool ReadIntPair(int32_t* a, int32_t* b);
// "{" string "}"; the wide form also takes a plain string, widened byte by byte.
bool ReadStringValue(std::string* text);
bool ReadWideStringValue(std::u16string* text);
// "{" keyword "}".
bool ReadKeywordValue(int32_t* keyword);
// "(" x y [z] ")", a missing z being 0; false without a report when the
// current token is not "(". The value form is "{" point "}".
bool ReadPoint(Point3* point);
bool ReadPointValue(Point3* point);
// "(" x y z w ")"; in the value form "{" ... "}" the parentheses may be left out.
bool ReadQuaternion(Quaternion* q);
bool ReadQuaternionValue(Quaternion* q);
// "{" "}" after a flag's keyword; false without a report when no "{" stands there.
bool ReadEmptyChunk();
// "{" strings "}": the strings in order, each followed by CR LF.
bool ReadTextLines(std::string* text);
// A chunk of an "origin" point value and an "orientation" quaternion value,
// each optional (absent: (0, 0, 0) and (0, 0, 0, 1)). A bare point directly
// inside the chunk goes to barePoint when one is asked for (zero when none).
bool ReadPlacement(Quaternion* orientation, Point3* origin, Point3* barePoint = nullptr);
