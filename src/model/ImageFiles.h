// Readers and writers of the GIF, PNG and JPEG image files. Each reader fills an
// existing image and leaves it unchanged when it fails; each writer writes the
// whole file or fails. They report failure by their result only: the caller
// decides what to tell the user.
#pragma once

#include <cstdint>
#include <string>

class TBBitmap24;

bool ReadFileGIF(TBBitmap24& image, const std::string& path);
bool ReadFilePNG(TBBitmap24& image, const std::string& path);
bool ReadFileJPEG(TBBitmap24& image, const std::string& path);

// dpi above 0 records that resolution in the file.
bool WriteFilePNG(const TBBitmap24& image, const std::string& path, bool keepAlpha, float dpi);
bool WriteFileJPEG(const TBBitmap24& image, const std::string& path, int32_t quality, float dpi);
