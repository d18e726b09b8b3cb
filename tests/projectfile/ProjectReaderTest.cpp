/*
 * Feeds short project-file texts to the reader functions and checks the value they give, the
 * number of errors reported and the token they stop on. Each TestRead begins a read on the shared
 * ProjectReader state and ends it when destroyed, so the functions under test take no reader
 * argument and one read must end before the next begins. The tests go from keyword lookup through
 * chunk skipping to typed values and placements, and the last one checks the traced error text. A
 * function that reads a chunk or value starts at the current token and, on success, leaves the
 * token after it current.
 */
#include "ProjectFileTestSupport.h"
#include "foundation/Trace.h"
#include "projectfile/ProjectKeywords.h"

#include <gtest/gtest.h>

#include <functional>

TEST(ProjectReader, KeywordLookupGivesIdsOrTokenKinds)
{
    // The first token is current as soon as the read has begun, so the loop looks up before it
    // advances.
    TestRead r("ambiant ambient Ambient version { } 12");
    // Two spellings share id 164, while "Ambient" is no keyword because case counts. Braces,
    // numbers and the end of the file answer with their scanner token kind.
    int32_t expected[] = {164, 164, KW_NOT_A_KEYWORD, KW_VERSION, GPScan::LBRACE_SY, GPScan::RBRACE_SY,
                          GPScan::ICONST_SY, GPScan::EOF_SY};
    for (int32_t id : expected) {
        // The lookup stores its answer in ProjectReader.keyword as well and leaves the token in
        // place, hence the separate AdvanceToken.
        EXPECT_EQ(LookupKeyword(), id);
        EXPECT_EQ(ProjectReader.keyword, id);
        AdvanceToken();
    }
    EXPECT_EQ(r.Errors(), 0);
}

// Unknown chunks of any depth are passed over whole; braces inside strings
// and comments do not count.
TEST(ProjectReader, ChunkBodiesSkipUnknownChunks)
{
    const char* text =
        "{ mystery { a { \"}}{\" /* } { */ 1 2.5 { L\"}\" } } }\r\n"
        "  Size { 9 9 } size { 3 4 }\r\n"
        "  name { \"kept\" } }\r\n"
        "after";
    TestRead r(text);
    int32_t w = 0, h = 0;
    std::string name;
    // On a keyword it knows, the handler steps past the keyword, reads the value and answers true.
    // Otherwise it answers false with the keyword still current, and ReadChunkBody skips that
    // chunk.
    bool read = ReadChunkBody([&](int32_t keyword) {
        if (keyword == KW_SIZE) {
            AdvanceToken();
            return ReadIntPairValue(&w, &h);
        }
        if (keyword == KW_NAME) {
            AdvanceToken();
            return ReadStringValue(&name);
        }
        return false;
    });
    EXPECT_TRUE(read);
    EXPECT_EQ(r.Errors(), 0);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(name, "kept");
    // The closing brace of the body is consumed too, so a caller can go straight on with what
    // follows.
    EXPECT_EQ(r.Kind(), GPScan::IDENT_SY);
    EXPECT_STREQ(r.Scanner().identText, "after");
}

TEST(ProjectReader, MalformedChunksFailTheRead)
{
    struct Case {
        const char* text;
        bool skipOnly;  // SkipChunk from the keyword; else a chunk body with no keywords handled
    } cases[] = {
        {"mystery 5 { }", true},          // no "{" after a keyword to skip
        {"mystery { { }", true},          // unbalanced: runs to the end of the file
        {"{ mystery { }", false},         // the chunk never closes
        {"{ 5 }", false},                // a stray value inside a chunk
        {"{ mystery }", false},           // a keyword without its chunk
        {"size { 1 }", false},            // no "{" where the body begins
        {"{ // }", false},                // two slashes are a token, not a comment
    };
    for (const Case& c : cases) {
        TestRead r(c.text);
        // SkipChunk starts on the keyword, ReadChunkBody on the opening brace. A handler that
        // answers false to everything makes each inner chunk an unknown one.
        bool read = c.skipOnly ? SkipChunk() : ReadChunkBody([](int32_t) { return false; });
        EXPECT_FALSE(read) << c.text;
        // A fault is counted once, not again by a caller that passes the failure on.
        EXPECT_EQ(r.Errors(), 1) << c.text;
    }

    // Deep nesting is skipped without recursion.
    std::string deep = "mystery " + std::string(200000, '{') + std::string(200000, '}') + " end";
    // The reads of the loop have ended by now, so this one has the shared reader state to itself.
    TestRead r(deep);
    EXPECT_TRUE(SkipChunk());
    EXPECT_STREQ(r.Scanner().identText, "end");
}

TEST(ProjectReader, ValueForms)
{
    using Reader = std::function<bool(std::string*)>;
    // Builds a reader of n integers, 1 to 3, that prints them with blanks between, so that one
    // table can hold every value type as text.
    auto ints = [](int n) {
        return Reader([n](std::string* out) {
            int32_t v[3] = {};
            bool ok = n == 1 ? ReadIntValue(&v[0]) : n == 2 ? ReadIntPairValue(&v[0], &v[1])
                                                            : ReadIntTripleValue(&v[0], &v[1], &v[2]);
            for (int i = 0; i < n; i++) *out += (i ? " " : "") + std::to_string(v[i]);
            return ok;
        });
    };
    auto floats = [](int n) {
        return Reader([n](std::string* out) {
            float v[3] = {};
            bool ok = n == 1 ? ReadFloatValue(&v[0]) : n == 2 ? ReadFloatPairValue(&v[0], &v[1])
                                                              : ReadFloatTripleValue(&v[0], &v[1], &v[2]);
            char text[64];
            for (int i = 0; i < n; i++) {
                std::snprintf(text, sizeof text, "%s%g", i ? " " : "", v[i]);
                *out += text;
            }
            return ok;
        });
    };
    Reader point = [](std::string* out) {
        // The nines would show up if the reader left a coordinate unset: "{ (1 2) }" must give "1
        // 2 0", so the missing z is written as zero.
        Point3 p{9, 9, 9};
        bool ok = ReadPointValue(&p);
        char text[64];
        std::snprintf(text, sizeof text, "%g %g %g", p.x, p.y, p.z);
        *out = text;
        return ok;
    };
    Reader quaternion = [](std::string* out) {
        Quaternion q{9, 9, 9, 9};
        bool ok = ReadQuaternionValue(&q);
        char text[64];
        std::snprintf(text, sizeof text, "%g %g %g %g", q.x, q.y, q.z, q.w);
        *out = text;
        return ok;
    };
    Reader intPair = [](std::string* out) {
        // This form requires parentheses: "(3 -4)" reads and "3 4" fails, the reverse of what
        // ReadIntPairValue is given above.
        int32_t a = 0, b = 0;
        bool ok = ReadIntPair(&a, &b);
        *out = std::to_string(a) + " " + std::to_string(b);
        return ok;
    };
    Reader keyword = [](std::string* out) {
        int32_t id = 0;
        bool ok = ReadKeywordValue(&id);
        *out = std::to_string(id);
        return ok;
    };
    Reader wide = [](std::string* out) {
        std::u16string text;
        bool ok = ReadWideStringValue(&text);
        // Prints code units in decimal, so octal escapes can be checked: \351 gives 233 and \47055
        // gives 20013. A backslash before a letter yields the letter itself, so \n is 110, not a
        // line feed.
        for (char16_t c : text) *out += std::to_string(static_cast<int>(c)) + ",";
        return ok;
    };
    Reader lines = [](std::string* out) { return ReadTextLines(out); };
    // An empty chunk carries no value; its presence alone is the answer.
    Reader flag = [](std::string* out) {
        bool ok = ReadEmptyChunk();
        *out = ok ? "set" : "";
        return ok;
    };

    // One sign may stand apart from its number, but two fail. An integer refuses 7.5, while a
    // float accepts whole numbers and holds 1e39, which is out of range, at the largest float.
    struct Case {
        const char* text;
        Reader read;
        bool ok;
        std::string value;  // when ok
    } cases[] = {
        {"7", ints(1), true, "7"},
        {"{ -7 }", ints(1), true, "-7"},
        {"- 7", ints(1), true, "-7"},
        {"+7", ints(1), true, "7"},
        {"-2147483648", ints(1), true, "-2147483648"},
        {"--7", ints(1), false, ""},
        {"7.5", ints(1), false, ""},
        {"{ 7", ints(1), false, ""},
        {"{ 3 4 }", ints(2), true, "3 4"},
        {"3 4", ints(2), true, "3 4"},
        {"{ 3 4.0 }", ints(2), false, ""},
        {"3 { 4 }", ints(2), false, ""},
        {"1 -2 3", ints(3), true, "1 -2 3"},
        {"2.5", floats(1), true, "2.5"},
        {"{ -3 }", floats(1), true, "-3"},
        {"- .5e1", floats(1), true, "-5"},
        {"1e39", floats(1), true, "3.40282e+38"},
        {"x", floats(1), false, ""},
        {"{ 1 2.5 }", floats(2), true, "1 2.5"},
        {"1 2 -3", floats(3), true, "1 2 -3"},
        {"{ (1 2) }", point, true, "1 2 0"},
        {"{ (1 -2 3) }", point, true, "1 -2 3"},
        {"{ 1 2 3 }", point, false, ""},
        {"{ (1 2 3 4) }", point, false, ""},
        {"{ (1 2 3) ", point, false, ""},
        {"{ 1 2 3 4 }", quaternion, true, "1 2 3 4"},
        {"{ (0 0 -1 0.5) }", quaternion, true, "0 0 -1 0.5"},
        {"{ (0 0 1) }", quaternion, false, ""},
        {"(3 -4)", intPair, true, "3 -4"},
        {"3 4", intPair, false, ""},
        {"{ ambient }", keyword, true, "164"},
        {"{ ambiente }", keyword, false, ""},
        {"{ \"ambient\" }", keyword, false, ""},
        {"{ \"A\\351\" }", wide, true, "65,233,"},
        {"{ L\"A\\n\\4\" }", wide, true, "65,110,4,"},
        {"{ L\"\\47055x\" }", wide, true, "20013,120,"},
        {"{ }", lines, true, ""},
        {"{ \"a\" \"b\" }", lines, true, "a\r\nb\r\n"},
        {"{ \"a\" 5 }", lines, false, ""},
        {"{ }", flag, true, "set"},
        {"{ 1 }", flag, false, ""},
    };
    for (const Case& c : cases) {
        // The added word shows where the reader stopped, and gives an unclosed "{ 7" a token to
        // fail on other than the end of the file.
        TestRead r(std::string(c.text) + " end");
        std::string value;
        bool ok = c.read(&value);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(r.Errors(), c.ok ? 0 : 1) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_STREQ(r.Scanner().identText, "end") << c.text;
        }
    }

    // Quiet and optional forms answer false without a report.
    TestRead r("- x 5");
    // Starts at 1 so that the last check can prove a failed quiet read leaves its target alone.
    int32_t v = 1;
    EXPECT_FALSE(ReadInt(&v, true));
    EXPECT_EQ(r.Kind(), GPScan::IDENT_SY);  // the sign was consumed
    Point3 p;
    EXPECT_FALSE(ReadPoint(&p));
    EXPECT_FALSE(ReadEmptyChunk());
    EXPECT_EQ(r.Errors(), 0);
    EXPECT_EQ(v, 1);
}

TEST(ProjectReader, Placement)
{
    struct Case {
        const char* text;
        bool ok;
        Quaternion orientation;
        Point3 origin;
        // A point standing directly in the body, outside an origin chunk; "{ (7 8 9) extra { 1 }
        // }" sets it and leaves the origin at zero.
        Point3 bare;
    } cases[] = {
        {"{ }", true, {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}},
        {"{ origin { (1 2 3) } }", true, {0, 0, 0, 1}, {1, 2, 3}, {0, 0, 0}},
        {"{ orientation { 0 1 0 0 } origin { (4 5) } }", true, {0, 1, 0, 0}, {4, 5, 0}, {0, 0, 0}},
        {"{ (7 8 9) extra { 1 } }", true, {0, 0, 0, 1}, {0, 0, 0}, {7, 8, 9}},
        {"{ origin { 1 2 3 } }", false, {}, {}, {}},
        {"{ 5 }", false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        TestRead r(c.text);
        // Nines again: an empty placement must overwrite them with the identity orientation and
        // zero points.
        Quaternion q{9, 9, 9, 9};
        Point3 o{9, 9, 9};
        Point3 bare{9, 9, 9};
        EXPECT_EQ(ReadPlacement(&q, &o, &bare), c.ok) << c.text;
        // After a failure the outputs are not checked, so nothing here promises what they hold.
        if (!c.ok) continue;
        EXPECT_EQ(q, c.orientation) << c.text;
        EXPECT_EQ(o, c.origin) << c.text;
        EXPECT_EQ(bare, c.bare) << c.text;
    }
}

// The scanner keeps the source lines of a file it reads.
TEST(ProjectReader, ErrorsAreTracedWithTheirLines)
{
    // The flag is global and must be cleared again below, or later tests would trace to the
    // console too.
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    {
        // Scoped so that this read ends before the next begins on the same shared state.
        TestRead r("size {\r\n 1 x }", true);
        int32_t a = 0, b = 0;
        // Steps past "size", since the value reader expects to start at the brace.
        AdvanceToken();
        EXPECT_FALSE(ReadIntPairValue(&a, &b));
        EXPECT_EQ(r.Errors(), 1);
    }
    {
        TestRead r("5", true);
        EXPECT_FALSE(ExpectOpenBrace());
    }
    std::string traced = testing::internal::GetCapturedStderr();
    TraceFlags = 0;
    EXPECT_EQ(traced,
              "*** Error reading .vqm file on line 2 ***\n1 size {\n2  1 x \n"
              "*** Error reading .vqm file on line 1 ***\n1 5\n");
}
