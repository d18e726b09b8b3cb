// BMP files. The reader takes the 12-, 40-, 108- and 124-byte headers, depths 1
// to 32 bits, bottom-up or top-down rows, uncompressed or bit-field data; it
// turns paletted and 16-bit pictures into 24-bit images, keeps 24- and 32-bit
// rows, and refuses any file whose sizes or colour indices do not fit its data.
// The writer always writes 24 bits per pixel.
#pragma once

#include <string>

class TBBitmap24;

// True when the file was read into image; the image is unchanged otherwise.
// Only the refusals of a format it does not read are told to the user (while
// TextureWarningsEnabled is on); damaged files fail silently.
bool ReadFileBMP(TBBitmap24& image, const std::string& path);

// Writes a 24-bit file (alpha dropped); dpi above 0 sets the resolution, else
// the image's own is kept. The file appears only once it is complete: an
// existing file of that name stays as it was when writing fails.
bool WriteFileBMP(const TBBitmap24& image, const std::string& path, float dpi);
