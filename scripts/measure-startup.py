#!/usr/bin/env python3
"""Start-up time of the program as a user sees it: from starting the program
to the first frame the object editor draws, with the title screen skipped.

    scripts/measure-startup.py [PROGRAM] [RUNS]

PROGRAM defaults to build/release/kestrix, RUNS to 7. Needs xdotool and a
display; without DISPLAY it starts its own Xvfb. A first run registers the
file type and writes the settings (a first start, not counted); the measured
runs start again with those settings, as every later start does.

A run's figure is the wall time from starting the process to the end of
start-up (its "-traceinit" line), plus the program's own time from leaving
the title screen (Mode > Object, chosen through the menu bar as soon as
start-up ends) to its first object editor frame; the time the menu takes to
reach the program is not counted. Prints each run and the median, in
milliseconds.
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
STARTED = "end:   InitInstance()"


def start_xvfb():
    for number in range(70, 99):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x1024x24"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists("/tmp/.X11-unix/X%d" % number):
                    return server, ":%d" % number
                time.sleep(0.05)
            server.kill()
    sys.exit("no free display for Xvfb")


def one_run(program, display, folder):
    env = dict(os.environ, DISPLAY=display, KESTRIX_CONFIG_DIR=folder,
               XDG_DATA_HOME=os.path.join(folder, "data"), XDG_RUNTIME_DIR=folder)
    env.pop("KESTRIX_HEADLESS", None)
    started = time.monotonic()
    process = subprocess.Popen([program, "-nosplash", "-traceinit"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    figure = None
    ready = None
    try:
        for line in process.stderr:
            if STARTED in line:
                ready = (time.monotonic() - started) * 1000.0
                # Skip the title screen the way a user does: Mode > Object.
                window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Kestrix"],
                                        env=env, capture_output=True, text=True).stdout.split()
                keys = ["xdotool", "key"] + (["--window", window[0]] if window else []) + ["alt+m", "o"]
                subprocess.run(keys, env=env, stderr=subprocess.DEVNULL)
            elif FIRST_FRAME in line:
                drawn = re.search(r"(\d+) ms after the title screen", line)
                if ready is not None and drawn:
                    figure = ready + float(drawn.group(1))
                break
    finally:
        process.kill()
        process.wait()
    return figure


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/release/kestrix"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    server = None
    display = os.environ.get("DISPLAY")
    if not display:
        server, display = start_xvfb()
    folder = tempfile.mkdtemp(prefix="kx-startup-")
    try:
        one_run(program, display, folder)
        figures = []
        for number in range(runs):
            figure = one_run(program, display, folder)
            if figure is None:
                sys.exit("run %d: the object editor drew no frame" % (number + 1))
            figures.append(figure)
            print("run %d: %.0f ms" % (number + 1, figure))
        print("start to first object editor frame: median %.0f ms (min %.0f, max %.0f, %d runs)"
              % (statistics.median(figures), min(figures), max(figures), runs))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if server:
            server.kill()


if __name__ == "__main__":
    main()
