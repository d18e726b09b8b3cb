#include "model/ImageFiles.h"

#include "foundation/Trace.h"
#include "model/Bitmap.h"

// No decoder or encoder for these formats is built in yet: every call fails
// cleanly and the caller shows its own failure message.

bool ReadFileGIF(TBBitmap24&, const std::string& path)
{
    DebugPrint("ReadFileGIF: no GIF reader in this build: %s", path.c_str());
    return false;
}

bool ReadFilePNG(TBBitmap24&, const std::string& path)
{
    DebugPrint("ReadFilePNG: no PNG reader in this build: %s", path.c_str());
    return false;
}

bool ReadFileJPEG(TBBitmap24&, const std::string& path)
{
    DebugPrint("ReadFileJPEG: no JPEG reader in this build: %s", path.c_str());
    return false;
}

bool WriteFilePNG(const TBBitmap24&, const std::string& path, bool, float)
{
    DebugPrint("WriteFilePNG: no PNG writer in this build: %s", path.c_str());
    return false;
}

bool WriteFileJPEG(const TBBitmap24&, const std::string& path, int32_t, float)
{
    DebugPrint("WriteFileJPEG: no JPEG writer in this build: %s", path.c_str());
    return false;
}
