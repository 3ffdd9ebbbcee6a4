#!/usr/bin/env python3
"""Times a save of a new preset and a pack's rename with two builds of the probe, side by side.

    python3 scripts/measure-library-changes.py BEFORE_PROBE NOW_PROBE [--runs 6] [--presets 2000] [--dir DIR]

Each change runs as `quenloft_probe library ROOT SETTINGS ...` on a library of its own (the
oracles' library: a pack "Pads" of --presets presets with their records, favourites and a
thumbnail, and a pack "Padsy"): `save Pads New tone.wav`, a new preset into the large pack, and
`rename-pack Pads "Pads Two"`. The two probes take turns, the one that goes first changing from
run to run, and every run writes its library anew under DIR (by default the temporary folder: keep
it on the disk being measured, not in memory) and syncs the disk before the timed process starts,
so that no run waits for another's writes. Prints each change's wall time, the median of the runs
with their range, and the load average before and after.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "oracles"))
from library_crash import make_library  # noqa: E402

CHANGES = [("save of a new preset", ["save", "Pads", "New", "tone.wav"]),
           ("rename of a {presets:,}-preset pack", ["rename-pack", "Pads", "Pads Two"])]


def timed(probe, base, args, env):
    """The wall time of one change on the library at base."""
    os.sync()
    start = time.perf_counter()
    result = subprocess.run([probe, "library", "R", "S"] + args, cwd=base, env=env,
                            capture_output=True, text=True, timeout=600)
    elapsed = time.perf_counter() - start
    lines = result.stdout.strip().splitlines()
    if result.returncode != 0 or not lines or lines[-1] != "ok":
        sys.exit("%s %s answered %r (exit %d): %s" % (probe, " ".join(args), lines[-1:], result.returncode, result.stderr.strip()))
    return elapsed


def shown(times):
    return "%.3f s (%.3f-%.3f)" % (statistics.median(times), min(times), max(times))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before", help="the probe of the build before")
    parser.add_argument("now", help="the probe of the build now")
    parser.add_argument("--runs", type=int, default=6)
    parser.add_argument("--presets", type=int, default=2000)
    parser.add_argument("--dir", default=None, help="where the libraries are written (default: the temporary folder)")
    options = parser.parse_args()
    probes = {"before": os.path.abspath(options.before), "now": os.path.abspath(options.now)}
    for probe in probes.values():
        if not os.access(probe, os.X_OK):
            sys.exit("not a program: " + probe)

    work = tempfile.mkdtemp(prefix="ql-library-changes-", dir=options.dir)
    # The probes' own home and settings lie in the work folder too: nothing of the user's is touched.
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    os.makedirs(env["XDG_CONFIG_HOME"])
    times = {(change, build): [] for change, _ in CHANGES for build in probes}
    load_before = os.getloadavg()
    try:
        for run in range(options.runs):
            order = ["before", "now"] if run % 2 == 0 else ["now", "before"]
            for change, args in CHANGES:
                for build in order:
                    base = os.path.join(work, "library")
                    make_library(base, options.presets)
                    times[(change, build)].append(timed(probes[build], base, args, env))
                    shutil.rmtree(base)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()

    print("load average %.1f / %.1f / %.1f before, %.1f / %.1f / %.1f after; wall time, median of %d runs with their range"
          % (load_before + load_after + (options.runs,)))
    print("| change | before | now |")
    print("|---|---|---|")
    for change, _ in CHANGES:
        print("| %s | %s | %s |" % (change.format(presets=options.presets), shown(times[(change, "before")]), shown(times[(change, "now")])))


if __name__ == "__main__":
    main()
