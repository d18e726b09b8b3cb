// Progress of reading an input file: the status line shows "Reading: %s" and a
// percentage, and every update pumps window messages so the interface keeps
// answering while a reader runs on the interface thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ReadProgress {
    int32_t active = 0;
    FILE* stream = nullptr;
    int32_t size = -1;  // bytes; -1 before binding
    float scale = 0.0f; // share of the size counted as done before this pass
    std::string path;   // empty when none
    std::string folder; // folder part of the path

    ReadProgress() = default;
    void BindStream(FILE* stream, const char* displayName);
    void BindFile(FILE* stream, const char* path);
    void SetFilePath(const char* path);
    // Each update shows its percentage and pumps the waiting messages; it
    // returns the percentage shown (0..100).
    int Update();
    int UpdateFromOffset(long start);
    int UpdateScaled();
    void Finish();
};

// Hides the percentage and empties the status text.
void ClearReadProgress();
