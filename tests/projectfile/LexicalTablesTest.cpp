#include "foundation/FormatNumber.h"
#include "projectfile/ProjectKeywords.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

// The reader finds every row of the sorted table, and every keyword the
// writer can write reads back as the id it was written for: a row dropped,
// misspelt or out of order would lose that keyword's data on the next read.
TEST(ProjectKeywords, EveryKeywordTheWriterWritesReadsBackAsItself)
{
    for (int i = 0; i < kProjectKeywordCount; i++) {
        if (i > 0) {
            EXPECT_LT(std::strcmp(ProjectKeywords[i - 1].text, ProjectKeywords[i].text), 0) << i;
        }
        EXPECT_EQ(FindProjectKeyword(ProjectKeywords[i].text), ProjectKeywords[i].id) << ProjectKeywords[i].text;
    }
    for (int32_t id = kFirstProjectKeywordId; id <= kLastProjectKeywordId; id++) {
        const char* text = ProjectKeywordText(id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_EQ(FindProjectKeyword(text), id) << text;
    }

    // Two ids have two spellings: both read, the second is written.
    EXPECT_EQ(FindProjectKeyword("ambiant"), KW_AMBIENT);
    EXPECT_EQ(FindProjectKeyword("ambient"), KW_AMBIENT);
    EXPECT_EQ(FindProjectKeyword("lockambiantdiffuse"), KW_LOCKAMBIENTDIFFUSE);
    EXPECT_EQ(FindProjectKeyword("lockambientdiffuse"), KW_LOCKAMBIENTDIFFUSE);
    EXPECT_STREQ(ProjectKeywordText(KW_AMBIENT), "ambient");
    EXPECT_STREQ(ProjectKeywordText(KW_LOCKAMBIENTDIFFUSE), "lockambientdiffuse");
    EXPECT_STREQ(ProjectKeywordText(KW_VERSION), "version");
    EXPECT_STREQ(ProjectKeywordText(KW_EYEPOINT), "eyepoint");
    EXPECT_STREQ(ProjectKeywordText(KW_PARAMETERIC), "parameteric");
}

TEST(ProjectKeywords, OtherWordsAreNoKeywords)
{
    for (const char* word : {"Version", "OBJECT", "builddate", "bool", "point3", "", "zzz", "aaa", "versio", "versions"})
        EXPECT_EQ(FindProjectKeyword(word), KW_NOT_A_KEYWORD) << word;
    EXPECT_EQ(FindProjectKeyword(nullptr), KW_NOT_A_KEYWORD);
    EXPECT_EQ(ProjectKeywordText(kFirstProjectKeywordId - 1), nullptr);
    EXPECT_EQ(ProjectKeywordText(kLastProjectKeywordId + 1), nullptr);
}

TEST(FormatNumber, PrecisionModes)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int mode;
        float value;
        const char* text;
    } cases[] = {
        // The writer's mode.
        {5, 0.5f, "0.50000"},
        {5, 0.00001f, "0"},
        {5, 0.00004f, "0"},
        {5, 0.00005f, "0.00005"},
        {5, 0.000045f, "0.00005"},  // at the threshold: formatted, not zeroed
        {5, -0.5f, "-0.50000"},
        {5, 0.999f, "0.999"},
        {5, 1.0f, "1"},
        {5, 2.25f, "2.25"},
        {5, 123456.0f, "1.2346e+05"},
        {5, -0.0f, "0"},
        {5, inf, "0"},
        {5, -inf, "0"},
        {5, std::nanf(""), "0"},
        // The other modes' thresholds and formats.
        {0, 0.44f, "0"},
        {0, 0.45f, "0"},
        {0, 0.6f, "1"},
        {0, 1e10f, "10000000000"},
        {1, 0.44f, "0"},
        {1, 0.45f, "0.4"},
        {1, 2.5f, "2"},
        {2, 0.044f, "0"},
        {2, 0.045f, "0.05"},
        {2, 12.34f, "12.3"},
        {3, 0.0044f, "0"},
        {3, 0.0045f, "0.004"},
        {3, 1234.5f, "1.23e+03"},
        {4, 0.00044f, "0"},
        {4, 0.00045f, "0.0004"},
        {4, -2.5f, "-2.5"},
        {6, 0.000004f, "0"},
        {6, 0.0000045f, "0.00000"},
        {6, 123456.7f, "123457"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.mode, c.value), c.text) << c.mode << " " << c.value;

    // Large values of the fixed modes keep all their digits within the buffer.
    char buffer[kFormatNumberSize];
    EXPECT_EQ(std::strlen(FormatNumber(buffer, 1, -std::numeric_limits<float>::max())), 40u);
}

// The texts are the C library's own for the documented printf formats, over
// floats of every magnitude and at rounding ties.
TEST(FormatNumber, SameTextAsPrintf)
{
    const char* const formats[7][2] = {{"%.0f", "%.0f"}, {"%.1f", "%.0f"}, {"%.2f", "%.1f"}, {"%.3f", "%.3g"},
                                       {"%.4f", "%.4g"}, {"%.5f", "%.5g"}, {"%.5f", "%.6g"}};
    const float thresholds[7] = {0.45f, 0.45f, 0.045f, 0.0045f, 0.00045f, 0.000045f, 0.0000045f};
    std::vector<float> values = {0.5f, 1.5f, 2.5f, 0.125f, 0.0625f, 0.03125f, 999999.5f, 1e-30f, 3.4e38f};
    for (float v = 1e-7f; v < 1e12f; v *= 1.0137f) values.push_back(v);
    for (int i = 0; i < 20000; i++) values.push_back(float(i) * 0.00125f);
    // Every mantissa pattern, not only round ones: floats of random bits from
    // 2^-24 to 2^44, and halves of odd and even integers (exact ties).
    uint32_t bits = 12345;
    for (int i = 0; i < 60000; i++) {
        bits = bits * 1664525u + 1013904223u;
        const uint32_t exponent = 103 + (bits >> 9) % 68;
        values.push_back(std::bit_cast<float>(exponent << 23 | (bits * 2654435761u) >> 9));
    }
    for (int i = 0; i < 200; i++) values.push_back(float(i) + 0.5f);
    int mismatches = 0;
    for (int mode = 0; mode < 7; mode++)
        for (float magnitude : values)
            for (float value : {magnitude, -magnitude}) {
                const float m = std::fabs(value);
                if (m < 0.999f && m < thresholds[mode]) continue;
                char expected[kFormatNumberSize];
                std::snprintf(expected, sizeof expected, formats[mode][m < 0.999f ? 0 : 1], double(value));
                char buffer[kFormatNumberSize];
                if (std::strcmp(FormatNumber(buffer, mode, value), expected) != 0 && mismatches++ < 10)
                    ADD_FAILURE() << "mode " << mode << " value " << value << ": " << buffer << " for " << expected;
            }
    EXPECT_EQ(mismatches, 0);
}
