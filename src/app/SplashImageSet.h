// The title screen's pictures: one built into the program plus those of the
// optional splash library "KestrixSplash.so" beside the program. The set keeps
// its own copies, so nothing of the library is used once it is unloaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TBBitmap24;
namespace plat {
struct Library;
}

// A splash image record as the library hands it out.
extern "C" {
struct SplashImageRecord {
    const void* data;      // the bytes of an image file
    const char* extension; // the file-name extension matching the data (".png")
    const char* author;
    const char* title;
    int32_t size;          // bytes of data
};
typedef int32_t (*GetDllVersionProc)();
typedef SplashImageRecord** (*GetSplashScreensProc)(int32_t* count);
}

struct SplashImage {
    std::vector<uint8_t> data;
    std::string extension;
    std::string author;
    std::string title;
};

class SplashImageSet {
public:
    // The interface version the program understands.
    static constexpr int32_t kInterfaceVersion = 100;
    // Bounds a library's records must keep: larger pictures, longer texts and
    // more records are refused as damaged.
    static constexpr int32_t kMaxImageBytes = 16 * 1024 * 1024;
    static constexpr size_t kMaxTextLength = 256;
    static constexpr size_t kMaxExtensionLength = 15;
    static constexpr int32_t kMaxRecords = 256;

    // Appends the built-in image, then (when both entry points are there and
    // the version is 100) a copy of every valid record of the library; then
    // chooses the current image by the index. Always true.
    bool Collect();
    // Takes the program's splash index setting and chooses by it.
    void Select();
    // Chooses the image at index modulo the count; none for a negative index
    // or an empty set.
    void SelectIndex(int32_t index);
    // Writes the current image's bytes to the path; false when there is none
    // or not all were written.
    bool WriteCurrent(const char* path) const;
    // Reads the current image into image, by the reader its extension names:
    // the bytes go to a file of that extension in a folder of this process's
    // own under tempFolder, which is removed again. False, with image
    // unchanged, when there is no current image or it cannot be read.
    bool ReadCurrent(TBBitmap24& image, const std::string& tempFolder) const;

    // Whether the record can be copied safely: data present, a size above 0
    // and within the bound, texts present or null and within theirs.
    static bool IsValidRecord(const SplashImageRecord* record);

    GetSplashScreensProc getSplashScreens = nullptr;
    GetDllVersionProc getDllVersion = nullptr;
    std::vector<SplashImage> images;
    const SplashImage* current = nullptr;
    int32_t index = 0;
    // Records of the library that were refused.
    int32_t rejected = 0;
};

// The program's splash index: -1 unless the command line gives "-splash N".
extern int32_t theSplashIndexSetting;

// The optional library, loaded only from the program's own folder by its
// absolute path. Null when it is not there or cannot be loaded; the set's
// entry points are looked up from it (either may be missing).
plat::Library* LoadSplashLibrary(SplashImageSet* set, const std::string& programFolder);
// Unloads it and forgets the entry points.
void FreeSplashLibrary(SplashImageSet* set, plat::Library* library);
