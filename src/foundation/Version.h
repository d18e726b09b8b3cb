// The program's version, from this one place: every text that shows it (the
// About box, the status line, the title screen, start-up tracing, exported
// files' comments) is built from these.
#pragma once

// The release and its build number.
inline constexpr const char* kProgramVersion = "1.01";
inline constexpr const char* kProgramBuild = "1.01.1395";
// Both together, as file comments and the About box show them.
inline constexpr const char* kProgramVersionText = "1.01 Build 1.01.1395";
