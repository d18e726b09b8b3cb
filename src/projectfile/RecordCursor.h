// A cursor over the scanner's lookahead for the long lists of a mesh, where
// reading token by token costs most of a large file's read. Records in the
// plain form the writer gives them ("(0.37 0.41 0.875)", "4 4 0 -1 ( (0 0)
// (2 1) (3 2) (1 3) )") are parsed straight from the bytes; anything else (a
// sign apart from its number, '+', an exponent, a comment, more digits than a
// double holds exactly, a record longer than the scanner's block) makes a read
// fail, and the caller leaves that record to the token reader, which gives
// the same values and reports errors where they stand.
#pragma once

#include "foundation/GPScan.h"

#include <cstdint>
#include <cstring>
#include <string_view>

class RecordCursor {
public:
    // Records longer than this may still be left to the token reader when
    // they stand across a block end.
    static constexpr int32_t kWholeRecord = 256;

    explicit RecordCursor(GPScan& scanner)
        : length_(scanner.Lookahead(&bytes_, kWholeRecord)), lineEndsAreBlanks_(scanner.newlinesAreBlanks != 0)
    {
    }

    // A cursor at at over bytes[0, length) of a window taken from the scanner.
    RecordCursor(const unsigned char* bytes, int32_t length, int32_t at, bool lineEndsAreBlanks)
        : bytes_(bytes), length_(length), at_(at), lineEndsAreBlanks_(lineEndsAreBlanks)
    {
    }

    int32_t Position() const { return at_; }

    // Skips blanks; true when what follows starts before limit.
    bool Before(int32_t limit) { return SkipBlanks() && at_ < limit; }

    // Skips blanks; false at the end of the lookahead.
    bool SkipBlanks()
    {
        while (at_ < length_) {
            const unsigned char c = bytes_[at_];
            if (c == ' ' || c == '\t' || c == '\b' || (lineEndsAreBlanks_ && (c == '\r' || c == '\n')))
                at_++;
            else
                return true;
        }
        return false;
    }

    // The next byte after blanks, or -1 at the end of the lookahead.
    int32_t Peek()
    {
        if (!SkipBlanks()) return -1;
        return bytes_[at_];
    }

    // The punctuation c after blanks, taken.
    bool Take(char c)
    {
        if (Peek() != static_cast<unsigned char>(c)) return false;
        at_++;
        return true;
    }

    // The word after blanks when it stands whole (not the start of a longer
    // name), taken.
    bool TakeWord(std::string_view word)
    {
        if (!SkipBlanks()) return false;
        const int32_t end = at_ + int32_t(word.size());
        if (end >= length_ || std::memcmp(bytes_ + at_, word.data(), word.size()) != 0) return false;
        const unsigned char after = bytes_[end];
        if ((after >= 'a' && after <= 'z') || (after >= 'A' && after <= 'Z') || IsDigit(after) || after == '_' ||
            after == '$')
            return false;
        at_ = end;
        return true;
    }

    // An integer after blanks: an optional '-' right before up to nine digits,
    // as the token reader's sign and integer give it.
    bool Int(int32_t* value)
    {
        if (!SkipBlanks()) return false;
        const bool negative = bytes_[at_] == '-';
        int32_t i = at_ + (negative ? 1 : 0);
        const int32_t first = i;
        uint32_t v = 0;
        while (i < length_ && IsDigit(bytes_[i]) && i - first < 10) v = v * 10u + (bytes_[i++] - '0');
        const int32_t digits = i - first;
        if (digits == 0 || digits > 9 || !EndsNumber(i)) return false;
        *value = negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
        at_ = i;
        return true;
    }

    // A real after blanks as the token reader's sign and number give it as a
    // float: digits with an optional fraction, at most fifteen in all, so the
    // digits are one exact integer and the value that integer over a power of
    // ten, as the scanner computes it.
    bool Float(float* value)
    {
        if (!SkipBlanks()) return false;
        const bool negative = bytes_[at_] == '-';
        int32_t i = at_ + (negative ? 1 : 0);
        uint64_t mantissa = 0;
        int32_t digits = 0, fraction = 0;
        while (i < length_ && IsDigit(bytes_[i]) && digits <= kMaxDigits) {
            mantissa = mantissa * 10u + (bytes_[i++] - '0');
            digits++;
        }
        if (digits == 0) return false;
        if (i < length_ && bytes_[i] == '.') {
            i++;
            while (i < length_ && IsDigit(bytes_[i]) && digits <= kMaxDigits) {
                mantissa = mantissa * 10u + (bytes_[i++] - '0');
                digits++;
                fraction++;
            }
        }
        if (digits > kMaxDigits || !EndsNumber(i)) return false;
        const float f = static_cast<float>(static_cast<double>(mantissa) / kPowersOfTen[fraction]);
        *value = negative ? -f : f;
        at_ = i;
        return true;
    }

private:
    static constexpr int32_t kMaxDigits = 15;
    static constexpr double kPowersOfTen[kMaxDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

    static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

    // A number read here must be followed, inside the lookahead, by what ends
    // it for the scanner too and cannot go on as another token of it.
    bool EndsNumber(int32_t i) const
    {
        if (i >= length_) return false;
        const unsigned char c = bytes_[i];
        return c == ' ' || c == '\t' || c == '\b' || c == '\r' || c == '\n' || c == '(' || c == ')';
    }

    const unsigned char* bytes_ = nullptr;
    int32_t length_ = 0;
    int32_t at_ = 0;
    bool lineEndsAreBlanks_ = true;
};
