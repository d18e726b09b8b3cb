// The program settings, one program-wide record. Each field notes the name it
// is stored under and its value when none is stored.
#pragma once

#include <cstdint>

struct AppSettings {
    // "UndoBufferSize": megabytes of undo history kept per document, 1..100.
    int32_t undoBufferSize = 25;

    // The undo buffer size brought into 1..100.
    int32_t GetUndoBufferSize() const;

    // ---- Project-file output ----
    // "IO.OutputEdges": every mesh edge is written, not only creased, rounded
    // and loose ones. "IO.OutputNormals": normals and binormals are written.
    bool outputEdges = false;
    bool outputNormals = false;
};

extern AppSettings theSettings;

