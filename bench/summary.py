#!/usr/bin/env python3
"""Sets the targets of the benchmark runs of `./dev bench` side by side, from the JSON that
kurvo-bench wrote for each run and the start-up bench's line.

Usage: summary.py FOUR_CORES.json TWO_CORES.json THREE_CORES.json XVFB.json STARTUP.txt

The window runs (THREE_CORES offscreen, XVFB in windows) take three cores, the X server a
fourth.
"""
import json
import math
import re
import sys


def counters(path):
    """Every benchmark's counters by "name.counter"; empty when the run left no file."""
    try:
        with open(path) as f:
            runs = json.load(f)["benchmarks"]
    except (OSError, ValueError, KeyError):
        return {}
    found = {}
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        name = re.sub(r"/(iterations|repeats|min_time):[^/]*", "", run["run_name"])
        for key, value in run.items():
            if isinstance(value, (int, float)):
                found[name + "." + key] = value
    return found


def figure(values, name):
    return values.get(name, math.nan)


def main(four_path, two_path, three_path, xvfb_path, startup_path):
    four, two = counters(four_path), counters(two_path)
    three, xvfb = counters(three_path), counters(xvfb_path)
    rows = []

    def row(what, value, limit, unit=""):
        met = "met" if value <= limit else ("NOT MET" if not math.isnan(value) else "not run")
        rows.append((what, f"{value:.3f}{unit}" if unit == "" else f"{value:.2f}{unit}",
                     f"<= {limit:g}{unit}", met))

    for label, values, limit in (("4 cores", four, 0.35), ("2 cores", two, 0.6)):
        one, all_ = figure(values, "Workers.one_ms"), figure(values, "Workers.all_ms")
        workers = figure(values, "Workers.workers")
        row(f"-30000..30000, {label} ({workers:.0f} workers) / 1 worker, wall "
            f"({all_:.0f} / {one:.0f} ms)", all_ / one, limit)
        row(f"-30000..30000, {label}: longest gap between event passes",
            figure(values, "Workers.all_gap_ms"), 16, " ms")
        if figure(values, "Workers.same_pixels") != 1:
            rows.append((f"-30000..30000, {label}: pixels as one worker's", "DIFFER", "same",
                         "NOT MET"))
    for half in ("10", "1000"):
        for counter, how in (("window_wall_ms", "1 worker"), ("window_all_wall_ms", "all cores")):
            x = figure(xvfb, f"Window/{half}.{counter}")
            off = figure(three, f"Window/{half}.{counter}")
            row(f"-{half}..{half}, Xvfb window / offscreen, wall, {how} "
                f"({x:.2f} / {off:.2f} ms)", x / off, 1.1)
        x, without = (figure(xvfb, f"Window/{half}.{c}")
                      for c in ("window_all_wall_ms", "without_all_wall_ms"))
        row(f"-{half}..{half}, Xvfb window / no window in the same process, wall, all cores "
            f"({x:.2f} / {without:.2f} ms)", x / without, 1.1)
        rows.append((f"-{half}..{half}, time in event passes, all cores: Xvfb "
                     f"{figure(xvfb, f'Window/{half}.all_passes_ms'):.2f} ms, offscreen "
                     f"{figure(three, f'Window/{half}.all_passes_ms'):.2f} ms", "", "", ""))
    match = re.search(r"ratio least ([0-9.]+), median ([0-9.]+)", open(startup_path).read()
                      if startup_path else "")
    startup = float(match.group(2)) if match else math.nan
    row("start-up to the first shown window / Qt Widgets hello-world (medians)", startup, 1.3)
    for half, limit in (("10", 16), ("1000", 100)):
        for values, where in ((four, "offscreen"), (three, "offscreen"), (xvfb, "Xvfb")):
            row(f"-{half}..{half}, wheel notch to its last sample, {where}, "
                f"{figure(values, f'WheelNotch/{half}.workers'):.0f} workers (median)",
                figure(values, f"WheelNotch/{half}.median_ms"), limit, " ms")

    width = max(len(r[0]) for r in rows)
    print("\nTargets")
    for what, value, limit, met in rows:
        print(f"  {what:<{width}}  {value:>10}  {limit:>10}  {met}")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
