#!/usr/bin/env python3
"""Turns a benchmark executable's JSON results into the rows bench.sh prints.

Usage: bench-rows.py RESULTS.json

One line per run, in the order run:
  "NAME",ITERATIONS,REAL,CPU,UNIT,BYTES_PER_SECOND,ITEMS_PER_SECOND,"LABEL"
The CSV reporter of the benchmark library stops a run at the first benchmark
whose counters the header of the first one did not name, so the results are
written as JSON and read here. Runs that failed are told on standard error;
spreads in percent (the _cv aggregates) are left out.
A file cut short (the executable stopped) gives the runs it completed.
"""
import json
import sys


def load(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    try:
        return json.loads(text)
    except ValueError:
        pass
    # Cut short: keep the runs written whole.
    end = text.rfind("\n    }")
    if end < 0:
        return {}
    try:
        return json.loads(text[: end + 6] + "\n  ]\n}")
    except ValueError:
        return {}


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for run in load(sys.argv[1]).get("benchmarks", []):
        name = run.get("name", "")
        if run.get("error_occurred"):
            print(f"{name}: {run.get('error_message', 'failed')}", file=sys.stderr)
            continue
        # A spread in percent is not a time.
        if run.get("aggregate_unit") == "percentage":
            continue
        fields = [
            f'"{name}"',
            str(run.get("iterations", "")),
            str(run.get("real_time", "")),
            str(run.get("cpu_time", "")),
            run.get("time_unit", "ns"),
            str(run.get("bytes_per_second", "")),
            str(run.get("items_per_second", "")),
            '"' + run.get("label", "").replace('"', "'").replace(",", ";") + '"',
        ]
        print(",".join(fields))
    return 0


if __name__ == "__main__":
    sys.exit(main())
