#!/usr/bin/env python3
"""A pack rename killed for real at each of its rename() calls, and two processes on one library.

Runs `quenloft_probe library ROOT SETTINGS ...` under strace, which kills the process with SIGKILL
at the n-th rename() it makes, then lets a new process start over the same folders (the start-up
recovery) and checks that every file is byte for byte as before the rename or as after it, that
the library is consistent (every preset's sample found, every preset listed in its pack's records,
every favourite pointing at a preset, no hidden temporary file or scratch folder left), and that
only the old or only the new pack is listed. Then two processes on one library: a save that loaded
its sample before another process renamed the pack, and a save while another process holds the
library, must never write a preset naming a missing sample while answering success.

usage: library_crash.py PATH_TO_QUENLOFT_PROBE
"""
import os
import shutil
import subprocess
import sys
import tempfile

PRESETS = 40


def make_library(base):
    root = os.path.join(base, "R")
    settings = os.path.join(base, "S")
    pads = os.path.join(root, "Pads")
    os.makedirs(os.path.join(pads, "sampleDependencies"))
    os.makedirs(os.path.join(root, "Padsy"))
    os.makedirs(os.path.join(settings, "thumbs"))
    with open(os.path.join(pads, "sampleDependencies", "kick.wav"), "wb") as f:
        f.write(b"RIFF kick")
    pack_record = '[{"author": "Orrin Audio"} ,  {"plugin":"grain"}]'
    for folder in (pads, os.path.join(root, "Padsy")):
        with open(os.path.join(folder, "metadataPack.json"), "w") as f:
            f.write(pack_record)
    records = []
    for i in range(PRESETS):
        name = "P%03d" % i
        records.append('{"name": "%s", "author": "A", "pack": "Pads", "description": "", "tags": ["Pad"]}' % name)
        with open(os.path.join(pads, name + ".orrin"), "w") as f:
            f.write('{"presetName": "%s", "file1": "Pads/sampleDependencies/kick.wav", "genericSampleRoot": true}' % name)
    with open(os.path.join(pads, "metadata.json"), "w") as f:
        f.write("[" + ", ".join(records) + "]")
    with open(os.path.join(root, "Padsy", "metadata.json"), "w") as f:
        f.write("[]")
    with open(os.path.join(root, "favsCache.json"), "w") as f:
        f.write("[" + ", ".join('"Pads/P%03d"' % i for i in range(0, PRESETS, 10)) + ', "Padsy/Cold"]')
    with open(os.path.join(settings, "thumbs", "Pads.png"), "wb") as f:
        f.write(b"pads picture")
    return root, settings


def snapshot(base):
    files = {}
    for folder, dirs, names in os.walk(base):
        for name in dirs + names:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, base)
            if os.path.isdir(path):
                files[rel] = None
            else:
                with open(path, "rb") as f:
                    files[rel] = f.read()
    return files


def probe(exe, base, *args, env=None, stdin=None):
    return subprocess.run([exe, "library", os.path.join(base, "R"), os.path.join(base, "S")] + list(args),
                          capture_output=True, text=True, env=env, input=stdin, timeout=600)


def last_line(result):
    lines = result.stdout.strip().splitlines()
    return lines[-1] if lines else ""


def check_consistent(exe, base, failures, what):
    result = probe(exe, base, "check")
    lines = result.stdout.strip().splitlines()
    if not lines or lines[-1] != "ok":
        failures.append("%s: check did not end ok: %r" % (what, lines[-1:] or result.stderr))
        return []
    for line in lines:
        bad = (line.startswith("preset ") and (" exists=no" in line or " listed=no" in line)) \
            or (line.startswith("favourite ") and " exists=no" in line and not line.startswith("favourite Padsy/")) \
            or line.startswith("leftover ")
        if line.startswith("record "):
            name, pack = line[len("record "):].rsplit(" pack=", 1)
            bad = name.split("/")[0] != pack
        if bad:
            failures.append("%s: %s" % (what, line))
    return [line[len("pack "):] for line in lines if line.startswith("pack ")]


def traced_env():
    # LeakSanitizer cannot run under ptrace; the processes strace runs skip its check at exit.
    # A sanitizer build leaks-checks by default, ASAN_OPTIONS set or not.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = (env["ASAN_OPTIONS"] + ":" if env.get("ASAN_OPTIONS") else "") + "detect_leaks=0"
    return env


def renames_of(exe, base):
    log = os.path.join(base, "strace.log")
    subprocess.run(["strace", "-f", "-qq", "-e", "trace=rename", "-o", log, exe, "library",
                    os.path.join(base, "R"), os.path.join(base, "S"), "rename-pack", "Pads", "Pads Two"],
                   capture_output=True, check=True, timeout=600, env=traced_env())
    with open(log) as f:
        return sum(1 for line in f if "rename(" in line)


def killed_renames(exe, work, failures):
    clean = os.path.join(work, "clean")
    make_library(clean)
    before = snapshot(clean)
    done = os.path.join(work, "done")
    shutil.copytree(clean, done, symlinks=True)
    if last_line(probe(exe, done, "rename-pack", "Pads", "Pads Two")) != "ok":
        failures.append("the rename itself failed")
        return
    probe(exe, done, "recover")
    after = snapshot(done)

    counting = os.path.join(work, "counting")
    shutil.copytree(clean, counting, symlinks=True)
    count = renames_of(exe, counting)
    if count < 3:
        failures.append("only %d rename() calls seen" % count)

    for n in range(1, count + 1):
        what = "killed at rename() %d of %d" % (n, count)
        base = os.path.join(work, "kill%d" % n)
        shutil.copytree(clean, base, symlinks=True)
        killed = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename",
                                 "-e", "inject=rename:signal=SIGKILL:when=%d" % n, exe, "library",
                                 os.path.join(base, "R"), os.path.join(base, "S"), "rename-pack", "Pads", "Pads Two"],
                                capture_output=True, text=True, timeout=600, env=traced_env())
        if "ok" in killed.stdout.split():
            failures.append("%s: the process was not killed" % what)
        packs = check_consistent(exe, base, failures, what)
        state = snapshot(base)
        state.pop("strace.log", None)
        if state == before:
            expected = ["Pads", "Padsy"]
        elif state == after:
            expected = ["Pads Two", "Padsy"]
        else:
            changed = sorted(set(k for k in set(state) | set(before) if state.get(k) != before.get(k)))
            failures.append("%s: neither as before nor as after: %s" % (what, changed[:8]))
            continue
        if sorted(packs) != expected:
            failures.append("%s: packs listed %s" % (what, packs))
        shutil.rmtree(base)
    print("rename of %d presets killed at each of its %d rename() calls" % (PRESETS, count))


def two_processes(exe, work, failures):
    env = dict(os.environ, QUENLOFT_PROBE_PAUSE="1")

    # The second loaded its sample before the first renamed the pack, and saves after.
    base = os.path.join(work, "two-after")
    make_library(base)
    sample = os.path.join(base, "R", "Pads", "sampleDependencies", "kick.wav")
    second = subprocess.Popen([exe, "library", os.path.join(base, "R"), os.path.join(base, "S"), "save", "Pads", "New", sample],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
    if second.stdout.readline().strip() != "loaded":
        failures.append("the saving process did not load its sample")
    if last_line(probe(exe, base, "rename-pack", "Pads", "Pads Two")) != "ok":
        failures.append("the first process's rename failed")
    out, _ = second.communicate("\n", timeout=600)
    answer = out.strip().splitlines()[-1]
    if answer == "ok" or os.path.exists(os.path.join(base, "R", "Pads")):
        failures.append("a save after another process's rename answered %r and left %s" %
                        (answer, sorted(os.listdir(os.path.join(base, "R")))))
    check_consistent(exe, base, failures, "save after another process's rename")

    # The second saves while the first is inside its rename, holding the library.
    base = os.path.join(work, "two-during")
    make_library(base)
    first = subprocess.Popen([exe, "library", os.path.join(base, "R"), os.path.join(base, "S"), "rename-pack", "Pads", "Pads Two"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
    if first.stdout.readline().strip() != "paused":
        failures.append("the renaming process did not start its rename")
    busy = probe(exe, base, "save", "Pads", "New", os.path.join(base, "R", "Pads", "sampleDependencies", "kick.wav"),
                 env=dict(os.environ, QUENLOFT_PROBE_WAIT_MS="200"))
    if not last_line(busy).startswith("failed: The preset library is being changed by another copy of Quenloft"):
        failures.append("a save while another process renames answered %r" % last_line(busy))
    out, _ = first.communicate("\n", timeout=600)
    if out.strip().splitlines()[-1] != "ok":
        failures.append("the rename that held the library answered %r" % out.strip().splitlines()[-1])
    packs = check_consistent(exe, base, failures, "save while another process renames")
    if sorted(packs) != ["Pads Two", "Padsy"]:
        failures.append("after the held rename the packs are %s" % packs)
    print("two processes on one library")


def main():
    exe = sys.argv[1]
    if shutil.which("strace") is None:
        print("strace is missing (scripts/install-deps.sh installs it)")
        return 1
    failures = []
    work = tempfile.mkdtemp(prefix="ql-library-crash-")
    try:
        killed_renames(exe, work, failures)
        two_processes(exe, work, failures)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
