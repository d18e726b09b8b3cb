// Every input that once made a reader fail (a crash, a hang, a sanitizer
// report) is kept under data/fuzz/<target>/ and read again here, so the fault
// stays mended. The sanitizer build of the tests is what judges them.
#include "FuzzTargets.h"
#include "support/Headless.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

class FuzzReplayTest : public HeadlessTest {};

TEST_F(FuzzReplayTest, EveryKeptInputReadsSafely)
{
    fs::path root = fs::path(KX_TEST_DATA_DIR) / "fuzz";
    if (!fs::is_directory(root)) GTEST_SKIP() << "no kept inputs";
    for (const fs::directory_entry& folder : fs::directory_iterator(root)) {
        if (!folder.is_directory()) continue;
        const FuzzTarget* target = FindFuzzTarget(folder.path().filename().c_str());
        ASSERT_NE(target, nullptr) << "a folder of inputs for no target: " << folder.path();
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
            if (!file.is_regular_file()) continue;
            SCOPED_TRACE(file.path().string());
            std::ifstream in(file.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            target->run(bytes.data(), bytes.size());
        }
    }
}

TEST_F(FuzzReplayTest, EveryTargetTakesEmptyAndTinyInputs)
{
    const uint8_t tiny[] = {0x00, 0xFF, '{', '"'};
    for (const FuzzTarget* target = FuzzTargets; target->name; target++) {
        SCOPED_TRACE(target->name);
        target->run(tiny, 0);
        for (size_t n = 1; n <= sizeof tiny; n++) target->run(tiny, n);
    }
}
