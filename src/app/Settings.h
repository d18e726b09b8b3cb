// The program settings, one program-wide record. Each field notes the name it
// is stored under and its value when none is stored.
#pragma once

#include <cstdint>

struct AppSettings {
    // "UndoBufferSize": megabytes of undo history kept per document, 1..100.
    int32_t undoBufferSize = 25;

    // The undo buffer size brought into 1..100.
    int32_t GetUndoBufferSize() const;
};

extern AppSettings theSettings;
