// What the benchmark files of bench_script share.
#pragma once

#include <cstdint>
#include <string>

// The loop of the comparison with Lua and Python, as a script text; its
// rounds.
inline constexpr const char* kLoopScript =
    "int $s, $i; while ($i < 10000000) { $s = $s + $i; $i = $i + 1; }";
inline constexpr int32_t kLoopScriptRounds = 10000000;

// A script of that many lines: globals, functions with locals, nested
// loops, branches, calls and expressions.
std::string GeneratedScript(int32_t lines);

// The child's side of the first-compilation benchmark: compiles the
// generated script twice in this fresh process and prints both times in
// seconds. bench_script --first-compile runs it.
int FirstCompilationChild();
