// Small helpers shared by the chunk readers and writers of this folder.
#pragma once

#include "foundation/GPScan.h"
#include "foundation/FormatNumber.h"
#include "projectfile/ProjectReader.h"
#include "projectfile/ProjectWriter.h"

#include <functional>
#include <string>

inline int32_t CurrentToken() { return ProjectReader.scanner->kind; }

inline void PutIntToken(int32_t value)
{
    WriteSeparator();
    WriteToken(std::to_string(value));
}

inline void PutNumberToken(float value)
{
    WriteSeparator();
    char buffer[kFormatNumberSize];
    WriteToken(FormatNumber(buffer, 5, value));
}

// "keyword { }": a flag that is set.
inline void WriteFlagChunk(int32_t keyword)
{
    OpenChunk(keyword);
    CloseChunk();
}

// "keyword { word }" with a bare word.
inline void WriteWordChunk(int32_t keyword, const char* word)
{
    OpenChunk(keyword);
    WriteSeparator();
    WriteToken(word);
    CloseChunk();
}

inline void WritePointChunk(int32_t keyword, const Point3& p)
{
    OpenChunk(keyword);
    WriteSeparator();
    WritePoint3(p.x, p.y, p.z);
    CloseChunk();
}

