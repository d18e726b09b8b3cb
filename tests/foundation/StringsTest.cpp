/*
 * Checks the string helpers: null-tolerant copies, in-place clean-up, and conversion between
 * numbers or frame counts and text. Most tests run a table of inputs and print the failing input.
 * The last test chains FormatFrameTime and ParseFrameTime, so the two must agree on field order
 * and rate.
 */
#include "foundation/Strings.h"

#include <gtest/gtest.h>

#include <climits>

TEST(Strings, CopiesAcceptNull)
{
    EXPECT_EQ(DupString(nullptr), "");
    EXPECT_EQ(DupString("abc"), "abc");
    EXPECT_EQ(DupWideString(nullptr), u"");
    EXPECT_EQ(DupWideString(u"x\u00e9"), u"x\u00e9");
    EXPECT_EQ(WidenString(nullptr), u"");
    // Bytes above 127 keep their value instead of turning negative.
    EXPECT_EQ(WidenString("A\xe9\xff"), (std::u16string{u'A', char16_t(0xe9), char16_t(0xff)}));
}

TEST(Strings, CleanUps)
{
    char lower[] = "AbZ-\xc9z";
    LowerCaseString(lower);
    // Only the letters A to Z change; the byte 0xc9 stays as it is.
    EXPECT_STREQ(lower, "abz-\xc9z");

    EXPECT_EQ(TrimString("   "), "");
    EXPECT_EQ(TrimString(""), "");
    EXPECT_EQ(TrimString(nullptr), "");
    // Trimming removes spaces only, so the leading tab survives.
    EXPECT_EQ(TrimString("\ta "), "\ta");
    EXPECT_EQ(TrimString("  a b  "), "a b");

    struct { const char* in; bool keepPoints; const char* out; } cases[] = {
        {"a-b.c", false, "a_b_c"},
        {"a_b.c", true, "a_b.c"},
        {"A9 \xe9z", true, "A9__z"},
    };
    // Runs both overloads on the same input. Every rejected byte becomes its own underscore: in
    // the third case the space and 0xe9 give two.
    for (const auto& c : cases) {
        std::string s = c.in;
        SanitizeIdentifier(s, c.keepPoints);
        EXPECT_EQ(s, c.out) << c.in;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s", c.in);
        SanitizeIdentifier(buffer, c.keepPoints);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(Strings, FormatThousands)
{
    // At most two commas are placed, so digits above the millions stay together, as in
    // 1234,567,890. INT_MIN is included because its negation does not fit an int.
    struct { int n; bool group; const char* text; } cases[] = {
        {999, true, "999"},
        {-999, true, "-999"},
        {-1000, true, "-1,000"},
        {-1234, true, "-1,234"},
        {1000000, true, "1,000,000"},
        {1000005, true, "1,000,005"},
        {1234567, true, "1,234,567"},
        {1234567890, true, "1234,567,890"},
        {INT_MIN, true, "-2147,483,648"},
        {1234567, false, "1234567"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.n, c.group), c.text) << c.n;
}

TEST(Strings, FormatSeconds)
{
    // For example 3725 is 1 hour, 2 minutes and 5 seconds. Without flags, leading zero fields are
    // left out, but the colon before the seconds stays.
    struct { int seconds; int flags; const char* text; } cases[] = {
        {0, 0, ":00"},
        {45, 0, ":45"},
        {60, 0, "1:00"},
        {125, 0, "2:05"},
        {600, 0, "10:00"},
        {3725, 0, "1:02:05"},
        {36000, 0, "10:00:00"},
        {125, SECONDS_FORCE_MINUTES, ":02:05"},
        {5, SECONDS_FORCE_HOURS, "0:00:05"},
        {360000, 0, "00:00:00"},  // 100 hours: the tens digit wraps
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSeconds(c.seconds, c.flags), c.text) << c.seconds;
}

TEST(Strings, FormatFrameTime)
{
    // With flags 7 the last field is frames: 30 at 24 per second is 1 second and 6 frames, giving
    // 0:01:06. Hours still appear only when there are some.
    struct { int frame; int flags; int fps; const char* text; } cases[] = {
        {30, 7, 24, "0:01:06"},
        {0, 7, 24, "0:00:00"},
        {24 * 62 + 5, 7, 24, "1:02:05"},
        {24 * 3725 + 5, 7, 24, "1:02:05:05"},
        {24 * 5, 0, 24, "5"},
        {24 * 5, FRAMETIME_FRAMES, 24, "5:00"},
        {3, FRAMETIME_FRAMES, 24, ":03"},
        {24 * 65, 0, 24, "1:05"},
        {0, FRAMETIME_FORCE_SECONDS, 24, "0"},
        {0, FRAMETIME_FORCE_HOURS, 24, "0:00:00"},
        {30 * 3600 * 123, 0, 30, "123:00:00"},  // hours keep every digit
        {-30, 7, 24, "-0:01:06"},
        {7, 7, 0, "0:07:00"},                   // a rate of 0 counts as 1
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFrameTime(c.frame, c.flags, c.fps), c.text) << c.frame;
}

TEST(Strings, ParseFrameTime)
{
    // The field after the point is frames and must be below the rate, so 2.30 fails at 24. 1:02.05
    // is 62 * 24 + 5 = 1493. In the last row the seconds, 2147482800, still fit an int, but
    // multiplying by 1000 does not.
    struct { const char* text; int fps; bool ok; int frame; } cases[] = {
        {"1:02.05", 24, true, 1493},
        {" 1 : 02 . 05 ", 24, true, 1493},
        {"5", 24, true, 120},
        {".5", 24, true, 5},
        {"1:0:0", 30, true, 108000},
        {"1:2:3:4", 1, true, (2 * 60 + 3) * 60 + 4},  // the earliest field is dropped
        {"", 24, true, 0},
        {"1:60", 24, false, 0},
        {"60:00", 24, false, 0},
        {"2.30", 24, false, 0},
        {"1.2.3", 24, false, 0},
        {"1a", 24, false, 0},
        {"-5", 24, false, 0},
        {"1/2", 24, false, 0},
        {"1", 0, false, 0},
        {"99999999999999999999", 24, false, 0},
        {"596523:00:00", 1000, false, 0},  // too many frames for an int
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that the parser writes 0 even when it refuses the text.
        int frame = -1;
        EXPECT_EQ(ParseFrameTime(c.text, &frame, c.fps), c.ok) << c.text;
        EXPECT_EQ(frame, c.frame) << c.text;
    }
    int frame = -1;
    EXPECT_TRUE(ParseFrameTime(nullptr, &frame, 24));
    EXPECT_EQ(frame, 0);
}

TEST(Strings, FrameFieldTextReadsBack)
{
    // Dialogs show the frame time with its last ':' as '.' and read it back.
    for (int frame : {0, 7, 30, 1493, 24 * 3725 + 23}) {
        // 1493 becomes 1:02:05, then 1:02.05, and must parse back to 1493. Without the point the
        // last field would be read as seconds.
        std::string text = FormatFrameTime(frame, 7, 24);
        text[text.rfind(':')] = '.';
        int parsed = -1;
        EXPECT_TRUE(ParseFrameTime(text.c_str(), &parsed, 24)) << text;
        EXPECT_EQ(parsed, frame) << text;
    }
}
