// The readers of outside input, each behind one entry that takes raw bytes.
// The fuzzers and the replay test call the same entries, so an input that once
// failed keeps being read by exactly the code that failed on it.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzTarget {
    const char* name;
    void (*run)(const uint8_t* data, size_t size);
    // The input is a program that runs: its fuzzer confines the process's
    // writes to the scratch folder and starts no other program
    // (FuzzSandbox.h).
    bool confined = false;
};

// Every target, ending with a null name.
extern const FuzzTarget FuzzTargets[];
// The target of that name, or null.
const FuzzTarget* FindFuzzTarget(const char* name);
// Puts the program into the state a reader expects (headless, an OS
// container); safe to call more than once.
void PrepareFuzzing();
// The folder of this process's scratch files (made at the first call).
const char* FuzzScratchFolder();
