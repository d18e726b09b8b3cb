#!/usr/bin/env python3
"""Start-up time of the program as a user sees it: from starting the program
to the first frame the object editor draws, with the title screen skipped.

    scripts/measure-startup.py [PROGRAM] [RUNS] [FLOOR]

The first run makes the new user's scripts folder, which holds the example
scripts. With KX_STARTUP_EXAMPLES=1 in the environment the measured runs
start with "Scripts.Preload" on over that folder, so that start-up installs
the examples; with KX_STARTUP_SCRIPTS=N as well, N more script files
(command scripts and mesh plug-ins, each a few lines) go into it.

PROGRAM defaults to build/release/kestrix, RUNS to 7. FLOOR is a plain X and
GLX program that draws one frame and says so (tests/app/bench/FirstGLFrame.cpp,
built beside the program as tests/app/bench/first_gl_frame, the default when
it is there): each run starts it too, one after the other, on the same
display, and its time from starting to its first frame is the reference the
program's figure is given against. Needs xdotool and a display; without
DISPLAY it starts its own Xvfb. A first run registers the
file type and writes the settings (a first start, not counted); the measured
runs start again with those settings, as every later start does.

A run's figure is the wall time from starting the process to the end of
start-up (its "-traceinit" line), plus the program's own time from leaving
the title screen (Mode > Object, chosen through the menu bar as soon as
start-up ends and the title screen is drawn) to its first object editor frame; the time the menu takes to
reach the program is not counted. Beside it: the processor time the program
had used by then, and the wall time to the first frame drawn in its views
whatever the editor (the title screen's, drawn when the window is first
exposed, as the floor draws its own): the like-for-like figure against the
floor, since the object editor's leaves out the wait in which the window is
mapped. Prints each run, minimum and median, in milliseconds, with the
floor's beside them and the ratios.
"""
import re
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_FRAME = "first object editor frame drawn"
ANY_FRAME = "first frame drawn,"
STARTED = "end:   InitInstance()"


def start_xvfb():
    for number in range(70, 99):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            # Without -noreset the server resets after each program, and the
            # next one to start waits for it.
            server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x1024x24", "-noreset"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists("/tmp/.X11-unix/X%d" % number):
                    return server, ":%d" % number
                time.sleep(0.05)
            server.kill()
    sys.exit("no free display for Xvfb")


def cpu_ms(pid):
    """The processor time (user and system, all threads) the process has used."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def one_run(program, display, folder):
    env = dict(os.environ, DISPLAY=display, KESTRIX_CONFIG_DIR=folder,
               XDG_DATA_HOME=os.path.join(folder, "data"), XDG_RUNTIME_DIR=folder)
    env.pop("KESTRIX_HEADLESS", None)
    started = time.monotonic()
    process = subprocess.Popen([program, "-nosplash", "-traceinit"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    figure = None
    ready = None
    shown = None
    try:
        sent = False
        for line in process.stderr:
            if ANY_FRAME in line and shown is None:
                shown = (time.monotonic() - started) * 1000.0
            if STARTED in line:
                ready = (time.monotonic() - started) * 1000.0
            if ready is not None and shown is not None and not sent:
                # Skip the title screen the way a user does: Mode > Object.
                # Sent once the title screen's first frame is read too: the
                # keys take xdotool a fifth of a second or more, and a line read
                # after them would be timed late by that much.
                sent = True
                # The main window, not the trace console ("-traceinit" shows
                # it as a window of its own, "Kestrix Debug Output").
                window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Kestrix($|[^ ]| [^D])"],
                                        env=env, capture_output=True, text=True).stdout.split()
                keys = ["xdotool", "key"] + (["--window", window[0]] if window else []) + ["alt+m", "o"]
                subprocess.run(keys, env=env, stderr=subprocess.DEVNULL)
            if FIRST_FRAME in line:
                drawn = re.search(r"(\d+) ms after the title screen", line)
                if ready is not None and drawn:
                    figure = (ready + float(drawn.group(1)), cpu_ms(process.pid), shown)
                break
    finally:
        process.kill()
        process.wait()
    return figure


def floor_run(floor, display):
    """Milliseconds from starting the floor program to its first frame, and
    the processor time it took."""
    env = dict(os.environ, DISPLAY=display)
    started = time.monotonic()
    process = subprocess.Popen([floor], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    figure = None
    try:
        for line in process.stderr:
            if "first frame drawn" in line:
                figure = ((time.monotonic() - started) * 1000.0, cpu_ms(process.pid))
                break
    finally:
        process.kill()
        process.wait()
    return figure


def summary(name, figures):
    return "%s: median %.0f ms (min %.0f, max %.0f, %d runs)" % (
        name, statistics.median(figures), min(figures), max(figures), len(figures))


def preload_scripts(folder, count):
    """Writes count scripts into a folder beside the settings and turns
    "Scripts.Preload" on over it in the settings the first run wrote."""
    scripts = os.path.join(folder, "scripts")
    os.makedirs(scripts, exist_ok=True)
    for number in range(count):
        if number % 2:
            text = ('#plugin ("object", "mesh", "Shape%d");\n#parameter ("rows", int, 2, 1, 10);\n'
                    '#parameter ("size", float, 1, 0, 5, scale);\n#return ($shape);\nshape $shape;\n' % number)
        else:
            text = ("#command (\"object\");\nint $i, $s;\nwhile ($i < 10) { $s = $s + $i; $i = $i + 1; }\n")
        with open(os.path.join(scripts, "script%02d.vqs" % number), "w") as out:
            out.write(text)
    path = os.path.join(folder, "settings")
    lines = [line for line in open(path).read().split("\n")
             if not line.startswith("Scripts.Preload=") and not line.startswith("Directory.Script=")]
    # The values go into the first key, the program's own.
    first = next(i for i, line in enumerate(lines) if line.startswith("["))
    at = next(i for i, line in enumerate(lines) if i > first and (line.startswith("[") or line == "#end"))
    lines[at:at] = ["Directory.Script=S:" + scripts, "Scripts.Preload=N:1"]
    with open(path, "w") as out:
        out.write("\n".join(lines))


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/release/kestrix"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    floor = sys.argv[3] if len(sys.argv) > 3 else os.path.join(
        os.path.dirname(program), "tests", "app", "bench", "first_gl_frame")
    if not os.access(floor, os.X_OK):
        floor = None
    server = None
    display = os.environ.get("DISPLAY")
    if not display:
        server, display = start_xvfb()
    folder = tempfile.mkdtemp(prefix="kx-startup-")
    try:
        one_run(program, display, folder)
        scripts = int(os.environ.get("KX_STARTUP_SCRIPTS", "0"))
        examples = os.environ.get("KX_STARTUP_EXAMPLES", "") == "1"
        if scripts or examples:
            preload_scripts(folder, scripts)
            shipped = len([name for name in os.listdir(os.path.join(folder, "scripts"))
                           if name.endswith(".vqs")]) - scripts
            print("with Scripts.Preload on over %d scripts and %d examples" % (scripts, shipped))
        if floor:
            floor_run(floor, display)
        figures, cpus, floors, floor_cpus, firsts = [], [], [], [], []
        for number in range(runs):
            figure = one_run(program, display, folder)
            if figure is None:
                sys.exit("run %d: the object editor drew no frame" % (number + 1))
            figures.append(figure[0])
            cpus.append(figure[1] or 0.0)
            if figure[2] is not None:
                firsts.append(figure[2])
            line = "run %d: %.0f ms (processor %.0f ms; first frame of any editor %s ms)" % (
                number + 1, figure[0], figure[1] or 0.0, "%.0f" % figure[2] if figure[2] is not None else "-")
            if floor:
                reference = floor_run(floor, display)
                if reference is None:
                    sys.exit("run %d: the floor program drew no frame" % (number + 1))
                floors.append(reference[0])
                floor_cpus.append(reference[1] or 0.0)
                line += ", plain GL program %.0f ms (processor %.0f ms)" % reference
            print(line)
        print("load: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        print(summary("start to first object editor frame", figures))
        print(summary("  its processor time", cpus))
        if firsts:
            print(summary("start to the first frame drawn (the title screen's)", firsts))
        if floors:
            print(summary("plain GL program to its first frame", floors))
            print(summary("  its processor time", floor_cpus))
            print("ratio of the medians %.2f, of the minimums %.2f; processor time, medians %.2f" % (
                statistics.median(figures) / statistics.median(floors), min(figures) / min(floors),
                statistics.median(cpus) / max(statistics.median(floor_cpus), 1.0)))
            if firsts:
                print("first frame of any editor against the plain program's: medians %.2f, minimums %.2f" % (
                    statistics.median(firsts) / statistics.median(floors), min(firsts) / min(floors)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if server:
            server.kill()


if __name__ == "__main__":
    main()
