#!/usr/bin/env bash
# The command-name check over a small tree made here: a header with two
# families, and sources that write their numbers bare or by name. It must pass
# the named forms and name every bare one with its file and line.
set -uo pipefail

check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-command-names.py
ROOT=
source "$(dirname "$0")/planted.sh"

# expect CODE PATTERN...: the check's exit code must be CODE and its output
# must hold every pattern.
expect() {
    local code=$1
    shift
    expect_run "$code" "$(printf '%s\n' "$@")" python3 "$check" "$tree"
}

plant src/foundation/CommandIds.h \
    'enum CommandId : int {' \
    '    // Range 201-299: edit' \
    '    CMD_EDIT_CUT = 201,' \
    '    CMD_EDIT_PASTE_SPECIAL = 217,' \
    '    // Range 11000-11099: player' \
    '    CMD_PLAY = 11020,' \
    '    // Range 1001-1099: window' \
    '    CMD_WINDOW_NEW = 1001,' \
    '};' \
    '// Range -199 to -1: keys' \
    'enum KeyName : int { KEY_DELETE = -1 };'

# The named forms pass; numbers outside the ranges, in comments and strings,
# and the dialogs' own control ids pass too.
plant src/edit/Editor.cpp \
    'int Handle(int command) {' \
    '    switch (command) {' \
    '    case CMD_EDIT_CUT: return 1;  // case 201: in a comment' \
    '    case 7: return 2;' \
    '    }' \
    '    if (command == CMD_PLAY) SendCommandTo(frame, CMD_PLAY, 0);' \
    '    tools->SetRadio(CMD_PLAY, CMD_PLAY + 7, command, 0);' \
    '    Print("case 201: is a string");' \
    '    return width == 400;' \
    '}' \
    'constexpr KeyEntry kKeyMap[] = {' \
    '    {CtrlShift('"'"'V'"'"'), CMD_EDIT_PASTE_SPECIAL, false},' \
    '    {'"'"'x'"'"', CMD_EDIT_CUT, false},' \
    '};'
plant src/dialogs/Box.cpp 'int Box::Command(int id) { switch (id) { case 1001: return 1; } return 0; }'
expect 0

# Each planted literal is named with its file and line.
plant src/edit/Planted.cpp \
    'int Planted(int command, int key) {' \
    '    switch (command) {' \
    '    case 201: return 1;' \
    '    }' \
    '    SendCommandTo(frame, 11020, 0);' \
    '    tools->SetRadio(11020, 11027, command, 0);' \
    '    if (command >= 201 && command <= 299) return 2;' \
    '    return 0;' \
    '}' \
    'constexpr KeyEntry kKeyMap[] = {' \
    '    {-149, CMD_EDIT_PASTE_SPECIAL, false},' \
    '    {'"'"'x'"'"', 201, false},' \
    '};'
expect 1 'src/edit/Planted.cpp:3:' 'src/edit/Planted.cpp:5:' 'src/edit/Planted.cpp:6:' \
    'src/edit/Planted.cpp:7:' 'src/edit/Planted.cpp:11:' 'src/edit/Planted.cpp:12:' '6 line(s)'

# The same lines with names pass again.
plant src/edit/Planted.cpp \
    'int Planted(int command, int key) {' \
    '    switch (command) {' \
    '    case CMD_EDIT_CUT: return 1;' \
    '    }' \
    '    SendCommandTo(frame, CMD_PLAY, 0);' \
    '    return 0;' \
    '}'
expect 0

# A bare number in a test counts as much as one in the program.
plant tests/edit/EditorTest.cpp 'TEST(Editor, Cut) { EXPECT_EQ(Command(201), 1); }'
expect 1 'tests/edit/EditorTest.cpp:1:' '1 line(s)'

if [ "$failures" != 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "command-name check: all planted cases behave"
