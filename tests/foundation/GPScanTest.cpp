#include "foundation/GPScan.h"
#include "foundation/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum class Source { Text, Stream, Descriptor };

const char* SourceName(Source source)
{
    switch (source) {
    case Source::Text: return "text";
    case Source::Stream: return "stream";
    case Source::Descriptor: return "descriptor";
    }
    return "?";
}

// A scanner over one input, with the stream or pipe it reads kept open for as
// long as the scanner lives.
class Scan {
public:
    Scan(Source source, const std::string& input) : text_(input)
    {
        switch (source) {
        case Source::Text: scanner_ = std::make_unique<GPScan>(text_.c_str()); break;
        case Source::Stream:
            file_ = std::tmpfile();
            std::fwrite(input.data(), 1, input.size(), file_);
            std::rewind(file_);
            scanner_ = std::make_unique<GPScan>(file_);
            break;
        case Source::Descriptor: {
            // A pipe gives short reads; the inputs here fit in its buffer.
            int fds[2];
            EXPECT_EQ(pipe(fds), 0);
            EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
            close(fds[1]);
            fd_ = fds[0];
            scanner_ = std::make_unique<GPScan>(fd_);
            break;
        }
        }
    }
    ~Scan()
    {
        scanner_.reset();
        if (file_) std::fclose(file_);
        if (fd_ >= 0) close(fd_);
    }
    GPScan* operator->() { return scanner_.get(); }
    GPScan& operator*() { return *scanner_; }

private:
    std::string text_;
    FILE* file_ = nullptr;
    int fd_ = -1;
    std::unique_ptr<GPScan> scanner_;
};

struct Token {
    int32_t kind;
    std::string text;
    int32_t intValue;
    double realValue;
    std::string str;
    std::u16string wide;
    int32_t line;
    int64_t start, end;
    bool operator==(const Token&) const = default;
};

std::vector<Token> ScanAll(GPScan& scan)
{
    std::vector<Token> tokens;
    for (int guard = 0; guard < 10000; guard++) {
        scan.NextToken();
        tokens.push_back({scan.kind, scan.TokenText(), scan.intValue, scan.realValue,
                          std::string(scan.stringText, scan.stringLength),
                          std::u16string(scan.wideText, scan.wideLength), scan.tokenLine, scan.tokenStart,
                          scan.tokenEnd});
        if (scan.kind == GPScan::EOF_SY) break;
    }
    return tokens;
}

struct Expected {
    int32_t kind;
    std::string text;
};

std::vector<Expected> KindsAndTexts(const std::vector<Token>& tokens)
{
    std::vector<Expected> out;
    for (const Token& t : tokens) out.push_back({t.kind, t.text});
    return out;
}

bool operator==(const Expected& a, const Expected& b) { return a.kind == b.kind && a.text == b.text; }
void PrintTo(const Expected& e, std::ostream* os) { *os << e.kind << " \"" << e.text << "\""; }

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

struct Options {
    uint8_t newlinesAreBlanks = 1;
    uint8_t dollarInIdentifiers = 0;
    uint8_t slashSlashComments = 0;
};

struct Case {
    const char* name;
    std::string input;
    std::vector<Expected> expected; // the end-of-input token is implied
    Options options = {};
};

const Expected kEof = {1, "<<EOF_SY>>"};

std::string LongInput()
{
    // Far past one 1024-byte block, with tokens straddling block ends.
    return Repeat("alpha_12 3.25 \"str\\ting\" 0x7f ", 120);
}

std::vector<Expected> LongExpected()
{
    std::vector<Expected> out;
    for (int i = 0; i < 120; i++) {
        out.push_back({3, "alpha_12"});
        out.push_back({5, "3.25"});
        out.push_back({6, "str\ting"});
        out.push_back({4, "0x7f"});
    }
    return out;
}

} // namespace

// Every input kind must give the same token stream, field for field.
TEST(GPScan, SameTokensFromTextStreamAndDescriptor)
{
    const std::vector<Case> cases = {
        {"not-equal forms", "a<>b a>b a!=b", {{3, "a"}, {24, "!="}, {3, "b"}, {3, "a"}, {20, ">"}, {3, "b"},
                                              {3, "a"}, {24, "!="}, {3, "b"}}},
        {"underscore cannot begin a word", "x_1 _x", {{3, "x_1"}, {0, "<<ERROR_SY>>"}, {3, "x"}}},
        {"punctuation", "(){}[];,:#. < > <= >= = != == & | && || ! + - * / % \\ // $ ? @ <>=!==<<=",
         {{8, "("}, {9, ")"}, {10, "{"}, {11, "}"}, {12, "["}, {13, "]"}, {14, ";"}, {15, ","}, {16, ":"},
          {17, "#"}, {18, "."}, {19, "<"}, {20, ">"}, {21, "<="}, {22, ">="}, {23, "="}, {24, "!="},
          {25, "=="}, {26, "&"}, {28, "|"}, {29, "&&"}, {30, "||"}, {31, "!"}, {32, "+"}, {33, "-"},
          {34, "*"}, {35, "/"}, {36, "%"}, {42, "\\"}, {43, "//"}, {44, "$"}, {45, "?"}, {46, "@"},
          {24, "!="}, {23, "="}, {24, "!="}, {23, "="}, {40, ""}, {23, "="}}},
        // These kinds show the identifier buffer, i.e. the last word read.
        {"operators without a text", "w ^ ~ ++ -- << >>",
         {{3, "w"}, {27, "w"}, {37, "w"}, {38, "w"}, {39, "w"}, {40, "w"}, {41, "w"}}},
        {"numbers", "12 12. 12.5 .5 1e3 1.5E-2 7e x 0x1F 0XaB 0123 . 5",
         {{4, "12"}, {5, "12."}, {5, "12.5"}, {5, ".5"}, {5, "1e3"}, {5, "1.5E-2"}, {0, "<<ERROR_SY>>"},
          {3, "x"}, {4, "0x1F"}, {4, "0xaB"}, {4, "0123"}, {18, "."}, {4, "5"}}},
        {"signs are tokens", "-3 +.5e+2", {{33, "-"}, {4, "3"}, {32, "+"}, {5, ".5e+2"}}},
        {"strings and constants", "\"a\\101\\n\" L\"w\\n\" 'a' '\\n' q",
         {{6, "aA\n"}, {7, "<<WSTRING_SY>>"}, {4, "'a'"}, {4, "'\\n'"}, {3, "q"}}},
        {"comments", "/* x * / */b /*/ still */c //d", {{3, "b"}, {3, "c"}, {43, "//"}, {3, "d"}}},
        {"line comments", "a// to the end\nb", {{3, "a"}, {2, "<<EOL_SY>>"}, {3, "b"}}, {0, 0, 1}},
        {"continuation", "a\\\nb\\x", {{3, "a"}, {3, "b"}, {42, "\\"}, {3, "x"}}, {0, 0, 0}},
        {"line ends as tokens", "a\nb\n\nc", {{3, "a"}, {2, "<<EOL_SY>>"}, {3, "b"}, {2, "<<EOL_SY>>"},
                                             {2, "<<EOL_SY>>"}, {3, "c"}}, {0, 0, 0}},
        {"line ends as blanks", "a\n\tb\b\n", {{3, "a"}, {3, "b"}}},
        {"dollar words", "$a b$c", {{3, "$a"}, {3, "b$c"}}, {1, 1, 0}},
        {"unrecognised bytes", "`\x01\xc3\x7f", {{0, "<<ERROR_SY>>"}, {0, "<<ERROR_SY>>"}, {0, "<<ERROR_SY>>"},
                                                  {0, "<<ERROR_SY>>"}}},
        {"unterminated comment", "a /* never closed", {{3, "a"}}},
        {"empty", "", {}},
        {"across blocks", LongInput(), LongExpected()},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Token> reference;
        for (Source source : {Source::Text, Source::Stream, Source::Descriptor}) {
            SCOPED_TRACE(SourceName(source));
            Scan scan(source, c.input);
            scan->newlinesAreBlanks = c.options.newlinesAreBlanks;
            scan->dollarInIdentifiers = c.options.dollarInIdentifiers;
            scan->slashSlashComments = c.options.slashSlashComments;
            std::vector<Token> tokens = ScanAll(*scan);
            std::vector<Expected> expected = c.expected;
            expected.push_back(kEof);
            EXPECT_EQ(KindsAndTexts(tokens), expected);
            if (source == Source::Text) reference = tokens;
            else EXPECT_TRUE(tokens == reference);
            // The end of input repeats.
            EXPECT_EQ(scan->NextToken(), GPScan::EOF_SY);
        }
    }
}

TEST(GPScan, TokenLinesAndPositions)
{
    for (Source source : {Source::Text, Source::Stream, Source::Descriptor}) {
        SCOPED_TRACE(SourceName(source));
        Scan scan(source, "ab  cd\n\n  e");
        std::vector<Token> t = ScanAll(*scan);
        ASSERT_EQ(t.size(), 4u);
        EXPECT_EQ(t[0].line, 1);
        EXPECT_EQ(t[2].line, 3);
        EXPECT_EQ(t[1].start, 4);
        EXPECT_EQ(t[1].end, 6);
        EXPECT_EQ(scan->previousTokenStart, 10);
        EXPECT_EQ(scan->previousTokenEnd, 11);
    }
}

// Integer tokens wrap modulo 2^32 and reals keep every digit's weight.
TEST(GPScan, NumberValues)
{
    struct Row {
        const char* input;
        int32_t kind;
        int32_t intValue;
        double realValue;
    };
    const Row rows[] = {
        {"12", 4, 12, 12},
        {"12.", 5, 12, 12},
        {"12.5", 5, 12, 12.5},
        {".5", 5, 0, 0.5},
        {"1e3", 5, 1, 1000},
        {"1.5E-2", 5, 1, 0.015},
        {"2.5e+1", 5, 2, 25},
        {"0x1F", 4, 31, 31},
        {"0xaBc", 4, 0xabc, 0xabc},
        {"0123", 4, 123, 123},
        {"2147483647", 4, INT_MAX, 2147483647.0},
        {"2147483648", 4, INT_MIN, 2147483648.0},
        {"4294967297", 4, 1, 4294967297.0},
        {"0xFFFFFFFF", 4, -1, 4294967295.0},
        {"0x100000001", 4, 1, 4294967297.0},
        {"12345678901234567890.5", 5, static_cast<int32_t>(12345678901234567890ull % 4294967296ull),
         12345678901234567890.5},
        {"0.000000000000000000000000000001", 5, 0, 1e-30},
        {"0e99999999999", 5, 0, 0},
        {"1e99999999999", 5, 1, HUGE_VAL},
        {"1e-99999999999", 5, 1, 0},
        {"7e", 0, 7, 7},
        {"7e-", 0, 7, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        GPScan scan(row.input);
        EXPECT_EQ(scan.NextToken(), row.kind);
        EXPECT_EQ(scan.intValue, row.intValue);
        EXPECT_DOUBLE_EQ(scan.realValue, row.realValue);
        EXPECT_EQ(scan.NextToken(), GPScan::EOF_SY);
    }

    // A lone point is punctuation with real value 0; what follows stays.
    GPScan dot(".e3");
    EXPECT_EQ(dot.NextToken(), GPScan::DOT_SY);
    EXPECT_EQ(dot.realValue, 0.0);
    EXPECT_EQ(dot.NextToken(), GPScan::IDENT_SY);
    EXPECT_STREQ(dot.identText, "e3");
}

// A real's value is that of value = value * 10 + digit over all its digits
// in a double, divided by the power of ten of its fraction: the value files
// have always been read with, so they still write back the same. Past 2^53
// that differs from the nearest double.
TEST(GPScan, RealsKeepTheValueOfTheirDigitChain)
{
    auto chain = [](const std::string& text) {
        double value = 0.0, scale = 1.0;
        bool fraction = false;
        for (char c : text) {
            if (c == '.') {
                fraction = true;
                continue;
            }
            value = value * 10.0 + (c - '0');
            if (fraction) scale *= 10.0;
        }
        return value / scale;
    };
    const char* const inputs[] = {
        "0.37", "123456.789", "99999999999999.9", "999999999999999.9", "9007199254740993",
        "9007199254740993.7", "18014398509481985.5", "123456789012345678901234567890.123",
        "0.1234567890123456789", "3.14159265358979323846264338327950288",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        for (Source source : {Source::Text, Source::Stream}) {
            Scan scan(source, input);
            scan->NextToken();
            EXPECT_EQ(scan->realValue, chain(input));
        }
    }
}

// Numbers and lines that straddle the end of a read block at every offset
// give the same tokens as a text in memory, and the listing of an error
// shows the lines whole.
TEST(GPScan, BlockEndsAtEveryOffset)
{
    for (int shift = 0; shift < 40; shift++) {
        SCOPED_TRACE(shift);
        std::string input = Repeat("ab\n", (GPScan::BLOCK_SIZE - 24 + shift) / 3);
        const int lines = (GPScan::BLOCK_SIZE - 24 + shift) / 3;
        const std::string previous = "  12345678901234567.25 0.000123 (7 -8)";
        const std::string current = "  1e5 name 42 ";
        input += previous + "\r\n" + current + "x";
        Scan text(Source::Text, input);
        const std::vector<Token> reference = ScanAll(*text);
        for (Source source : {Source::Stream, Source::Descriptor}) {
            SCOPED_TRACE(SourceName(source));
            Scan scan(source, input);
            for (int i = 0; i < lines + 10; i++) scan->NextToken();
            EXPECT_EQ(scan->intValue, 42);
            char numbers[2][16];
            std::snprintf(numbers[0], sizeof numbers[0], "%6d. ", lines + 1);
            std::snprintf(numbers[1], sizeof numbers[1], "%6d. ", lines + 2);
            testing::internal::CaptureStdout();
            scan->ReportError(1);
            EXPECT_EQ(testing::internal::GetCapturedStdout(),
                      numbers[0] + previous + "\n" + numbers[1] + current + "<<<<<\n");
            Scan again(source, input);
            EXPECT_TRUE(ScanAll(*again) == reference);
        }
    }
}

// Skipping part of the lookahead must leave the scanner as taking the same
// characters one by one does: lines counted the same for every kind of line
// end, the same listing lines, and the block after the lookahead read on.
TEST(GPScan, SkippingTheLookaheadTakesItsCharactersOneByOne)
{
    std::string input;
    // A CR ends its own line, even when an LF ends the next one.
    const char* const ends[] = {"\n", "\r", "\n", "\r\n", "\n\r", "\r\r\n"};
    // Lines longer than a listing line, and short ones that put line ends at
    // every offset of the words the skip counts them in.
    for (int i = 0; input.size() < 8 * GPScan::BLOCK_SIZE; i++) {
        const int length = i % 4 == 0 ? i * 37 % (GPScan::MAX_LINE + 40) : i % 11;
        input += std::string(size_t(length), char('a' + i % 26)) + ends[i % 6];
    }
    // Steps of 100 ask for a lookahead of 300, which moves the rest of the
    // block to its front and reads on behind it; steps of 1500 ask for more
    // than a block holds, which makes the block larger.
    for (int step : {1, 7, 100, 1500, INT_MAX}) {
        for (int shift = 0; shift < (step == 1 ? 1 : 8); shift++) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", shift " << shift);
            for (Source source : {Source::Text, Source::Stream, Source::Descriptor}) {
                SCOPED_TRACE(SourceName(source));
                Scan bulk(source, input), single(source, input);
                for (int i = 0; i < shift; i++) {
                    bulk->NextChar();
                    single->NextChar();
                }
                while (single->currentChar != -1) {
                    const unsigned char* bytes = nullptr;
                    const int32_t wanted = step == 100 ? 300 : step == 1500 ? 2500 : 0;
                    const int32_t length = wanted ? bulk->Lookahead(&bytes, wanted) : bulk->Lookahead(&bytes);
                    ASSERT_GT(length, 0);
                    ASSERT_EQ(bytes[0], bulk->currentChar);
                    const int32_t count = std::min(step, length);
                    bulk->SkipLookahead(count);
                    for (int32_t i = 0; i < count; i++) single->NextChar();
                    ASSERT_EQ(bulk->currentChar, single->currentChar);
                    ASSERT_EQ(bulk->lineNumber, single->lineNumber);
                    // Positions stay offsets of the input wherever the block begins.
                    ASSERT_EQ(bulk->NextToken(), single->NextToken());
                    ASSERT_EQ(bulk->tokenStart, single->tokenStart);
                    ASSERT_EQ(bulk->tokenEnd, single->tokenEnd);
                    ASSERT_EQ(bulk->tokenLine, single->tokenLine);
                    if (single->currentChar == -1) break;
                    // The listing lines, brought up to date by one more character.
                    bulk->NextChar();
                    single->NextChar();
                    ASSERT_STREQ(bulk->currentLine, single->currentLine);
                    ASSERT_STREQ(bulk->previousLine, single->previousLine);
                }
                const unsigned char* bytes = nullptr;
                EXPECT_EQ(bulk->Lookahead(&bytes), 0);
                EXPECT_EQ(bulk->currentChar, -1);
            }
        }
    }
}

// Windows of megabytes from a file are read in parts on several threads: the
// bytes are the file's wherever the window starts (after bytes the stream had
// buffered, after a skip that leaves bytes to move), the file's end comes
// whole, and the stream or descriptor is left right after the bytes read.
TEST(GPScan, LargeWindowsOfAFileHoldItsBytes)
{
    std::string input;
    for (int i = 0; input.size() < (size_t(6) << 20) + 1234; i++) input += std::to_string(int64_t(i) * 7919) + (i % 9 ? " " : "\n");
    input += "end";
    char path[] = "/tmp/kestrix-scan-XXXXXX";
    const int made = mkstemp(path);
    ASSERT_GE(made, 0);
    ASSERT_EQ(write(made, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(made);
    SetParallelWorkers(4);
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "stream" : "descriptor");
        FILE* file = stream ? std::fopen(path, "rb") : nullptr;
        const int fd = stream ? -1 : open(path, O_RDONLY);
        ASSERT_TRUE(file || fd >= 0);
        {
            auto scanner = stream ? std::make_unique<GPScan>(file) : std::make_unique<GPScan>(fd);
            // Characters taken one by one first: the stream has bytes of its own.
            for (int i = 0; i < 5; i++) scanner->NextChar();
            size_t at = 5;
            int step = 0;
            for (;;) {
                const unsigned char* bytes = nullptr;
                const int32_t length = scanner->Lookahead(&bytes, 3 << 20);
                ASSERT_GT(length, 0);
                ASSERT_GE(size_t(length), std::min(input.size() - at, size_t(3) << 20));
                ASSERT_LE(size_t(length), input.size() - at);
                ASSERT_EQ(std::memcmp(bytes, input.data() + at, size_t(length)), 0);
                EXPECT_EQ(scanner->InputBytesLeft(), int64_t(input.size() - at - 1));
                const off_t position = stream ? ftello(file) : lseek(fd, 0, SEEK_CUR);
                EXPECT_EQ(position, scanner->totalRead);
                if (at + size_t(length) == input.size()) break;
                // Skips that leave part of the window to be moved and read on behind.
                const int32_t count = step++ % 2 ? length - 12345 : length / 3;
                scanner->SkipLookahead(count);
                at += size_t(count);
            }
            EXPECT_EQ(scanner->totalRead, int64_t(input.size()));
        }
        if (file) std::fclose(file);
        if (fd >= 0) close(fd);
    }
    SetParallelWorkers(0);
    unlink(path);
}

TEST(GPScan, LongTokensAreCutNotOverflowed)
{
    const std::string word = Repeat("abcdefghij", 4);                     // 40 letters
    const std::string digits = "1." + Repeat("0123456789", 30);         // 302 characters
    const std::string longString = Repeat("s", 300);
    const std::string input = word + " " + digits + " \"" + longString + "\" L\"" + longString + "\" next";
    for (Source source : {Source::Text, Source::Stream}) {
        SCOPED_TRACE(SourceName(source));
        Scan scan(source, input);
        scan->NextToken();
        EXPECT_EQ(std::string(scan->identText), word.substr(0, 32));
        EXPECT_EQ(scan->NextToken(), GPScan::RCONST_SY);
        EXPECT_EQ(std::string(scan->numberText), digits.substr(0, 200));
        EXPECT_NEAR(scan->realValue, 1.0123456789, 1e-9);
        EXPECT_EQ(scan->NextToken(), GPScan::SCONST_SY);
        EXPECT_EQ(scan->stringLength, 255);
        EXPECT_EQ(std::string(scan->stringText), longString.substr(0, 255));
        EXPECT_EQ(scan->NextToken(), GPScan::WSTRING_SY);
        EXPECT_EQ(scan->wideLength, 255);
        EXPECT_EQ(scan->wideText[255], 0);
        EXPECT_EQ(scan->NextToken(), GPScan::IDENT_SY);
        EXPECT_STREQ(scan->identText, "next");
    }
}

// With a length limit set, a token that passes it is not read to its end: the
// scanner stops soon after the limit with an error token that says what it
// was. Shorter tokens and scanners without a limit are not touched.
TEST(GPScan, TokensPastTheLengthLimitStopThere)
{
    constexpr int64_t kLimit = 10000;
    const std::string longer = Repeat("7", 30000);
    struct Row {
        const char* name;
        std::string input;
        int32_t kind;  // of the first token; ERROR_SY: too long
        int32_t tooLongKind;
    } rows[] = {
        {"string", "\"" + Repeat("s", 30000) + "\" next", GPScan::ERROR_SY, GPScan::SCONST_SY},
        {"escaped string", "\"" + Repeat("\\101", 10000) + "\" next", GPScan::ERROR_SY, GPScan::SCONST_SY},
        {"wide string", "L\"" + Repeat("w", 30000) + "\" next", GPScan::ERROR_SY, GPScan::SCONST_SY},
        {"name", Repeat("n", 30000) + " next", GPScan::ERROR_SY, GPScan::IDENT_SY},
        {"integer", longer + " next", GPScan::ERROR_SY, GPScan::ICONST_SY},
        {"fraction", "1." + longer + " next", GPScan::ERROR_SY, GPScan::ICONST_SY},
        {"exponent", "1e" + longer + " next", GPScan::ERROR_SY, GPScan::ICONST_SY},
        {"hexadecimal", "0x" + Repeat("f", 30000) + " next", GPScan::ERROR_SY, GPScan::ICONST_SY},
        {"string under the limit", "\"" + Repeat("s", 9000) + "\" next", GPScan::SCONST_SY, 0},
        {"number under the limit", Repeat("7", 9000) + " next", GPScan::ICONST_SY, 0},
    };
    for (Source source : {Source::Text, Source::Stream}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(SourceName(source)) + " " + row.name);
            Scan scan(source, row.input);
            scan->maxTokenLength = kLimit;
            EXPECT_EQ(scan->NextToken(), row.kind);
            EXPECT_EQ(scan->tokenTooLong, row.kind == GPScan::ERROR_SY);
            if (row.kind == GPScan::ERROR_SY) {
                EXPECT_EQ(scan->tooLongKind, row.tooLongKind);
                // Stopped near the limit, not at the end of the token.
                EXPECT_GT(scan->tokenEnd - scan->tokenStart, kLimit);
                EXPECT_LT(scan->tokenEnd - scan->tokenStart, kLimit + 5 * 4096);
                continue;
            }
            EXPECT_EQ(scan->NextToken(), GPScan::IDENT_SY);
            EXPECT_FALSE(scan->tokenTooLong);
        }
    }
    Scan unlimited(Source::Text, "\"" + Repeat("s", 30000) + "\"");
    EXPECT_EQ(unlimited->NextToken(), GPScan::SCONST_SY);
    EXPECT_FALSE(unlimited->tokenTooLong);
}

// A block comment that reaches the end of the input ends it quietly, as
// before, but the owner can tell: its file may have been cut short.
TEST(GPScan, UnclosedCommentIsMarked)
{
    const std::pair<const char*, bool> rows[] = {
        {"a /* b */", false}, {"a /* b", true}, {"a /* b *", true}, {"/*/", true}, {"a // b", false},
    };
    for (Source source : {Source::Text, Source::Stream}) {
        for (const auto& [input, unclosed] : rows) {
            SCOPED_TRACE(std::string(SourceName(source)) + " " + input);
            Scan scan(source, input);
            while (scan->NextToken() != GPScan::EOF_SY) {
            }
            EXPECT_EQ(scan->commentUnclosed, unclosed);
        }
    }
}

TEST(GPScan, StringEscapes)
{
    struct Row {
        const char* input;
        std::string value;
        const char* next; // identifier expected after the string
    };
    const Row rows[] = {
        {"\"\\101\\n\\t\" z", "A\n\t", "z"},
        {"\"\\1234\" z", "S4", "z"},                 // three octal digits at most
        {"\"\\777\" z", "\xff", "z"},                 // kept to a byte
        {"\"a\\\"b\\\\c\\q\" z", "a\"b\\cq", "z"},
        {"\"\\0x\" z", std::string("\0x", 2), "z"},
        {"\"ab\\\ncd\" z", "abcd", "z"},             // escaped line end continues the string
        {"\"ab\\\r\ncd\" z", "ab", "cd"},            // only one line-end character is skipped
        {"\"open\nz", "open", "z"},                  // a line end closes the string
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        GPScan scan(row.input);
        EXPECT_EQ(scan.NextToken(), GPScan::SCONST_SY);
        EXPECT_EQ(std::string(scan.stringText, scan.stringLength), row.value);
        EXPECT_EQ(scan.NextToken(), GPScan::IDENT_SY);
        EXPECT_STREQ(scan.identText, row.next);
    }

    GPScan wide("L\"\\n\\t\\101\\177777\\1777777\" l\"x\" L \"y\" Lx\"z\"");
    EXPECT_EQ(wide.NextToken(), GPScan::WSTRING_SY);
    EXPECT_EQ(std::u16string(wide.wideText, wide.wideLength), (std::u16string{u'n', u't', u'A', 0xffff, 0xffff, u'7'}));
    EXPECT_EQ(wide.NextToken(), GPScan::WSTRING_SY);
    EXPECT_EQ(std::u16string(wide.wideText, wide.wideLength), u"x");
    // Only a lone L or l directly before the quote makes a wide string.
    EXPECT_EQ(wide.NextToken(), GPScan::IDENT_SY);
    EXPECT_EQ(wide.NextToken(), GPScan::SCONST_SY);
    EXPECT_EQ(wide.NextToken(), GPScan::IDENT_SY);
    EXPECT_STREQ(wide.identText, "Lx");
    EXPECT_EQ(wide.NextToken(), GPScan::SCONST_SY);

    // The last string stays readable after later punctuation.
    GPScan kept("\"keep\" { }");
    kept.NextToken();
    kept.NextToken();
    kept.NextToken();
    EXPECT_STREQ(kept.stringText, "keep");
}

TEST(GPScan, CharacterConstants)
{
    struct Row {
        const char* input;
        int32_t kind;
        int32_t value;
    };
    const Row rows[] = {
        {"'a' b", 4, 97},
        {"'\\n' b", 4, 110},
        {"'\\'' b", 4, 39},
        {"'ax b", 4, 97}, // whatever stands in the closing place is consumed
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        GPScan scan(row.input);
        EXPECT_EQ(scan.NextToken(), row.kind);
        EXPECT_EQ(scan.intValue, row.value);
        EXPECT_EQ(scan.NextToken(), GPScan::IDENT_SY);
        EXPECT_STREQ(scan.identText, "b");
    }
    GPScan control("'\x01'");
    EXPECT_EQ(control.NextToken(), GPScan::ERROR_SY);
    GPScan cut("'\\");
    EXPECT_EQ(cut.NextToken(), GPScan::ERROR_SY);
    EXPECT_EQ(cut.NextToken(), GPScan::EOF_SY);
}

TEST(GPScan, LineEndsEachCrAndLf)
{
    for (Source source : {Source::Text, Source::Stream}) {
        SCOPED_TRACE(SourceName(source));
        // A backslash swallows one line end of any form, pairs included.
        Scan scan(source, "a\r\nb\rc\n\\\r\nd\\\n\re\\\rf");
        scan->newlinesAreBlanks = 0;
        std::vector<int32_t> kinds;
        for (const Token& t : ScanAll(*scan)) kinds.push_back(t.kind);
        EXPECT_EQ(kinds, (std::vector<int32_t>{3, 2, 2, 3, 2, 3, 2, 3, 3, 3, 1}));
    }
}

TEST(GPScan, WindowsLineEndsCountOneLineEach)
{
    for (Source source : {Source::Text, Source::Stream}) {
        SCOPED_TRACE(SourceName(source));
        Scan scan(source, "a\r\nb\r\n\r\nc\rd\ne");
        std::vector<int32_t> lines;
        for (int i = 0; i < 5; i++) {
            scan->NextToken();
            lines.push_back(scan->tokenLine);
        }
        EXPECT_EQ(lines, (std::vector<int32_t>{1, 2, 4, 5, 6}));
    }
}

TEST(GPScan, KeywordsAndKindValues)
{
    static const GPScanKeyword table[] = {{"if", 50, 0}, {"else", 51, 0}, {"if", 99, 0}, {nullptr, 0, 0}};
    static const GPScanKindValue pairs[] = {{GPScan::PLUS_SY, 7}, {46, 9}, {47, 5}, {-1, 0}, {3, 8}};
    GPScan scan("if elsewhere else ifx");
    scan.kindValues[3] = 123;
    scan.SetKeywords(table, pairs);
    EXPECT_EQ(scan.kindValues[GPScan::PLUS_SY], 7);
    EXPECT_EQ(scan.kindValues[46], 9);
    EXPECT_EQ(scan.kindValues[3], 0); // cleared, and the list ended before {3, 8}

    EXPECT_EQ(scan.NextToken(), 50);
    EXPECT_STREQ(scan.TokenText(), "if");
    EXPECT_EQ(scan.NextToken(), GPScan::IDENT_SY);
    EXPECT_EQ(scan.NextToken(), 51);
    EXPECT_EQ(scan.NextToken(), GPScan::IDENT_SY);

    scan.SetKeywords(nullptr, nullptr);
    EXPECT_EQ(scan.kindValues[GPScan::PLUS_SY], 0);
}

TEST(GPScan, PushBackGivesTheSameToken)
{
    GPScan scan("\"one\" L\"wide\" 2.5 word");
    scan.NextToken();
    scan.PushBack();
    EXPECT_EQ(scan.NextToken(), GPScan::SCONST_SY);
    EXPECT_STREQ(scan.stringText, "one");

    scan.NextToken();
    scan.PushBack();
    EXPECT_EQ(scan.NextToken(), GPScan::WSTRING_SY);
    EXPECT_EQ(std::u16string(scan.wideText, scan.wideLength), u"wide");
    EXPECT_STREQ(scan.stringText, "one");

    scan.NextToken();
    scan.PushBack();
    EXPECT_EQ(scan.NextToken(), GPScan::RCONST_SY);
    EXPECT_EQ(scan.realValue, 2.5);
    EXPECT_EQ(scan.intValue, 2);

    // Only one token is pushed back.
    scan.PushBack();
    scan.PushBack();
    EXPECT_EQ(scan.NextToken(), GPScan::RCONST_SY);
    EXPECT_EQ(scan.NextToken(), GPScan::IDENT_SY);
    EXPECT_STREQ(scan.identText, "word");
}

TEST(GPScan, ReadRestOfLine)
{
    const std::string longName = Repeat("n", 300);
    const std::string input = "mtllib my file.mtl\nusemtl   two \no\nsolid " + longName + "\r\nv\nend x";
    for (Source source : {Source::Text, Source::Stream}) {
        SCOPED_TRACE(SourceName(source));
        Scan scan(source, input);
        scan->newlinesAreBlanks = 0;
        auto rest = [&]() {
            EXPECT_EQ(scan->NextToken(), GPScan::IDENT_SY);
            int32_t length = scan->ReadRestOfLine();
            EXPECT_EQ(scan->kind, GPScan::SCONST_SY);
            EXPECT_EQ(length, scan->stringLength);
            std::string text = scan->stringText;
            // The line end is left for the next token.
            EXPECT_EQ(scan->NextToken(), GPScan::EOL_SY);
            return text;
        };
        EXPECT_EQ(rest(), "my file.mtl");
        EXPECT_EQ(rest(), "  two "); // only one blank is skipped; nothing is trimmed
        EXPECT_EQ(rest(), "");        // a keyword alone on its line keeps the next line
        EXPECT_EQ(rest(), longName.substr(0, 255));
        EXPECT_EQ(scan->NextToken(), GPScan::EOL_SY);
        EXPECT_EQ(scan->NextToken(), GPScan::IDENT_SY);
        EXPECT_STREQ(scan->identText, "v");
        EXPECT_EQ(scan->NextToken(), GPScan::EOL_SY);

        // A pushed-back token is dropped.
        scan->NextToken();
        scan->PushBack();
        EXPECT_EQ(scan->ReadRestOfLine(), 1);
        EXPECT_STREQ(scan->stringText, "x");
        EXPECT_EQ(scan->NextToken(), GPScan::EOF_SY);
    }
}

namespace {

struct ErrorCall {
    int count = 0;
    int32_t userData = 0, code = 0, line = 0;
    bool previousNull = false;
    std::string previous, current;
};

ErrorCall* gErrorCall = nullptr;

int32_t RecordError(GPScan*, int32_t userData, int32_t code, int32_t line, const char* previous,
                    const char* current)
{
    gErrorCall->count++;
    gErrorCall->userData = userData;
    gErrorCall->code = code;
    gErrorCall->line = line;
    gErrorCall->previousNull = previous == nullptr;
    gErrorCall->previous = previous ? previous : "";
    gErrorCall->current = current;
    return 42;
}

} // namespace

TEST(GPScan, ErrorListing)
{
    ErrorCall call;
    gErrorCall = &call;

    // "0x" without hex digits: error 7, value 0, and the scanner goes on.
    {
        Scan scan(Source::Stream, "0xz rest");
        scan->errorCallback = RecordError;
        scan->errorUserData = 77;
        testing::internal::CaptureStdout();
        EXPECT_EQ(scan->NextToken(), GPScan::ICONST_SY);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "     1. 0xz<<<<<\n");
        EXPECT_EQ(scan->intValue, 0);
        EXPECT_EQ(call.count, 1);
        EXPECT_EQ(call.userData, 77);
        EXPECT_EQ(call.code, 7);
        EXPECT_EQ(call.line, 1);
        EXPECT_TRUE(call.previousNull);
        EXPECT_EQ(call.current, "0xz");
        EXPECT_EQ(scan->NextToken(), GPScan::IDENT_SY);
        EXPECT_STREQ(scan->identText, "z");
    }

    // Later lines list the previous line too; the arrows follow the point reached.
    {
        const std::string longLine = Repeat("w ", 150); // 300 characters, listed as 255
        Scan scan(Source::Stream, "first line\n" + longLine + "0x+ x");
        scan->errorCallback = RecordError;
        for (int i = 0; i < 152; i++) scan->NextToken();
        EXPECT_EQ(scan->kind, GPScan::IDENT_SY);
        testing::internal::CaptureStdout();
        EXPECT_EQ(scan->ReportError(3), 42);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "     1. first line\n     2. " + longLine.substr(0, 255) + "<<<<<\n");
        EXPECT_EQ(call.code, 3);
        EXPECT_EQ(call.line, 2);
        EXPECT_FALSE(call.previousNull);
        EXPECT_EQ(call.previous, "first line");
        // The line is scanned whole even past what the listing keeps.
        testing::internal::CaptureStdout();
        EXPECT_EQ(scan->NextToken(), GPScan::ICONST_SY);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "     1. first line\n     2. " + longLine.substr(0, 255) + "<<<<<\n");
        EXPECT_EQ(call.code, 7);
    }

    // Without a callback the result is 0.
    {
        GPScan scan("x");
        testing::internal::CaptureStdout();
        EXPECT_EQ(scan.ReportError(1), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "     1. <<<<<\n");
    }
    gErrorCall = nullptr;
}

TEST(GPScan, NoInputIsEndOfInput)
{
    GPScan unbound;
    EXPECT_EQ(unbound.NextChar(), -1);
    EXPECT_EQ(unbound.NextToken(), GPScan::EOF_SY);
    GPScan nullStream(static_cast<FILE*>(nullptr));
    EXPECT_EQ(nullStream.NextToken(), GPScan::EOF_SY);
    GPScan badDescriptor(-1);
    EXPECT_EQ(badDescriptor.NextToken(), GPScan::EOF_SY);
    GPScan nullText(static_cast<const char*>(nullptr));
    EXPECT_EQ(nullText.NextToken(), GPScan::EOF_SY);
}
