/*
 * Checks the exact text the project writer produces, from nested chunks and line wrapping to
 * quoting and script text. The write functions share the ProjectWriter state, which a TestWrite
 * points at a memory stream and resets when destroyed; Text() flushes the stream and returns what
 * has been written so far. Short outputs are compared with literal text. For long lists the
 * expected text comes from the writer itself: the same items go once through the single-token
 * functions and once through the bulk functions, and both results must match byte for byte.
 */
#include "ProjectFileTestSupport.h"
#include "projectfile/ProjectKeywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Splits at CR LF without keeping it. A tail after the last CR LF is not returned but fails the
// check, which lets the test run on.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the text must end with CR LF";
    return lines;
}

} // namespace

TEST(ProjectWriter, ChunksNestWithTwoBlanksPerLevelAndCrLf)
{
    TestWrite w;
    OpenChunk(KW_OBJECT);
    WriteStringChunk(KW_NAME, "box");
    WriteIntChunk(KW_LAYER, 3);
    // The orientation is left out of the expected text, as it is the default. Whole numbers print
    // bare and others with five decimals: 1, but 0.50000.
    WritePlacement(KW_BASE, Quaternion{}, Point3{1.0f, 0.5f, -2.0f});
    // 0.0000005 would round to zero at five decimals, so it counts as a zero origin. With the
    // orientation the identity as well, no pivot chunk is written at all.
    WritePlacement(KW_PIVOT, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Point3{0.0000005f, 0.0f, 0.0f});
    WritePlacement(KW_PIVOT, Quaternion{0.0f, 1.0f, 0.0f, 0.0f}, Point3{});
    OpenChunk(KW_MESH);
    // The lowest byte comes first: 0x99, 0x66, 0x33 print as 153 102 51.
    WriteRgbChunk(0x00336699);
    WriteSizeChunk(640, 480);
    // CloseChunk puts the brace on the current line, giving "locked { }"; CloseChunkOnNewLine
    // gives it a line of its own.
    OpenChunk(KW_LOCKED);
    CloseChunk();
    CloseChunkOnNewLine();
    WriteFloatPairChunk(KW_FRAMES, 0.25f, 100.0f);
    CloseChunkOnNewLine();
    // Closing a chunk does not end its line, so the last CR LF has to be asked for.
    EndLine();
    EXPECT_EQ(w.Text(),
              "object {\r\n"
              "  name { \"box\" }\r\n"
              "  layer { 3 }\r\n"
              "  base {\r\n"
              "    origin { (1 0.50000 -2) }\r\n"
              "  }\r\n"
              "  pivot {\r\n"
              "    orientation { (0 1 0 0) }\r\n"
              "  }\r\n"
              "  mesh {\r\n"
              "    rgb { 153 102 51 }\r\n"
              "    size { 640 480 }\r\n"
              "    locked { }\r\n"
              "  }\r\n"
              "  frames { 0.25000 100 }\r\n"
              "}\r\n");
}

// Values wrap before column 80 onto lines indented to the open chunk; a
// token may end exactly at column 80; a token longer than a line stands whole
// on a line of its own.
TEST(ProjectWriter, LongLinesWrapBeforeColumn80)
{
    TestWrite w;
    OpenChunk(KW_OBJECT);
    OpenChunk(KW_POINTS);
    std::string values;
    for (int i = 0; i < 60; i++) {
        WriteSeparator();
        WritePoint3(static_cast<float>(i), 0.5f, -1.0f);
        values += "(" + std::to_string(i) + " 0.50000 -1)";
    }
    CloseChunkOnNewLine();
    CloseChunkOnNewLine();
    EndLine();
    std::vector<std::string> lines = Lines(w.Text());
    // Must stop the test on failure, because the checks below index into the lines.
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[0], "object {");
    EXPECT_EQ(lines[1].substr(0, 11), "  points { ");
    std::string joined;
    // Covers the lines holding points and leaves out the two closing braces at the end.
    for (size_t i = 1; i + 2 < lines.size(); i++) {
        EXPECT_LE(lines[i].size(), 80u) << lines[i];
        if (i > 1) {
            EXPECT_EQ(lines[i].substr(0, 4), "    ") << lines[i];
            EXPECT_NE(lines[i][4], ' ') << lines[i];
        }
        // Drops the 10 characters of "  points {" from the first line, then joins the words
        // without blanks, as a wrap puts a line break where a blank would be.
        std::istringstream words(i == 1 ? lines[i].substr(10) : lines[i]);
        for (std::string word; words >> word;) joined += word;
        // Only a token that would not fit made the line end.
        if (i + 3 < lines.size()) {
            // 14 is the length of the shortest point, such as "(5 0.50000 -1)". The first line
            // holds four points and is 10 + 4 * 15 = 70 long, and 70 + 1 + 14 = 85 passes 80. The
            // last line of points may be short and is not checked.
            EXPECT_GT(lines[i].size() + 1 + 14, 80u) << lines[i];
        }
    }
    std::string expected;
    for (char c : values)
        if (c != ' ') expected += c;
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(lines[lines.size() - 2], "  }");
    EXPECT_EQ(lines.back(), "}");

    // This takes over the shared writer while w still exists, so nothing may be written for w from
    // here on; its text was taken above.
    TestWrite exact;
    OpenChunk(KW_STRING);
    WriteSeparator();
    WriteToken(std::string(80 - 9, 'x'));  // "string { " is 9 characters
    WriteSeparator();
    // The long token fills its line, so the closing brace wraps as well, and lands at the
    // indentation of the chunk that is still open.
    WriteToken(std::string(100, 'y'));
    CloseChunk();
    EndLine();
    EXPECT_EQ(exact.Text(), "string { " + std::string(71, 'x') + "\r\n  " + std::string(100, 'y') + "\r\n  }\r\n");
}

TEST(ProjectWriter, Quoting)
{
    // Control characters and bytes from 0x7F up become three octal digits: a tab is \011 and 0xE9
    // is \351. The explicit length keeps the nul inside its string.
    struct Case {
        std::string text;
        std::string quoted;
    } narrow[] = {
        {"plain text", "\"plain text\""},
        {"a\tb\"c\xE9", "\"a\\011b\\\"c\\351\""},
        {"back\\slash", "\"back\\\\slash\""},
        {std::string("nul\0x", 5), "\"nul\\000x\""},
        {"\r\n~\x7F", "\"\\015\\012~\\177\""},
        {"", "\"\""},
    };
    for (const Case& c : narrow) EXPECT_EQ(QuoteString(c.text), c.quoted) << c.quoted;

    // A code unit takes three octal digits, or six when it needs more or a digit follows. U+00C8
    // is \310 before "a" but \000310 before "7", since the 7 could otherwise be read as part of
    // the escape.
    struct WideCase {
        std::u16string text;
        std::string quoted;
    } wide[] = {
        {u"\u00C87", "L\"\\0003107\""},
        {u"\u00C8a", "L\"\\310a\""},
        {u"\u00C8", "L\"\\310\""},
        {u"\u4E2D", "L\"\\047055\""},
        {u"\uFFFF", "L\"\\177777\""},
        {u"q\"\\n", "L\"q\\\"\\\\n\""},
        {u"\t9", "L\"\\0000119\""},
    };
    for (const WideCase& c : wide) EXPECT_EQ(QuoteWideString(c.text), c.quoted) << c.quoted;

    TestWrite w;
    // A null C string is written like an empty one, as a pair of quotes.
    WriteQuotedString(static_cast<const char*>(nullptr));
    WriteSeparator();
    WriteQuotedWideString(u"");
    EndLine();
    EXPECT_EQ(w.Text(), "\"\" L\"\"\r\n");
}

TEST(ProjectWriter, ScriptTextOneStringPerLine)
{
    // CR LF, LF CR, a lone CR and a lone LF each count as one break. A break at the very end adds
    // no empty string, yet an empty text still gives one.
    struct Case {
        const char* text;
        const char* lines;  // the quoted strings, one per line
    } cases[] = {
        {"", "\"\""},
        {"a", "\"a\""},
        {"a\r\nb\r\n", "\"a\"|\"b\""},
        {"a\n\rb\rc\nd", "\"a\"|\"b\"|\"c\"|\"d\""},
        {"a\r\n\r\nb", "\"a\"|\"\"|\"b\""},
        {"a\n\nb\n", "\"a\"|\"\"|\"b\""},
    };
    for (const Case& c : cases) {
        TestWrite w;
        OpenChunk(KW_CONTROLLER);
        WriteScriptText(c.text);
        CloseChunkOnNewLine();
        EndLine();
        std::string expected = "controller {\r\n  script {\r\n";
        std::string lines = c.lines;
        // Turns the bar-separated strings into indented lines. The last gets no line end here,
        // because the text added after the loop starts with the blank that follows it.
        for (size_t start = 0;;) {
            size_t bar = lines.find('|', start);
            expected += "    " + lines.substr(start, bar - start);
            if (bar == std::string::npos) break;
            expected += "\r\n";
            start = bar + 1;
        }
        expected += " \r\n  }\r\n}\r\n";
        EXPECT_EQ(w.Text(), expected) << c.lines;
    }
}

// Long lists are laid out on several threads in batches; the text must be
// what writing each token in turn gives, across part and batch boundaries,
// at any indentation and with tokens too long for a line.
TEST(ProjectWriter, LongListsLayOutAsTokenByToken)
{
    // Token i: a deterministic scramble of lengths 1 to 90, past the line width.
    auto token = [](int64_t i) {
        // The token depends on i alone, so it is the same whenever and on whichever thread it is
        // asked for. About one in eight, those with the top three bits zero, may reach 90
        // characters; the rest stay within 24.
        const uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull;
        const int length = (h >> 61) == 0 ? int(1 + (h >> 20) % 90) : int(1 + (h >> 20) % 24);
        return std::string(size_t(length), char('a' + (h >> 40) % 26));
    };
    const int64_t count = 300000; // more than one batch
    // At level 41 the indentation is 82 blanks, already past column 80 before any token.
    for (int level : {1, 3, 41}) {
        std::string expected, laidOut;
        for (int pass = 0; pass < 2; pass++) {
            TestWrite w;
            for (int k = 0; k < level; k++) OpenChunk(KW_POINTS);
            if (pass == 0) {
                for (int64_t i = 0; i < count; i++) {
                    WriteSeparator();
                    WriteToken(token(i));
                }
            } else {
                // The callback writes the token's characters and returns the position after the
                // last one; the separators are added by WriteSeparatedTokens.
                WriteSeparatedTokens(count, [&](int64_t i, char* text) {
                    const std::string t = token(i);
                    return std::copy(t.begin(), t.end(), text);
                });
            }
            EndLine();
            (pass == 0 ? expected : laidOut) = w.Text();
        }
        ASSERT_EQ(laidOut.size(), expected.size()) << "level " << level;
        // Compared as a bool, so a mismatch does not print two huge texts.
        EXPECT_TRUE(laidOut == expected) << "level " << level;
    }
}

TEST(ProjectWriter, LinesLayOutAsTokenByToken)
{
    // Item i: a line of i % 7 tokens of varied lengths, some wrapping.
    auto item = [](int64_t i, auto&& endLine, auto&& indent, auto&& separator, auto&& put) {
        // The caller passes in the four layout actions, so both passes run the same sequence. Item
        // 7 is just its number, while item 13 has six tokens, 98 characters in all, and must wrap.
        endLine();
        indent();
        put(std::to_string(i));
        for (int64_t k = 0; k < i % 7; k++) {
            separator();
            put(std::string(size_t(1 + (i * 31 + k * 17) % 29), 'x'));
        }
    };
    const int64_t count = 270000;
    std::string expected, laidOut;
    {
        TestWrite w;
        OpenChunk(KW_FACES);
        for (int64_t i = 0; i < count; i++)
            item(i, EndLine, WriteIndent, WriteSeparator, [](const std::string& t) { WriteToken(t); });
        EndLine();
        expected = w.Text();
    }
    {
        TestWrite w;
        OpenChunk(KW_FACES);
        // Each item goes through the layout it is handed, not through the functions that act on
        // the shared writer.
        WriteLines(count, [&](int64_t i, TextLayout& layout) {
            item(
                i, [&] { layout.EndLine(); }, [&] { layout.Indent(); }, [&] { layout.Separator(); },
                [&](const std::string& t) { layout.Token(t); });
        });
        EndLine();
        laidOut = w.Text();
    }
    ASSERT_EQ(laidOut.size(), expected.size());
    EXPECT_TRUE(laidOut == expected);
}
