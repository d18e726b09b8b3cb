#!/usr/bin/env python3
"""Fails when a command, tool, timeline id or key is written as a bare number.

Every such number has a name in src/foundation/CommandIds.h, whose families
state the numbers they own ("Range FIRST-LAST" lines). This script reads
the names and ranges and looks through the C++ files of src/ and tests/ for a
number that has a name (or lies in a block of numbered entries, *_FIRST to
*_LAST) written where a command or key goes:

  - a case label (case 201:),
  - an argument of a call that sends, handles or shows a command
    (SendCommandTo(frame, 152, 0), tools->SetRadio(11020, 11027, ...)),
  - a comparison of a command-like value with a literal (id >= 601,
    event->code == 2101),
  - a key-map entry whose key is a bare number ({-149, CMD_EDIT_PASTE_SPECIAL}).

Each finding is printed as "file:line: text" and the exit status is 1.

  scripts/check-command-names.py [ROOT]     ROOT holds src/ and tests/
"""
import os
import re
import sys

HEADER = "src/foundation/CommandIds.h"

# Places where a number of a range is not a command: each entry is a path
# prefix (relative to ROOT), the numbers it covers (None: every range), and
# why.
ALLOWED = [
    # The dialogs number their own controls from 1000 up; those numbers are
    # the dialog's fields, not commands, and share the Window, Render and
    # timeline ranges only by chance.
    ("src/dialogs/", (1000, 1999), "dialog control ids"),
    ("tests/dialogs/", (1000, 1999), "dialog control ids"),
    ("tests/support/", (1000, 1999), "dialog control ids of the dialog harness"),
    ("tests/app/FltkDialog", (1000, 1999), "dialog control ids"),
    ("tests/app/DialogRunnerTest.cpp", (1000, 1999), "dialog control ids"),
    ("src/app/BaseDialog", (1000, 1999), "dialog control ids"),
    ("src/app/DialogRunner", (1000, 1999), "dialog control ids"),
    ("src/platform/", None, "the window system layer numbers its own controls and messages"),
    ("tests/platform/", None, "the window system layer numbers its own controls and messages"),
    # The project file's keyword table stores keyword numbers, which files
    # name; they are not commands.
    ("src/projectfile/", None, "stored keyword numbers of the project file"),
    ("tests/projectfile/", None, "stored keyword numbers of the project file"),
]

CALLS = (
    "SendCommand", "PostCommand", "SendCommandTo", "PostCommandTo", "SendToFrame", "PostToFrame",
    "SendToMainWindow", "SendAcceleratorCommand", "AcceleratorCommandEnabled", "SetRadio",
    "SetButtonState", "FindButton", "Command", "HandleBaseCommand", "HandleViewCommand",
    "IsCommand", "Send", "Post", "SendCommandEvent", "ToolOfCommand", "ModeOfCommand",
    "Enable", "EnableAll", "Check", "EnableMenuItem", "CheckMenuItem", "IsMenuItemEnabled",
    "IsMenuItemChecked", "MenuItemState", "Item", "AppendMenu", "AppendMenuItem", "GetMenuState",
    "HandleRenderCommand", "HandleMeshCommand", "HandleMorphCommand", "RunScriptCommand", "enable", "check",
    "send", "ChooseMenuItem",
)
# Calls whose first argument alone is the command (the rest are positions or
# parameters): a test fixture's Send(command) or Post(message, x, y).
FIRST_ARGUMENT_CALLS = ("Send", "Post")
# Set and GetState only on the toolbars (theGlobalToolbar.Set(151, ...)).
TOOLBAR_CALLS = ("Set", "GetState", "SetState", "Get", "Find")

COMMANDLIKE = re.compile(r"(?:\b(?:id|command|cmd|button|which|downCommand|upCommand|Command)\b|(?:->|\.)code\b)\s*$")


def read_header(root):
    """The named numbers, the blocks (FIRST..LAST, BASE..end of its range)
    whose members are named by offset, and the key ranges."""
    text = open(os.path.join(root, HEADER), encoding="utf-8").read()
    ranges, keys = [], []
    for m in re.finditer(r"Range\s+(-?\d+)\s*(?:-|to)\s*(-?\d+)", text):
        a, b = int(m.group(1)), int(m.group(2))
        (keys if a < 0 else ranges).append((min(a, b), max(a, b)))
    values = {m.group(1): int(m.group(2)) for m in re.finditer(r"\b(CMD_\w+)\s*=\s*(\d+)", text)}
    blocks = []
    for name, first in values.items():
        if name.endswith("_FIRST") and name[:-6] + "_LAST" in values:
            blocks.append((first, values[name[:-6] + "_LAST"]))
        elif name.endswith("_BASE"):
            end = next((b for a, b in ranges if a <= first <= b), first)
            blocks.append((first, end))
    return set(values.values()), blocks, ranges, keys


def strip(line, state):
    """The line with comments, strings and character literals blanked;
    state carries an open block comment across lines."""
    out = []
    i, n = 0, len(line)
    while i < n:
        if state["block"]:
            j = line.find("*/", i)
            if j < 0:
                return "".join(out)
            state["block"] = False
            i = j + 2
            continue
        c = line[i]
        if line.startswith("//", i):
            break
        if line.startswith("/*", i):
            state["block"] = True
            i += 2
            continue
        if c in "\"'":
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            out.append(c + " " * max(0, j - i - 1) + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def call_args(text, start):
    """The text between the parenthesis at start and its match (or the line's end)."""
    depth, i = 0, start
    while i < len(text):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
        i += 1
    return text[start + 1:]


NUMBER = re.compile(r"(?<![\w.])(-?\d+)(?![\w.])")
CASE = re.compile(r"\bcase\s+(-?\d+)\s*(?:\.\.\.\s*(-?\d+)\s*)?:")
CALL = re.compile(r"\b(\w+)\s*\(")
COMPARE_RIGHT = re.compile(r"([\w\->.\[\]]+)\s*(==|!=|<=|>=|<|>)\s*(-?\d+)(?![\w.])")
COMPARE_LEFT = re.compile(r"(?<![\w.])(-?\d+)\s*(==|!=|<=|>=)\s*([\w\->.]+)")
KEYMAP = re.compile(r"\{\s*(-?\d+|'[^']*')\s*,\s*(CMD_\w+|\d{3,5}\s*,\s*(?:true|false))\b")
# The start of a key table: a variable or type whose name speaks of keys.
# A command stored or sent: event.code = 206, clickCommand = 1909,
# kListItemsCommand = 254, SendMessage(window, WM_COMMAND, 301, 0).
ASSIGNMENT = re.compile(r"(?:(?:->|\.)code|\b\w*[Cc]ommand)\s*=\s*(\d+)(?![\w.])")
MESSAGE = re.compile(r"\b(?:WM|WE)_COMMAND\s*,\s*(\d+)(?![\w.])")
# Arithmetic on a command: command - 401, event->code - 2104.
ARITHMETIC = re.compile(r"(\b(?:id|command|cmd|button)\b|(?:->|\.)code\b)\s*[-+]\s*(\d+)(?![\w.])")
KEY_TABLE = re.compile(r"\b\w*Key\w*\b[^=;(]*\[\s*\w*\s*\]\s*=\s*\{")
KEY_COMPARE = re.compile(r"\bkey\s*(==|!=)\s*(-?\d+)(?![\w.])")


def allowed(rel, value):
    for prefix, span, _why in ALLOWED:
        if rel.startswith(prefix) and (span is None or span[0] <= value <= span[1]):
            return True
    return False


def scan(root):
    named, blocks, _ranges, keys = read_header(root)

    def is_command(v):
        return v in named or any(a <= v <= b for a, b in blocks)

    def is_key(v):
        return any(a <= v <= b for a, b in keys) or 1 <= v <= 26

    findings = []
    for top in ("src", "tests"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".cpp", ".h", ".cc", ".hpp")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if rel == HEADER:
                    continue
                state = {"block": False}
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, raw in enumerate(f, 1):
                        line = strip(raw.rstrip("\n"), state)
                        hits = set()
                        for m in CASE.finditer(line):
                            for g in m.groups():
                                if g is not None and is_command(int(g)):
                                    hits.add(int(g))
                        for m in CALL.finditer(line):
                            fn = m.group(1)
                            if fn not in CALLS and fn not in TOOLBAR_CALLS:
                                continue
                            if fn in TOOLBAR_CALLS and not re.search(r"(?:[Tt]oolbar|\bbar|tools)\s*(?:\.|->)\s*$",
                                                                     line[:m.start(1)]):
                                continue
                            args = call_args(line, m.end() - 1)
                            if "WM_" in args:
                                continue  # a window message and its coordinates
                            if fn in FIRST_ARGUMENT_CALLS:
                                args = args.split(",")[0]
                            for n in NUMBER.findall(args):
                                if is_command(int(n)):
                                    hits.add(int(n))
                        for m in COMPARE_RIGHT.finditer(line):
                            if COMMANDLIKE.search(m.group(1)) and is_command(int(m.group(3))):
                                hits.add(int(m.group(3)))
                        for pattern in (ASSIGNMENT, MESSAGE):
                            for m in pattern.finditer(line):
                                if is_command(int(m.group(1))):
                                    hits.add(int(m.group(1)))
                        for m in ARITHMETIC.finditer(line):
                            if is_command(int(m.group(2))):
                                hits.add(int(m.group(2)))
                        for m in COMPARE_LEFT.finditer(line):
                            if COMMANDLIKE.search(m.group(3) + " ") is None:
                                if not re.search(r"\b(?:id|command|cmd|code|button)\b", m.group(3)):
                                    continue
                            if is_command(int(m.group(1))):
                                hits.add(int(m.group(1)))
                        if KEY_TABLE.search(line):
                            state["keys"] = True
                        for m in (KEYMAP.finditer(line) if state.get("keys") else ()):
                            key = int(m.group(1)) if not m.group(1).startswith("'") else None
                            cmd = m.group(2).split(",")[0].strip()
                            if cmd.startswith("CMD_") or is_command(int(cmd)):
                                if key is not None and (is_key(key) or key < 0):
                                    hits.add(key)
                                if not cmd.startswith("CMD_"):
                                    hits.add(int(cmd))
                        for m in KEY_COMPARE.finditer(line):
                            if int(m.group(2)) < 0 and is_key(int(m.group(2))):
                                hits.add(int(m.group(2)))
                        if state.get("keys") and "};" in line:
                            state["keys"] = False
                        hits = {v for v in hits if not allowed(rel, v)}
                        if hits:
                            findings.append(f"{rel}:{number}: {raw.strip()}")
    return findings


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    findings = scan(root)
    for f in findings:
        print(f)
    if findings:
        print(f"{len(findings)} line(s) write a command, tool, timeline id or key as a number; "
              f"use its name from {HEADER}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
