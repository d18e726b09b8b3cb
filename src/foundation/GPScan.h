// GPScan: the one lexer of the program. Project files, the text importers and
// the script compiler all read their input as GPScan tokens.
//
// A scanner reads an open stream, a file descriptor or a NUL-terminated text in
// memory (stream and descriptor in blocks of 1024 bytes), skips blanks and
// comments, counts lines and keeps the text of the current and previous source
// line for error listings. Token fields are public: owners read the current
// token and set the options directly after construction.
//
// Fixed buffers bound every token text; longer input is cut, never overflowed:
// identifiers keep their first 32 characters, number texts 200, strings 255,
// wide strings 255 characters, and each listing line its first 255 characters.
// The rest is still read (and scanned), only not kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/types.h>

class GPScan;

// One row of an owner's keyword table; the table ends with a row whose text is
// null. The scanner never reads the spare word.
struct GPScanKeyword {
    const char* text;
    int32_t kind;
    int32_t spare;
};

// One (kind, value) pair for GPScan::SetKeywords; the list ends at the first
// negative kind.
struct GPScanKindValue {
    int32_t kind;
    int32_t value;
};

// Called by GPScan::ReportError after the listing is printed. previousLine is
// null on the first line. The result is handed back to the owner.
typedef int32_t (*GPScanErrorCallback)(GPScan* scanner, int32_t userData, int32_t code, int32_t lineNumber,
                                       const char* previousLine, const char* currentLine);

class GPScan {
public:
    // Token kinds the scanner produces itself. Keyword kinds come from the
    // owner's table and are usually KIND_COUNT and above.
    enum : int32_t {
        ERROR_SY = 0,   // unrecognised character (consumed), or a malformed number
        EOF_SY,         // end of input; repeated on every later call
        EOL_SY,         // CR or LF, only when newlines are not blanks
        IDENT_SY,
        ICONST_SY,      // integer, hexadecimal or character constant
        RCONST_SY,
        SCONST_SY,
        WSTRING_SY,     // L"..."
        LPAREN_SY,      // (
        RPAREN_SY,      // )
        LBRACE_SY,      // {
        RBRACE_SY,      // }
        LSQUARE_SY,     // [
        RSQUARE_SY,     // ]
        SEMI_SY,        // ;
        COMMA_SY,       // ,
        COLON_SY,       // :
        HASH_SY,        // #
        DOT_SY,         // . not followed by a digit
        LT_SY,          // <
        GT_SY,          // >
        LE_SY,          // <=
        GE_SY,          // >=
        EQ_SY,          // =
        NE_SY,          // != and <>
        EQEQ_SY,        // ==
        AND_SY,         // &
        XOR_SY,         // ^
        OR_SY,          // |
        ANDAND_SY,      // &&
        OROR_SY,        // ||
        EXCLAIM_SY,     // !
        PLUS_SY,        // +
        MINUS_SY,       // -
        STAR_SY,        // *
        SLASH_SY,       // /
        PERCENT_SY,     // %
        TILDA_SY,       // ~
        PLUSPLUS_SY,    // ++
        MINUSMINUS_SY,  // --
        LSHIFT_SY,      // <<
        RSHIFT_SY,      // >>
        BACKSLASH_SY,   // a backslash not followed by a line end
        CONCAT_SY,      // // while "//" comments are off
        DOLLAR_SY,      // $ while '$' is no identifier character
        QUESTION_SY,    // ?
        ATSIGN_SY,      // @
        KIND_COUNT      // 47: size of the per-kind value table
    };

    enum : int32_t {
        MAX_IDENT = 32,
        MAX_NUMBER = 200,
        MAX_LINE = 255,
        MAX_STRING = 255,
        BLOCK_SIZE = 1024,
        MAX_WINDOW = 1 << 26,
    };

    // No input bound; the owner may bind one through the input fields, then
    // call FillBuffer (stream or descriptor) and NextChar.
    GPScan();
    // Binds an open stream or descriptor and reads the first character. The
    // scanner neither closes nor owns them.
    explicit GPScan(FILE* stream);
    explicit GPScan(int descriptor);
    // Binds a NUL-terminated text, which must outlive the scanner.
    explicit GPScan(const char* text);

    GPScan(const GPScan&) = delete;
    GPScan& operator=(const GPScan&) = delete;

    // Clears the per-kind value table, stores each pair's value (pairs of kind
    // KIND_COUNT and above are ignored) and installs the keyword table. Either
    // may be null. The table is searched in order and must outlive the scanner.
    void SetKeywords(const GPScanKeyword* table, const GPScanKindValue* pairs);

    // Reads the next token into the current token and returns its kind.
    int32_t NextToken();
    // The next NextToken gives the current token again. One token only.
    void PushBack();
    // The rest of the current line becomes a string token: the character after
    // the last token is skipped unless it ends the line, then everything up to
    // CR, LF or the end of input is taken (255 kept). The line end stays.
    int32_t ReadRestOfLine();
    // The text of the current token; kinds without a text of their own (^, ~,
    // ++, --, <<, >> and keywords) give the identifier text.
    const char* TokenText() const;
    // Prints the listing of the previous and current line with "<<<<<" after
    // the point reached, then calls the error callback: its result, or 0.
    int32_t ReportError(int32_t code);

    // Input layer.
    void FillBuffer();
    int32_t NextChar();
    bool StartsLine(int32_t c); // counts line ends; keeps the CR LF state

    // Bulk reading, for owners that parse long runs of simple records
    // themselves: the bytes already in memory from the current character on
    // (the rest of the block, or of a text), the current character first.
    // Empty at the end of input and while a token is pushed back.
    int32_t Lookahead(const unsigned char** bytes) const;
    // As Lookahead, first moving the unread bytes to the front of the block
    // and reading on behind them when fewer than wanted are left (a record
    // cut by the block end is then whole). Positions stay byte offsets of the
    // input; only where blocks begin changes. Wanting more than a block holds
    // makes the block twice that size from then on (at most MAX_WINDOW), so
    // an owner can parse megabytes at once; a text gives up to that much too.
    int32_t Lookahead(const unsigned char** bytes, int32_t wanted);
    // The bytes of the input after the current character, where it is a
    // file of known size; -1 otherwise.
    int64_t InputBytesLeft() const;
    // Takes count characters (at most the lookahead) as NextChar would, one
    // by one (lines counted, listing lines kept), leaving the character after
    // them current.
    void SkipLookahead(int32_t count);
    // The same, given lineEnds: the line ends among those characters (the
    // lookahead's second to its count + 1st: the first is the current one) as
    // CountLineEnds counts them with no CR before the first; counted by the
    // caller, on other threads, say. Nothing else changes.
    void SkipLookahead(int32_t count, int32_t lineEnds);
    // The line ends among count bytes: every CR, and every LF not right after
    // a CR (afterCR: the byte before them was one).
    static int32_t CountLineEnds(const unsigned char* bytes, int32_t count, bool afterCR);

    // Current token.
    int32_t kind = ERROR_SY;
    int32_t intValue = 0;        // also the code of a character constant
    double realValue = 0.0;
    char identText[MAX_IDENT + 1] = {};
    char numberText[MAX_NUMBER + 1] = {};
    const char* stringText = stringBuffer; // stays until the next string or rest of line
    int32_t stringLength = 0;
    const char16_t* wideText = wideBuffer;
    int32_t wideLength = 0;
    int32_t tokenLine = 1;

    // Lines: the two buffers swap roles at each line end. The current line is
    // filled in as its end, a block end or an error listing is reached, and
    // by NextChar; between tokens it may lag behind the point reached.
    int32_t lineNumber = 1;
    char* currentLine = lineBuffers[0];
    char* previousLine = lineBuffers[1];
    char lineBuffers[2][MAX_LINE + 1] = {};

    char stringBuffer[MAX_STRING + 1] = {};
    char pushedStringBuffer[MAX_STRING + 1] = {};
    char16_t wideBuffer[MAX_STRING + 1] = {};
    char16_t pushedWideBuffer[MAX_STRING + 1] = {};

    int32_t linePosition = 0;    // write position in the current line buffer

    GPScanErrorCallback errorCallback = nullptr;
    int32_t errorUserData = 0;

    // Pushed-back token.
    uint8_t pushedBack = 0;
    int32_t pushedKind = 0;
    int32_t pushedIntValue = 0;
    double pushedRealValue = 0.0;
    char pushedIdentText[MAX_IDENT + 1] = {};
    int32_t pushedStringLength = 0;
    int32_t pushedWideLength = 0;

    // Options.
    uint8_t newlinesAreBlanks = 1;
    uint8_t dollarInIdentifiers = 0;
    uint8_t slashSlashComments = 0;
    // Longest identifier, number or string the input may hold, in bytes of
    // the input; 0 for no limit. A longer one is not read to its end: the
    // scanner stops at the limit and gives an error token with tokenTooLong
    // set, so a damaged file of one endless token is refused at once.
    int64_t maxTokenLength = 0;

    // Set by the scanner for its owner; they stay set once set.
    uint8_t tokenTooLong = 0;        // the last token passed maxTokenLength
    int32_t tooLongKind = ERROR_SY;  // what it was: IDENT_SY, ICONST_SY or SCONST_SY
    uint8_t commentUnclosed = 0;     // a block comment ran to the end of the input

    // Input binding.
    uint8_t inputIsDescriptor = 0;
    uint8_t inputIsStream = 0;
    uint8_t inputIsText = 0;
    int descriptor = -1;
    FILE* stream = nullptr;
    const char* text = nullptr;

    // The block: its own storage until an owner wants a larger lookahead.
    unsigned char blockStorage[BLOCK_SIZE] = {};
    unsigned char* readBuffer = blockStorage;
    int32_t blockCapacity = BLOCK_SIZE;
    int32_t textWindow = BLOCK_SIZE; // how far a text's lookahead reaches
    struct BlockRelease {
        void operator()(unsigned char* block) const;
    };
    std::unique_ptr<unsigned char, BlockRelease> grownBlock;
    int32_t readIndex = 0;       // next byte to take
    int32_t lineFrom = 0;        // bytes of the block from here to readIndex are not yet in currentLine
    int32_t lastValid = -1;      // -1: block used up or end of input
    int64_t totalRead = 0;
    int64_t blockStart = 0;      // bytes read before the current block
    uint8_t inputEnded = 0;      // a read gave nothing: never read again
    uint8_t afterCarriageReturn = 0; // the last character was a CR: an LF now ends no new line

    // Positions are byte offsets from the start of the input.
    int32_t currentChar = -1;
    int64_t tokenStart = 0;
    int64_t tokenEnd = 0;
    int64_t previousTokenStart = 0;
    int64_t previousTokenEnd = 0;
    int64_t textCount = 0;       // characters taken from a text input

    const GPScanKeyword* keywords = nullptr;
    int32_t kindValues[KIND_COUNT] = {};

private:
    // NextChar without bringing the line text up to date: the bytes taken
    // from the block are copied into currentLine by FlushLine, once per line
    // rather than once per character.
    int32_t TakeChar()
    {
        if (readIndex <= lastValid) {
            const int32_t c = readBuffer[readIndex];
            if (c != '\r' && c != '\n') {
                readIndex++;
                afterCarriageReturn = 0;
                return currentChar = c;
            }
        }
        return TakeCharSlow();
    }
    int32_t TakeCharSlow();
    void FlushLine();
    void SkipWholeLines(int32_t last, int32_t lineEnds);
    int32_t LastLineEnd(int32_t first, int32_t last) const;
    ssize_t ReadInput(unsigned char* into, int32_t room);
    template <class Take>
    bool TakeDigits(int32_t& length, Take take); // false: past maxTokenLength

    int64_t CurrentPosition() const;
    // Past maxTokenLength: marks the token (of the given kind) too long.
    bool TokenTooLong(int32_t tokenKind);
    void ReadIdentifier();
    void ReadNumber();
    void ReadHexNumber();
    void ReadCharConstant();
    int32_t NextStringChar(int32_t octalDigits, int32_t mask, bool letterEscapes);
    void ReadString();
    void ReadWideString();
    void AppendNumberChar(int32_t c, int32_t& length);
};
