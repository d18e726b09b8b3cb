// Readers and writers of the GIF, PNG and JPEG image files. Each reader fills an
// existing image and leaves it unchanged when it fails; each writer builds the
// whole file beside the target and puts it in place only once it is complete,
// so a failed write leaves an existing file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TBBitmap24;

// The first picture of a GIF file. A picture with a transparent colour becomes
// a 32-bit image (alpha 0 there, 255 elsewhere), any other a 24-bit one; colour
// indices without a table entry are black, and pixels that damaged or missing
// picture data never reached are all zero bytes; a picture far larger than the
// rest of the file could hold fails. Only an extension cut short is told to the
// user.
bool ReadFileGIF(TBBitmap24& image, const std::string& path);

// Every PNG becomes a 32-bit image with resolution 0, 16-bit samples scaled to
// 8 bits; samples are sRGB unless the file gives its gamma. Failures to
// allocate or to decode (a declared size the file cannot hold among them) are
// told to the user; a file that is not a PNG fails silently.
bool ReadFilePNG(TBBitmap24& image, const std::string& path);

// Every JPEG becomes a 24-bit image (grey and CMYK pictures are converted) with
// the resolution of the file's density, 2834 pixels per metre when it has none.
// Errors of the codec, a declared size the file cannot hold, and arithmetic
// coding fail silently; the codec's warnings go to the "JPEG Error" box.
bool ReadFileJPEG(TBBitmap24& image, const std::string& path);

// A 32-bit image written without keepAlpha becomes a 3-channel file. dpi above 0
// records 1 + dpi * 39.3701 pixels per metre in a pHYs chunk. Failures are told
// to the user.
bool WriteFilePNG(const TBBitmap24& image, const std::string& path, bool keepAlpha, float dpi);

// Baseline JPEG of the given quality (1 to 100), alpha dropped; dpi above 0 sets
// the density in dots per inch. The codec's errors and warnings are shown in the
// "JPEG Error" box.
bool WriteFileJPEG(const TBBitmap24& image, const std::string& path, int32_t quality, float dpi);

// The same baseline JPEG, without a density, made in memory (a movie's
// frames): *out holds the whole picture on JPEG_ENCODED. A picture that would
// take more than maxBytes is given up (JPEG_TOO_LARGE), never cut short; the
// codec's errors fail silently (JPEG_FAILED), the caller tells them.
enum JpegEncodeResult { JPEG_ENCODED, JPEG_TOO_LARGE, JPEG_FAILED };
JpegEncodeResult EncodeJPEG(const TBBitmap24& image, int32_t quality, size_t maxBytes, std::vector<uint8_t>* out);
