/*
 * Turns the position of an open stream into a whole percentage on the status line. Binding
 * measures the total size and shows the name, the updates compare the stream's position with that
 * total, and Finish lets go of the stream and clears the line. The stream is borrowed and never
 * closed here, so it must stay open for as long as updates are made.
 */
#include "foundation/ReadProgress.h"

#include "foundation/OSLayer.h"
#include "foundation/Paths.h"
#include "foundation/StatusLine.h"

#include <cmath>
#include <sys/stat.h>

namespace {

long Position(FILE* stream)
{
    if (!stream) return 0;
    long position = std::ftell(stream);
    return position < 0 ? 0 : position;
}

int Show(double percent)
{
    int shown = 0;
    // The finite test comes first because converting NaN or infinity to int is undefined.
    if (std::isfinite(percent) && percent > 0) shown = percent >= 100 ? 100 : static_cast<int>(percent);
    theStatusLine->ShowProgress(shown);
    if (OScontainer* os = OS()) os->utils->PumpMessages();
    return shown;
}

} // namespace

void ReadProgress::BindStream(FILE* input, const char* displayName)
{
    active = 1;
    stream = input;
    size = 0;
    if (input) {
        // Measuring moves the stream to its end, so the reader's place is kept and put back.
        long here = std::ftell(input);
        if (here >= 0 && std::fseek(input, 0, SEEK_END) == 0) {
            long end = std::ftell(input);
            size = end > 0 ? static_cast<int32_t>(end) : 0;
            std::fseek(input, here, SEEK_SET);
        }
    }
    theStatusLine->ShowReading(displayName);
}

void ReadProgress::BindFile(FILE* input, const char* filePath)
{
    active = 1;
    stream = input;
    struct stat st{};
    size = (filePath && stat(filePath, &st) == 0 && S_ISREG(st.st_mode)) ? static_cast<int32_t>(st.st_size) : 0;
    theStatusLine->ShowReading(filePath);
}

void ReadProgress::SetFilePath(const char* filePath)
{
    path = filePath ? filePath : "";
    folder = GetFileDirectory(filePath);
}

// Integer-valued percentages are computed in double and truncated; a size of 0
// gives a non-finite value, which shows as 0.
int ReadProgress::Update() { return Show(std::trunc(Position(stream) * 100.0 / size)); }

int ReadProgress::UpdateFromOffset(long start)
{
    return Show(std::trunc((Position(stream) - start) * 100.0 / size));
}

int ReadProgress::UpdateScaled()
{
    // With size 1000 and scale 1, extra is 1000, so position 500 shows (500 + 1000) * 100 / 2000 =
    // 75.
    float extra = std::trunc(static_cast<float>(size) * scale);
    float percent = std::trunc((static_cast<float>(Position(stream)) + extra) * 100.0f / (static_cast<float>(size) + extra));
    return Show(percent);
}

void ReadProgress::Finish()
{
    active = 0;
    stream = nullptr;
    ClearReadProgress();
}

void ClearReadProgress()
{
    theStatusLine->ClearProgress();
}
