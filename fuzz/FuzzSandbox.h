// The fence around a fuzzer whose inputs are programs: after ConfineFuzzer
// the process (and every process it starts) may create, write, truncate,
// rename or remove files only beneath the scratch folder and the folders
// libFuzzer writes its findings to, and may start no program but the
// sanitizers' symbolizer. Reading stays free. The kernel keeps the fence
// (Landlock) until the process ends; nothing can lift it.
#pragma once

// Puts the fence up for a fuzzer started with these arguments (libFuzzer's
// own: the first folder named is the corpus it adds to, -artifact_prefix
// and -exact_artifact_path where it saves failing inputs). A parent that
// only starts -jobs is left alone: its children put up their own. Ends the
// process with a message when the kernel cannot fence it.
void ConfineFuzzer(int argc, char** argv, const char* scratchFolder);
