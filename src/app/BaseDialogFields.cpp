// The field helpers of BaseDialog that read and write frames, points,
// colours, hexadecimal numbers, names and lists.
#include "app/BaseDialog.h"

#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/Settings.h"
#include "foundation/Math3D.h"
#include "foundation/Messages.h"
#include "foundation/NamedItem.h"
#include "foundation/Strings.h"
#include "model/Project.h"
#include "platform/Dialog.h"

#include <cstdio>

namespace {

// Moves numbers, frame times, points, colours and names between a dialog's controls and typed
// variables. ReadInteger and ReadHex share one parser, ReadWholeNumber; the frame and colour
// readers build on ReadInteger, and the name checks build on ReadTrimmedText. The number readers
// answer with codes in which 0 means a number was read, while the frame and name readers answer
// true or false. Frame text is written and read under the same setting and the same rate, so the
// two directions have to be changed together.
constexpr int kNameField = 1000;
constexpr int kRedField = 1010;

// The -1 for anything that is not a digit of the base is what ends the digit loop in
// ReadWholeNumber.
int DigitValue(char c, int base)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Without a project, or with a rate of 0 or less, 30 is used, so the time conversions never get a
// rate that is not positive.
int32_t FramesPerSecond()
{
    return CurrentProject && CurrentProject->frameRate > 0 ? CurrentProject->frameRate : 30;
}

// Only the space character is trimmed; a tab stays in the text. The early return covers blank
// text, for which there is no first position to cut from.
std::string TrimSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

namespace {

// The reader behind ReadInteger and ReadHex. A number past the 32-bit range is
// malformed: wrapping it round would hand the caller some other number.
int ReadWholeNumber(const std::string& text, int base, int32_t* value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') i++;
    if (i == text.size()) return 1;
    if (text[i] == '*') return 2;
    bool negative = false;
    if (text[i] == '-') {
        negative = true;
        i++;
    }
    if (base == 16) {
        // A "0" counts as a prefix only when an x follows, so a plain "0" is still read as a
        // digit. The sign comes before the prefix: "-0x1F" gives -31.
        if (i < text.size() && text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'))
            i += 2;
        else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) i++;
    }
    // The negative side reaches one further, so "-2147483648" is accepted while "2147483648" is
    // too large.
    const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t number = 0;
    bool tooLarge = false;
    for (int digit; i < text.size() && (digit = DigitValue(text[i], base)) >= 0; i++) {
        number = number * base + digit;
        // Holding the number at the limit keeps the 64-bit product from overflowing however many
        // digits follow; the flag remembers that the text was out of range.
        if (number > limit) {
            tooLarge = true;
            number = limit;
        }
    }
    while (i < text.size() && text[i] == ' ') i++;
    // The value is stored even when the result is -1: decimal "12abc" leaves 12 behind. Callers
    // have to test the result before using it.
    if (value) *value = static_cast<int32_t>(negative ? -number : number);
    return i == text.size() && !tooLarge ? 0 : -1;
}

} // namespace

int BaseDialog::ReadInteger(int control, int32_t* value) const
{
    return ReadWholeNumber(GetControlText(control), 10, value);
}

int BaseDialog::ReadHex(int control, int32_t* value) const { return ReadWholeNumber(GetControlText(control), 16, value); }

int BaseDialog::ReadHexInRange(int control, int32_t* value, int32_t, int32_t maximum) const
{
    auto write = [&](int32_t number) {
        char text[16];
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(number));
        SetControlText(control, text);
    };
    int32_t number = 0;
    // An empty field (1) and an asterisk (2) count as unreadable here too, so the held value is
    // written back for them as well.
    if (ReadHex(control, &number) != 0) {
        write(*value);
        FocusControl(control);
        return -1;
    }
    // With a maximum of 255, a typed "1FF" (511) becomes 255 and the field then shows "FF".
    if (number < 0 || number > maximum) {
        number = number < 0 ? 0 : maximum;
        write(number);
    }
    // The comparison comes after the clamping, so a number too large still answers 1 when the held
    // value is already the maximum.
    if (number == *value) return 1;
    *value = number;
    return 0;
}

int BaseDialog::ReadFloat(int control, float* value) const
{
    double number = 0.0;
    const int result = ReadDouble(control, &number);
    if (result == 0) *value = static_cast<float>(number);
    else FocusControl(control);
    return result;
}

void BaseDialog::SetFrameText(int control, int32_t frame) const
{
    if (!theSettings.showFrameInSeconds) {
        SetIntText(control, frame);
        return;
    }
    std::string text = FormatFrameTime(frame, FRAMETIME_FRAMES | FRAMETIME_FORCE_SECONDS | FRAMETIME_FORCE_MINUTES,
                                       FramesPerSecond());
    // Only the last colon, the one before the frame count, turns into a point: "0:03:10" becomes
    // "0:03.10".
    const size_t last = text.rfind(':');
    if (last != std::string::npos) text[last] = '.';
    SetControlText(control, text.c_str());
}

bool BaseDialog::ReadFrame(int control, int32_t* frame) const
{
    int read = 0;
    bool ok = false;
    if (theSettings.showFrameInSeconds) {
        ok = ParseFrameTime(GetControlText(control).c_str(), &read, FramesPerSecond());
    } else {
        int32_t number = 0;
        // An empty field or an asterisk fails here, since only result 0 counts as a frame.
        ok = ReadInteger(control, &number) == 0;
        read = number;
    }
    if (!ok) {
        FocusControl(control);
        return false;
    }
    *frame = read < 0 ? 0 : read;
    return true;
}

bool BaseDialog::ReadFrameInRange(int control, int32_t* frame, int32_t maximum, int32_t minimum) const
{
    int32_t read = 0;
    if (!ReadFrame(control, &read)) return false;
    // The minimum is applied last and so wins if the limits cross: a maximum of 5 with a minimum
    // of 10 gives 10. Note that the maximum comes first in the parameters.
    if (read > maximum) read = maximum;
    if (read < minimum) read = minimum;
    *frame = read;
    return true;
}

void BaseDialog::SetPoint3Text(int first, int decimals, float x, float y, float z) const
{
    SetFloatText(first, decimals, 0, x);
    SetFloatText(first + 1, decimals, 0, y);
    SetFloatText(first + 2, decimals, 0, z);
}

int BaseDialog::ReadPoint3(int first, Point3& value) const
{
    int results[3];
    Point3 read{0, 0, 0};
    bool failed = false;
    for (int k = 0; k < 3; k++) {
        double number = 0.0;
        results[k] = ReadDouble(first + k, &number);
        if (results[k] == 0) read[k] = static_cast<float>(number);
        // All three fields are read even after a failure, because the result compares all three
        // codes, but only the first failing field takes the focus.
        if ((results[k] == 2 || results[k] == -1) && !failed) {
            failed = true;
            FocusControl(first + k);
        }
    }
    int result = 0;
    // Codes 1, 1, 1 give 1 and leave the point alone; 0, 1, 0 give 0 with the empty coordinate as
    // 0; 0, 2, 0 give -1.
    if (results[0] == results[1] && results[1] == results[2]) result = results[0];
    else if (failed) result = -1;
    if (result == 0) value = read;
    return result;
}

void BaseDialog::SetColorFields(uint8_t red, uint8_t green, uint8_t blue) const
{
    SetIntText(kRedField, red);
    SetIntText(kRedField + 1, green);
    SetIntText(kRedField + 2, blue);
}

int BaseDialog::ReadColorFields(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) const
{
    uint8_t* outs[3] = {red, green, blue};
    int results[3];
    for (int k = 0; k < 3; k++) {
        int32_t number = 0;
        results[k] = ReadInteger(kRedField + k, &number);
        // Clamping comes before narrowing to a byte, where 300 would otherwise wrap to 44 instead
        // of becoming 255. Each field that reads is stored at once, even if another one fails.
        if (results[k] == 0 && outs[k]) *outs[k] = static_cast<uint8_t>(number < 0 ? 0 : number > 255 ? 255 : number);
    }
    if (alpha) *alpha = 255;
    // Unlike ReadPoint3, a mix of numbers and empty fields (0, 1, 0) answers -1.
    return results[0] == results[1] && results[1] == results[2] ? results[0] : -1;
}

bool BaseDialog::ReadTrimmedText(int control, std::string* text) const
{
    const std::string trimmed = TrimSpaces(GetControlText(control));
    if (trimmed.empty()) return false;
    if (text) *text = trimmed;
    return true;
}

bool BaseDialog::ReadIdentifier(std::string* text) const
{
    std::string read;
    if (!ReadTrimmedText(kNameField, &read)) return false;
    // The first character exists, because ReadTrimmedText refuses empty text.
    if (read[0] >= '0' && read[0] <= '9') return false;
    for (char c : read)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    if (text) *text = read;
    return true;
}

bool BaseDialog::ReadUniqueName(const char* currentName, std::string* text, const NameTree* tree) const
{
    std::string read;
    if (!ReadTrimmedText(kNameField, &read)) {
        ShowMessage("Malformed name");
        return false;
    }
    // An unchanged name skips the search, which could otherwise find the item being renamed. A
    // null currentName compares as empty text, which the trimmed name never equals; without a tree
    // nothing is searched.
    if (read != (currentName ? currentName : "") && tree && tree->Find(read.c_str())) {
        ShowMessage("Name already taken");
        return false;
    }
    if (text) *text = read;
    return true;
}

void BaseDialog::FillComboFromList(const char* firstText, const NamedItem* first) const
{
    // The combo calls take a control id but no dialog, so they are skipped unless this dialog is
    // the current one.
    if (!RunningDialog()) return;
    ResetComboBox(BaseDialog::kMaterialCombo);
    if (firstText) AddComboString(BaseDialog::kMaterialCombo, firstText);
    for (const NamedItem* item = first; item; item = item->next) AddComboString(BaseDialog::kMaterialCombo, item->GetName());
}

void BaseDialog::FillComboFromArray(NamedItem* const* items, int count) const
{
    if (!RunningDialog()) return;
    ResetComboBox(BaseDialog::kMaterialCombo);
    // Null entries get no row, so a row number can be lower than the item's array index. A null
    // array leaves the combo empty.
    for (int i = 0; i < count && items; i++)
        if (items[i]) AddComboString(BaseDialog::kMaterialCombo, items[i]->GetName());
}
