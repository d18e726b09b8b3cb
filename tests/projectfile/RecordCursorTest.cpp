// The record cursor reads numbers straight from the scanner's bytes: it must
// give the values the C library reads from the same text, and refuse what the
// token reader must read instead.
#include "projectfile/RecordCursor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

// A number written as the writer may write it: up to nine digits for an
// integer, up to fifteen for a real, a sign now and then.
std::string RandomNumber(std::mt19937& random, bool real)
{
    std::string text = random() % 4 == 0 ? "-" : "";
    const int digits = 1 + int(random() % (real ? 15 : 9));
    const int point = real ? int(random() % (digits + 1)) : digits;
    for (int i = 0; i < digits; i++) {
        if (i == point && i > 0) text += '.';
        text += char('0' + random() % 10);
    }
    return text;
}

TEST(RecordCursor, NumbersReadAsTheCLibraryReadsThem)
{
    std::mt19937 random(7);
    for (int round = 0; round < 4000; round++) {
        const bool real = round % 2 == 1;
        const std::string number = RandomNumber(random, real);
        // The text ends right after it, as the scanner's bytes may.
        const std::string text = std::string(size_t(round % 11), ' ') + number + (round % 3 ? " )" : ")");
        SCOPED_TRACE(text);
        GPScan scanner(text.c_str());
        RecordCursor cursor(scanner);
        if (real) {
            float value = 0;
            ASSERT_TRUE(cursor.Float(&value));
            EXPECT_EQ(value, static_cast<float>(std::strtod(number.c_str(), nullptr)));
        } else {
            int32_t value = 0;
            ASSERT_TRUE(cursor.Int(&value));
            EXPECT_EQ(value, std::strtol(number.c_str(), nullptr, 10));
        }
        EXPECT_TRUE(cursor.Take(')'));
    }
}

TEST(RecordCursor, LeavesOtherSpellingsToTheTokenReader)
{
    const struct {
        const char* text;
        bool isInt, reads;
    } cases[] = {
        {"123456789 ", true, true},          {"1234567890 ", true, false},     {"0x1F ", true, false},
        {"+5 ", true, false},                {"- 5 ", true, false},            {"5a ", true, false},
        {"5", true, false},                  // its end is not in sight
        {"5.0 ", true, false},               {"123456789012345 ", false, true}, {"1234567890123456 ", false, false},
        {"12345678.1234567 ", false, true},  {"12345678.12345678 ", false, false}, {"1e5 ", false, false},
        {"-.5 ", false, false},              {".5 ", false, false},             {"5. ", false, true},
        {"0.000001 ", false, true},          {"7/* c */ ", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GPScan scanner(c.text);
        RecordCursor cursor(scanner);
        int32_t i = 0;
        float f = 0;
        EXPECT_EQ(c.isInt ? cursor.Int(&i) : cursor.Float(&f), c.reads);
        if (!c.reads) {
            EXPECT_EQ(cursor.Position(), 0); // nothing taken
        }
    }
}

}  // namespace
