#!/usr/bin/env python3
"""Library operations and their recoveries killed for real, and processes sharing one library.

Runs `quenloft_probe library ROOT SETTINGS ...` under strace, which kills the process with SIGKILL
at the n-th call of a system call that changes the disk, then lets a new process start over the
same folders (the start-up recovery) and checks that every file is byte for byte as before the
operation or as after it, that the library is consistent (every preset's sample found, every
preset listed in its pack's records, every favourite pointing at a preset, no hidden temporary
file or scratch folder left), and that only the packs of that state are listed:
- a pack rename killed at each of its rename() calls;
- a pack rename killed part way, then a recovery on a disk that refuses, twice, to move the pack's
  folder back: the library is the rename's whole, with one notice naming the pack's new name;
- a pack rename and an import (over a pack of its name) killed part way, then the recovery killed
  at each of its rename(), unlink() and rmdir() calls, then a second recovery: whole, no record
  left, and the next operation (a save) is made;
- an operation killed through the real path and recovered through symbolic links to the presets
  root and the settings folder: the same as through the real path;
- a pack deletion and an import killed part way, their record then damaged once in its middle (a
  byte flipped, bytes zeroed, a line cut short, lost, swapped or repeated): the start keeps the
  record aside, never says the library was put back as it was, and loses no preset of the pack;
- a pack deletion, a pack rename, an import over a pack, a save over a preset and a preset
  deletion whose records lost lines whole: killed part way before the commit and the record
  emptied (no bytes, zeros at its size, bytes without a newline), and killed at each call of the
  clearing up after the commit and the commit line removed: the start never says the library was
  put back as it was unless it is byte for byte, keeps aside a record it cannot read and says so,
  and loses no preset, sample or thumbnail.
Then processes on one library: a save that loaded its sample before another process renamed the
pack, and a save while another process holds the library, must never write a preset naming a
missing sample while answering success; a save that settles another process's rename killed part
way says so in a notice before its answer, once; with no presets root yet, a copy that starts and
an operation while another operation (that made the root) runs leave that operation alone; and
with the lock file deleted under a held operation, so do they. The check itself finds the sample of a
pack whose name holds a character beyond U+FFFF, as the program does.

usage: library_crash.py PATH_TO_QUENLOFT_PROBE [GROUP...] [--some-kills]

The groups, each its own ctest entry (CMakeLists.txt): renames (a rename killed at each call, and
the pack a recovery cannot move back), recoveries (recoveries killed), damaged (records damaged in
their middle), lost (records that lost lines whole: emptied, or their commit line removed) and
processes (recoveries through links, processes on one library, the check itself). With no group,
all of them. --some-kills kills each operation and recovery at a representative part of its calls.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

PRESETS = 40
# The library of the cases that kill recoveries: every kill point costs four runs of the probe.
SMALL = 6
# The lock file every operation makes in the presets root, and which stays.
LOCK = ".lock"
# The system calls that change names on the disk, where a recovery is killed.
CHANGES = ("rename", "renameat", "renameat2", "unlink", "unlinkat", "rmdir")
# What the record's commit line holds.
COMMIT = b'"commit"'
# With --some-kills (the sanitizer build, several times slower) an operation or a recovery killed
# at each of its calls is killed at a representative part of them instead; every operation, every
# recovery and every kind of damage is still tried.
SOME_KILLS = False


def kill_points(points):
    """All of points, or with --some-kills the first, the last and every third between."""
    points = list(points)
    if not SOME_KILLS:
        return points
    return [point for i, point in enumerate(points) if i % 3 == 0 or i == len(points) - 1]


def make_library(base, presets=PRESETS, favourites=True):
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
    for i in range(presets):
        name = "P%03d" % i
        records.append('{"name": "%s", "author": "A", "pack": "Pads", "description": "", "tags": ["Pad"]}' % name)
        with open(os.path.join(pads, name + ".orrin"), "w") as f:
            f.write('{"presetName": "%s", "file1": "Pads/sampleDependencies/kick.wav", "genericSampleRoot": true}' % name)
    with open(os.path.join(pads, "metadata.json"), "w") as f:
        f.write("[" + ", ".join(records) + "]")
    with open(os.path.join(root, "Padsy", "metadata.json"), "w") as f:
        f.write("[]")
    starred = ['"Pads/P%03d"' % i for i in range(0, presets, 10)] if favourites else []
    with open(os.path.join(root, "favsCache.json"), "w") as f:
        f.write("[" + ", ".join(starred + ['"Padsy/Cold"']) + "]")
    with open(os.path.join(settings, "thumbs", "Pads.png"), "wb") as f:
        f.write(b"pads picture")
    with open(os.path.join(base, "tone.wav"), "wb") as f:
        f.write(b"RIFF tone")
    return root, settings


def small_library(base):
    return make_library(base, SMALL, favourites=False)


def png_bytes():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    rows = b"".join(b"\x00" + b"\x20\x40\xff\xff" * 4 for _ in range(4))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make_archive(folder):
    """A pack archive "Pads" (its name the file's) with one preset, its sample and a thumbnail, in
    folder."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "Pads.zorrin")
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("metadataPack.json", '[{"author": "Orrin Audio"} ,  {"plugin":"grain"}]')
        archive.writestr("metadata.json", '[{"name": "Cold", "author": "B", "pack": "Pads", "description": "", "tags": ["Pad"]}]')
        archive.writestr("Cold.orrin", '{"presetName": "Cold", "file1": "Pads/sampleDependencies/snare.wav", "genericSampleRoot": true}')
        archive.writestr("sampleDependencies/snare.wav", "RIFF snare")
        archive.writestr("Pads.png", png_bytes())
    return path


def snapshot(base):
    """The presets root and the settings folder: every folder, and every file's bytes."""
    files = {}
    for top in ("R", "S"):
        for folder, dirs, names in os.walk(os.path.join(base, top)):
            for name in dirs + names:
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, base)
                if rel == os.path.join("R", LOCK):
                    continue
                if os.path.isdir(path):
                    files[rel] = None
                else:
                    with open(path, "rb") as f:
                        files[rel] = f.read()
    return files


def changed_paths(state, reference):
    return sorted(set(k for k in set(state) | set(reference) if state.get(k) != reference.get(k)))


def probe(exe, base, *args, env=None, stdin=None, root="R", settings="S"):
    return subprocess.run([exe, "library", os.path.join(base, root), os.path.join(base, settings)] + list(args),
                          capture_output=True, text=True, env=env, input=stdin, timeout=600)


def last_line(result):
    lines = result.stdout.strip().splitlines()
    return lines[-1] if lines else ""


def record_path(base):
    """The record an operation left: under its second name once its change was committed and its
    clearing up begun."""
    journal = os.path.join(base, "R", ".journal")
    committed = os.path.join(journal, "record-committed")
    return committed if os.path.exists(committed) else os.path.join(journal, "record")


def record_left(base):
    return os.path.exists(record_path(base))


def report(failures, what, problems, shown=3):
    """One line for what, with its first problems."""
    if problems:
        more = " (and %d more)" % (len(problems) - shown) if len(problems) > shown else ""
        failures.append("%s: %s%s" % (what, "; ".join(problems[:shown]), more))


def check_consistent(exe, base, failures, what):
    problems = []
    packs = consistency(exe, base, problems)
    report(failures, what, problems)
    return packs


def consistency(exe, base, problems):
    """The packs the probe's check lists; what is wrong with the library goes into problems."""
    result = probe(exe, base, "check")
    lines = result.stdout.strip().splitlines()
    if not lines or lines[-1] != "ok":
        problems.append("check did not end ok: %r" % (lines[-1:] or result.stderr)[0][:300])
        return []
    for line in lines:
        bad = (line.startswith("preset ") and (" exists=no" in line or " listed=no" in line)) \
            or (line.startswith("favourite ") and " exists=no" in line and not line.startswith("favourite Padsy/")) \
            or line.startswith("leftover ")
        if line.startswith("record "):
            name, pack = line[len("record "):].rsplit(" pack=", 1)
            bad = name.split("/")[0] != pack
        if bad:
            problems.append(line)
    return [line[len("pack "):] for line in lines if line.startswith("pack ")]


def traced_env():
    # LeakSanitizer cannot run under ptrace; the processes strace runs skip its check at exit.
    # A sanitizer build leaks-checks by default, ASAN_OPTIONS set or not.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = (env["ASAN_OPTIONS"] + ":" if env.get("ASAN_OPTIONS") else "") + "detect_leaks=0"
    return env


def traced(exe, base, args, calls, kill=None, log="/dev/null", root="R", settings="S", strings=32):
    """The probe under strace, tracing calls; kill=(call, n) kills it at the n-th call of that one.
    The log shows that many bytes of each string."""
    command = ["strace", "-f", "-qq", "-s", str(strings), "-o", log, "-e", "trace=" + ",".join(calls)]
    if kill is not None:
        command += ["-e", "inject=%s:signal=SIGKILL:when=%d" % kill]
    command += [exe, "library", os.path.join(base, root), os.path.join(base, settings)] + list(args)
    return subprocess.run(command, capture_output=True, text=True, timeout=600, env=traced_env())


def calls_made(exe, base, args, calls, log):
    """Each traced call the probe makes, in order, as (call, its number among calls of its name)."""
    traced(exe, base, args, calls, log=log)
    seen = {}
    made = []
    with open(log) as f:
        for line in f:
            match = re.match(r"^\d+\s+(\w+)\(", line)
            if match and match.group(1) in calls:
                name = match.group(1)
                seen[name] = seen.get(name, 0) + 1
                made.append((name, seen[name]))
    return made


def was_killed(result):
    return last_line(result) != "ok" and not last_line(result).startswith("failed:")


def whole(exe, base, failures, what, states, problems=None):
    """Consistent and byte for byte one of the named states, with the packs of that state listed:
    the name of that state, else None. Problems found before are reported with these."""
    problems = list(problems or [])
    packs = consistency(exe, base, problems)
    state = snapshot(base)
    found = None
    for name, (files, expected) in states.items():
        if state == files:
            found = name
            if sorted(packs) != sorted(expected):
                problems.append("as %s, but the packs listed are %s" % (name, packs))
    if found is None:
        problems.insert(0, "neither %s: %s" % (" nor ".join(states),
                                               ", ".join("changed from %s %s" % (name, changed_paths(state, files)[:4])
                                                         for name, (files, _) in states.items())))
    report(failures, what, problems)
    return found if not problems else None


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
    states = {"before": (before, ["Pads", "Padsy"]), "after": (after, ["Pads Two", "Padsy"])}

    counting = os.path.join(work, "counting")
    shutil.copytree(clean, counting, symlinks=True)
    count = len(calls_made(exe, counting, ["rename-pack", "Pads", "Pads Two"], ["rename"], os.path.join(work, "renames.log")))
    if count < 3:
        failures.append("only %d rename() calls seen" % count)

    points = kill_points(range(1, count + 1))
    for n in points:
        what = "killed at rename() %d of %d" % (n, count)
        base = os.path.join(work, "kill%d" % n)
        shutil.copytree(clean, base, symlinks=True)
        if not was_killed(traced(exe, base, ["rename-pack", "Pads", "Pads Two"], ["rename"], kill=("rename", n))):
            failures.append("%s: the process was not killed" % what)
        whole(exe, base, failures, what, states)
        shutil.rmtree(base)
    print("rename of %d presets killed at %d of its %d rename() calls" % (PRESETS, len(points), count))
    unmovable_pack(exe, work, failures)


def unmovable_pack(exe, work, failures):
    """A rename of 8 presets killed at its 11th rename(), after its folder move and part of its
    rewrites, then a recovery whose two tries to move the folder back fail with EIO: the pack is
    whole under its new name, as the rename leaves it, and the notice says so."""
    case = Case(exe, work, "unmovable", lambda base: make_library(base, 8), ["rename-pack", "Pads", "Pads Two"],
                ["Pads", "Padsy"], ["Pads Two", "Padsy"])
    if not case.ok:
        failures.append("the rename of the unmovable pack itself failed")
        return
    kill = ("rename", 11)
    # Which of the recovery's rename() calls move the folder back, found on a library killed alike.
    counting = os.path.join(work, "unmovable", "counting")
    if not case.killed(counting, kill, failures):
        return
    log = os.path.join(work, "unmovable", "recovery.log")
    traced(exe, counting, ["recover"], ["rename"], log=log)
    with open(log) as f:
        renames = [line for line in f if re.match(r"^\d+\s+rename\(", line)]
    move_back = 'rename("%s", "%s")' % (os.path.join(counting, "R", "Pads Two"), os.path.join(counting, "R", "Pads"))
    back = [i + 1 for i, line in enumerate(renames) if move_back in line]
    if not back:
        failures.append("unmovable pack: the recovery never moved the folder back")
        return

    what = "a rename killed at rename() 11, its folder refused twice by the recovery"
    base = os.path.join(work, "unmovable", "killed")
    if not case.killed(base, kill, failures):
        return
    command = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename",
               "-e", "inject=rename:error=EIO:when=%d..%d" % (back[0], back[0] + 1),
               exe, "library", os.path.join(base, "R"), os.path.join(base, "S"), "recover"]
    recovered = subprocess.run(command, capture_output=True, text=True, timeout=600, env=traced_env())
    problems = []
    if last_line(recovered) != "ok":
        problems.append("the recovery answered %r" % last_line(recovered)[:300])
    notices = [line for line in recovered.stdout.splitlines() if line.startswith("notice ")]
    if len(notices) != 1 or 'the pack "Pads" could not be given back its name, and is now named "Pads Two"' not in notices[0]:
        problems.append("the notice was %r" % notices)
    if whole(exe, base, failures, what, {"after": case.states["after"]}, problems) is None:
        return
    saved = probe(exe, base, "save", "Pads Two", "New", os.path.join(base, "tone.wav"))
    if last_line(saved) != "ok":
        failures.append("%s: a save then answered %r" % (what, last_line(saved)))
    print("a pack folder a recovery cannot move back stays whole under its new name")


class Case:
    """An operation on a library made by make, and the state before and after it."""

    def __init__(self, exe, work, name, make, args, packs_before, packs_after):
        self.exe, self.name, self.args = exe, name, args
        self.work = os.path.join(work, name)
        self.clean = os.path.join(work, name, "clean")
        make(self.clean)
        done = os.path.join(work, name, "done")
        shutil.copytree(self.clean, done, symlinks=True)
        self.ok = last_line(probe(exe, done, *args)) == "ok"
        probe(exe, done, "recover")
        self.states = {"before": (snapshot(self.clean), packs_before), "after": (snapshot(done), packs_after)}
        shutil.rmtree(done)

    def calls(self, names):
        """Each call of those names the operation makes, on a copy of the library, in order."""
        counting = os.path.join(self.work, "counting")
        shutil.copytree(self.clean, counting, symlinks=True)
        made = calls_made(self.exe, counting, self.args, names, os.path.join(self.work, "op.log"))
        shutil.rmtree(counting)
        return made

    def killed(self, base, kill, failures, root="R", settings="S"):
        """A copy of the library at base with the operation killed at kill; false when no record is left."""
        shutil.copytree(self.clean, base, symlinks=True)
        if not was_killed(traced(self.exe, base, self.args, [kill[0]], kill=kill, root=root, settings=settings)):
            failures.append("%s killed at %s() %d: the process was not killed" % (self.name, kill[0], kill[1]))
            return False
        if not record_left(base):
            failures.append("%s killed at %s() %d: no record left to recover" % (self.name, kill[0], kill[1]))
            return False
        return True

    def calls_after_commit(self):
        """Each of the operation's renames and removals after its commit line was written, in order,
        up to the removal of its record."""
        counting = os.path.join(self.work, "counting")
        shutil.copytree(self.clean, counting, symlinks=True)
        log = os.path.join(self.work, "op.log")
        traced(self.exe, counting, self.args, CHANGES + ("write",), log=log, strings=65536)
        shutil.rmtree(counting)
        seen, after, committed = {}, [], False
        with open(log) as f:
            for line in f:
                match = re.match(r"^\d+\s+(\w+)\(", line)
                if not match:
                    continue
                name = match.group(1)
                if name == "write":
                    committed = committed or '\\"commit\\"' in line
                    continue
                seen[name] = seen.get(name, 0) + 1
                if committed:
                    after.append((name, seen[name]))
                    # A kill past the removal of the record leaves nothing to start again from.
                    if name.startswith("unlink") and re.search(r'\.journal/record(-committed)?"', line):
                        break
        return after

    def latest_before_commit(self, lines):
        """The latest kill among the operation's renames, links and removals that leaves a record
        of at least that many lines and no commit; None when there is none."""
        for call in reversed(self.calls(["rename", "link", "unlink"])):
            base, record_bytes = os.path.join(self.work, "probing"), b""
            if self.killed(base, call, []):
                with open(record_path(base), "rb") as f:
                    record_bytes = f.read()
            shutil.rmtree(base, ignore_errors=True)
            if record_bytes.count(b"\n") >= lines and COMMIT not in record_bytes:
                return call
        return None


def killed_recoveries(exe, work, failures):
    archive = make_archive(work)
    cases = [Case(exe, work, "rename", small_library, ["rename-pack", "Pads", "Pads Two"], ["Pads", "Padsy"], ["Pads Two", "Padsy"]),
             Case(exe, work, "import", small_library, ["import", archive], ["Pads", "Padsy"], ["Pads", "Padsy"])]
    kills = calls = 0
    for case in cases:
        if not case.ok:
            failures.append("the %s itself failed" % case.name)
            continue
        made = case.calls(CHANGES)
        renames = [i for i, call in enumerate(made) if call[0] == "rename"]
        if len(renames) < 2:
            failures.append("%s: only %d rename() calls seen" % (case.name, len(renames)))
            continue
        # Part way: at the middle rename, with changes made and changes to come; and, after the
        # last rename, the first removal, which a committed record still has to finish.
        points = [made[renames[len(renames) // 2]]]
        if renames[-1] + 1 < len(made):
            points.append(made[renames[-1] + 1])

        for point in points:
            # Each kill in a library of its own, killed there: the record names the library's
            # folders, and a copy made after the kill would be recovered through another path.
            what = "%s killed at %s() %d" % (case.name, point[0], point[1])
            counting = os.path.join(work, case.name, "recovery")
            if not case.killed(counting, point, failures):
                continue
            recovery_log = os.path.join(work, case.name, "recovery.log")
            recovery = calls_made(exe, counting, ["recover"], CHANGES, recovery_log)
            shutil.rmtree(counting)
            if not recovery:
                failures.append("%s: the recovery changed nothing" % what)
            # A start killed once its record is gone has nothing to tell the next one: the copies
            # the record kept go before it, so that only the last sweep lies past that point.
            with open(recovery_log) as f:
                removals = re.findall(r'^\d+\s+unlink(?:at)?\((?:AT_FDCWD, )?"([^"]*)"', f.read(), re.M)
            journal = os.sep + ".journal" + os.sep
            ends = [i for i, path in enumerate(removals) if path.endswith((journal + "record", journal + "record-committed"))]
            if len(ends) != 1 or any(journal in path for path in removals[ends[0] + 1:]):
                failures.append("%s: the recovery removes files of its journal after its record" % what)

            calls += len(recovery)
            for call, n in kill_points(recovery):
                kills += 1
                where = "%s, its recovery killed at %s() %d" % (what, call, n)
                base = os.path.join(work, case.name, "%s%d" % (call, n))
                if not case.killed(base, point, failures):
                    continue
                problems = []
                if not was_killed(traced(exe, base, ["recover"], [call], kill=(call, n))):
                    problems.append("the recovery was not killed")
                # The check starts over the library as any start does: the second recovery.
                if whole(exe, base, failures, where, case.states, problems) is not None:
                    saved = probe(exe, base, "save", "Padsy", "New", os.path.join(base, "tone.wav"))
                    if last_line(saved) != "ok":
                        failures.append("%s: a save then answered %r" % (where, last_line(saved)))
                shutil.rmtree(base)
    print("recoveries of a pack rename and an import killed at %d of their %d renames and removals" % (kills, calls))


def recovered_through_links(exe, work, failures):
    """Killed through the real path, recovered through links to both folders."""
    cases = [(Case(exe, work, "delete", small_library, ["delete-pack", "Pads"], ["Pads", "Padsy"], ["Padsy"]), "link"),
             (Case(exe, work, "linked-rename", small_library, ["rename-pack", "Pads", "Pads Two"], ["Pads", "Padsy"], ["Pads Two", "Padsy"]), "rename")]
    for case, call in cases:
        if not case.ok:
            failures.append("the %s itself failed" % case.name)
            continue
        count = len(case.calls([call]))
        # The first backup of a deletion; a rename part way.
        point = (call, 1 if call == "link" else max(1, (count + 1) // 2))
        what = "%s killed at %s() %d, recovered through links" % (case.name, point[0], point[1])
        base = os.path.join(work, case.name, "killed")
        if not case.killed(base, point, failures):
            continue
        os.symlink(os.path.join(base, "R"), os.path.join(base, "RL"))
        os.symlink(os.path.join(base, "S"), os.path.join(base, "SL"))
        recovered = probe(exe, base, "recover", root="RL", settings="SL")
        problems = [] if last_line(recovered) == "ok" else ["the recovery answered %r" % last_line(recovered)[:300]]
        # Killed before its commit: nothing of it stays.
        whole(exe, base, failures, what, {"before": case.states["before"]}, problems)
    print("operations recovered through links to the library's folders")


def damage_line(lines, kind, at):
    """One line of a record damaged as a disk may damage a small file; lines keep their newlines."""
    if kind == "flipped":
        line = bytearray(lines[at])
        line[len(line) // 2] ^= 0x04
        lines[at] = bytes(line)
    elif kind == "zeroed":
        lines[at] = lines[at][: len(lines[at]) // 3] + b"\0" * 5 + lines[at][len(lines[at]) // 3 + 5:]
    elif kind == "cut short":
        lines[at] = lines[at][: len(lines[at]) // 2] + b"\n"
    elif kind == "lost":
        del lines[at]
    elif kind == "swapped":
        lines[at], lines[at + 1] = lines[at + 1], lines[at]
    elif kind == "repeated":
        lines.insert(at, lines[at])
    return lines


def damaged_records(exe, work, failures):
    """A pack deletion and an import over a pack killed part way, their record then damaged once in
    its middle: the start keeps the record aside, never says the library was put back as it was,
    and loses no preset of the pack; a save is made after it."""
    archive = make_archive(os.path.join(work, "damaged-archive"))
    cases = [Case(exe, work, "damaged-delete", small_library, ["delete-pack", "Pads"], ["Pads", "Padsy"], ["Padsy"]),
             Case(exe, work, "damaged-import", small_library, ["import", archive], ["Pads", "Padsy"], ["Pads", "Padsy"])]
    tried = 0
    for case in cases:
        if not case.ok:
            failures.append("the %s itself failed" % case.name)
            continue
        # The latest kill before the commit that leaves a record of a few steps: the pack has
        # been moved aside by then.
        point = case.latest_before_commit(4)
        if point is None:
            failures.append("%s: no kill leaves a record of four lines before the commit" % case.name)
            continue
        presets = sorted((name, data) for path, data in case.states["before"][0].items()
                         if path.startswith(os.path.join("R", "Pads") + os.sep) and path.endswith(".orrin")
                         for name in [os.path.basename(path)])
        for kind in ("flipped", "zeroed", "cut short", "lost", "swapped", "repeated"):
            what = "%s killed at %s() %d, a line of its record %s" % (case.name, point[0], point[1], kind)
            base = os.path.join(work, case.name, kind.replace(" ", "-"))
            if not case.killed(base, point, failures):
                continue
            record = record_path(base)
            with open(record, "rb") as f:
                lines = f.read().splitlines(keepends=True)
            with open(record, "wb") as f:
                f.write(b"".join(damage_line(lines, kind, len(lines) // 2)))
            tried += 1
            recovered = probe(exe, base, "recover")
            problems = []
            notices = [line for line in recovered.stdout.splitlines() if line.startswith("notice ")]
            if len(notices) != 1 or "put back as it was before" in notices[0] or "cannot be read" not in notices[0]:
                problems.append("the notice was %r" % notices)
            if not any(name.startswith(".journal kept ") for name in os.listdir(os.path.join(base, "R"))):
                problems.append("the record was not kept aside")
            found = set()
            for folder, _, names in os.walk(base):
                for name in names:
                    if name.endswith(".orrin"):
                        with open(os.path.join(folder, name), "rb") as f:
                            found.add((name, f.read()))
            lost = [name for name, data in presets if (name, data) not in found]
            if lost:
                problems.append("presets lost: %s" % lost[:4])
            saved = probe(exe, base, "save", "Padsy", "New", os.path.join(base, "tone.wav"))
            if last_line(saved) != "ok":
                problems.append("a save then answered %r" % last_line(saved))
            report(failures, what, problems)
            shutil.rmtree(base)
    if tried == 0:
        failures.append("no record was damaged")
    print("%d records damaged in their middle, each kept aside with no pack lost" % tried)


def emptied(data, kind):
    """A record that lost all its lines, as a lost or zeroed disk block leaves it."""
    if kind == "empty":
        return b""
    if kind == "zeroed":
        return b"\0" * len(data)
    return data.replace(b"\n", b"")


def user_files(files):
    """The bytes of each preset, sample and thumbnail of a snapshot."""
    return {data for path, data in files.items() if data is not None and path.endswith((".orrin", ".wav", ".png"))}


def files_found(base):
    """The bytes of every file under the library's folders, anywhere, a kept folder's included."""
    return {data for data in snapshot(base).values() if data is not None}


def lost_operations(exe, work):
    """The operations whose records lose lines: a pack deletion, a pack rename, an import over a
    pack, a save over a preset and a preset deletion, each on a small library."""
    archive = make_archive(os.path.join(work, "lost-archive"))
    tone = os.path.join(work, "lost-tone.wav")
    with open(tone, "wb") as f:
        f.write(b"RIFF new tone")
    return [Case(exe, work, "lost-delete", small_library, ["delete-pack", "Pads"], ["Pads", "Padsy"], ["Padsy"]),
            Case(exe, work, "lost-rename", small_library, ["rename-pack", "Pads", "Pads Two"], ["Pads", "Padsy"], ["Pads Two", "Padsy"]),
            Case(exe, work, "lost-import", small_library, ["import", archive], ["Pads", "Padsy"], ["Pads", "Padsy"]),
            Case(exe, work, "lost-save", small_library, ["save", "Pads", "P001", tone], ["Pads", "Padsy"], ["Pads", "Padsy"]),
            Case(exe, work, "lost-delete-preset", small_library, ["delete", "Pads", "P000"], ["Pads", "Padsy"], ["Pads", "Padsy"])]


def started_again(exe, base, case, unreadable, owed, problems):
    """Starts again over a record that lost lines. The notice says the library was put back as it
    was only when it is, byte for byte; where the start kept the record aside, the notice says it
    cannot be read; a record that cannot be read at all is kept aside. Nothing of the user's is
    lost: every preset, sample and thumbnail of the state the library is in, else of the owed one
    (before a change that was not committed, after one that was), is found somewhere in the
    folders, a kept folder included. A save is made after."""
    recovered = probe(exe, base, "recover")
    notices = [line for line in recovered.stdout.splitlines() if line.startswith("notice ")]
    notice = notices[0] if len(notices) == 1 else ""
    if len(notices) != 1:
        problems.append("the notices were %r" % notices)
    set_aside = any(name.startswith(".journal kept ") for name in os.listdir(os.path.join(base, "R")))
    inconsistent = []
    packs = consistency(exe, base, inconsistent)
    state = snapshot(base)
    found = None
    for name, (files, expected) in case.states.items():
        if state == files and not inconsistent and sorted(packs) == sorted(expected):
            found = name
    if "put back as it was before" in notice and found != "before":
        problems.append("said to be put back as it was, but changed from before %s: %r"
                        % (changed_paths(state, case.states["before"][0])[:4], notice[:300]))
    if set_aside and "cannot be read" not in notice:
        problems.append("kept aside, but the notice was %r" % notice[:300])
    if unreadable and not set_aside:
        problems.append("the record was not kept aside; the notice was %r" % notice[:300])
    if found is None and not set_aside:
        problems.append("neither before nor after, and not kept aside: %s" % "; ".join(
            inconsistent[:2] or ["changed from before %s" % changed_paths(state, case.states["before"][0])[:4]]))
    missing = len(user_files(case.states[found or owed][0]) - files_found(base))
    if missing:
        problems.append("%d of the user's presets, samples and thumbnails lost (%s owed)" % (missing, found or owed))
    saved = probe(exe, base, "save", "Padsy", "New", os.path.join(base, "tone.wav"))
    if last_line(saved) != "ok":
        problems.append("a save then answered %r" % last_line(saved)[:300])


def lost_records(exe, work, failures):
    """Records that lost lines whole, then a start: an operation killed part way before its commit
    and its record emptied (no bytes, zeros at its size, bytes without a newline), and an operation
    killed while clearing up after its commit and its commit line removed."""
    emptied_tried = commits_tried = after_commit = 0
    for case in lost_operations(exe, work):
        if not case.ok:
            failures.append("the %s itself failed" % case.name)
            continue
        point = case.latest_before_commit(2)
        if point is None:
            failures.append("%s: no kill leaves a record of two lines before the commit" % case.name)
        for kind in ("empty", "zeroed", "without a newline") if point else ():
            what = "%s killed at %s() %d, its record %s" % (case.name, point[0], point[1], kind)
            base = os.path.join(work, case.name, kind.replace(" ", "-"))
            if not case.killed(base, point, failures):
                continue
            with open(record_path(base), "rb") as f:
                record_bytes = f.read()
            with open(record_path(base), "wb") as f:
                f.write(emptied(record_bytes, kind))
            emptied_tried += 1
            problems = []
            started_again(exe, base, case, True, "before", problems)
            report(failures, what, problems)
            shutil.rmtree(base)

        committed = case.calls_after_commit()
        after_commit += len(committed)
        if not committed:
            failures.append("%s: no call is made after the commit" % case.name)
        for point in kill_points(committed):
            what = "%s killed at %s() %d, its commit line removed" % (case.name, point[0], point[1])
            base = os.path.join(work, case.name, "commit-%s%d" % point)
            if not case.killed(base, point, []):
                # Killed at a call after the record was removed: nothing to start again from.
                shutil.rmtree(base)
                continue
            with open(record_path(base), "rb") as f:
                lines = f.read().splitlines(keepends=True)
            if not any(COMMIT in line for line in lines):
                failures.append("%s: no commit line in the record" % what)
                continue
            with open(record_path(base), "wb") as f:
                f.write(b"".join(line for line in lines if COMMIT not in line))
            commits_tried += 1
            problems = []
            started_again(exe, base, case, False, "after", problems)
            report(failures, what, problems)
            shutil.rmtree(base)
    print("%d records emptied before their commit, and %d commit lines removed at %d calls after it, each started again"
          % (emptied_tried, commits_tried, after_commit))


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

    # No presets root yet: the first operation makes it, and is held with its record on the disk.
    # A copy that starts meanwhile and another operation leave that record to it.
    base = os.path.join(work, "two-new")
    os.makedirs(base)
    with open(os.path.join(base, "tone.wav"), "wb") as f:
        f.write(b"RIFF tone")
    first = subprocess.Popen([exe, "library", os.path.join(base, "R"), os.path.join(base, "S"), "create-pack", "Brass"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ, QUENLOFT_PROBE_PAUSE="recorded"))
    if first.stdout.readline().strip() != "paused" or not record_left(base):
        failures.append("the first operation on a new library was not held with its record")
    quiet = dict(os.environ, QUENLOFT_PROBE_WAIT_MS="200")
    started = probe(exe, base, "check", env=quiet)
    if "notice " in started.stdout or not record_left(base):
        failures.append("a copy started while the first operation ran took its record for a crash: %r" % started.stdout)
    other = probe(exe, base, "create-pack", "Other", env=quiet)
    if not last_line(other).startswith("failed: The preset library is being changed by another copy of Quenloft"):
        failures.append("an operation while the first one ran on a new library answered %r" % last_line(other))
    out, _ = first.communicate("\n", timeout=600)
    if out.strip().splitlines()[-1:] != ["ok"]:
        failures.append("the first operation on a new library answered %r" % out.strip().splitlines()[-1:])
    packs = check_consistent(exe, base, failures, "two operations on a new library")
    if packs != ["Brass"]:
        failures.append("after two operations on a new library the packs are %s" % packs)
    print("processes on one library")


def settled_by_another(exe, work, failures):
    """A process loaded its sample and waits to save; another renames a pack and is killed just
    after the pack's folder moved. The first one's save settles that rename: it prints what the
    settling did as a notice before its answer, and a later start has nothing more to say."""
    base = os.path.join(work, "settled-by-another")
    make_library(base, SMALL)
    os.makedirs(os.path.join(base, "R", "Keys"))
    first = subprocess.Popen([exe, "library", os.path.join(base, "R"), os.path.join(base, "S"), "save", "Keys", "New",
                              os.path.join(base, "tone.wav")],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ, QUENLOFT_PROBE_PAUSE="1"))
    if first.stdout.readline().strip() != "loaded":
        failures.append("the saving process did not load its sample")
    killed = traced(exe, base, ["rename-pack", "Pads", "Pads Two"], ("rename",), kill=("rename", 3))
    if not was_killed(killed) or not record_left(base) or not os.path.isdir(os.path.join(base, "R", "Pads Two")):
        failures.append("the rename was not killed just after its folder moved: %r, %s" % (last_line(killed), sorted(os.listdir(os.path.join(base, "R")))))
    out, _ = first.communicate("\n", timeout=600)
    lines = out.strip().splitlines()
    told = 'notice Quenloft stopped while renaming the pack "Pads" to "Pads Two". The preset library has been put back as it was before.'
    if lines != [told, "ok"]:
        failures.append("the save that settled another process's killed rename printed %r" % lines)
    started = probe(exe, base, "recover")
    if "notice " in started.stdout or last_line(started) != "ok":
        failures.append("a start after the settled rename printed %r" % started.stdout[-300:])
    packs = check_consistent(exe, base, failures, "a save that settled another process's killed rename")
    if sorted(packs) != ["Keys", "Pads", "Padsy"] or not os.path.isfile(os.path.join(base, "R", "Keys", "New.orrin")):
        failures.append("after the save that settled another process's killed rename the packs are %s" % packs)
    print("a save that settles another process's killed rename")


def deleted_lock(exe, work, failures):
    """The lock file deleted while a process holds the library with its record on the disk: a
    process that starts meanwhile, or asks for a change, still finds the library held, and leaves
    the live record alone; the first finishes, and the library takes changes again."""
    base = os.path.join(work, "deleted-lock")
    make_library(base, SMALL)
    first = subprocess.Popen([exe, "library", os.path.join(base, "R"), os.path.join(base, "S"), "rename-pack", "Pads", "Pads Two"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ, QUENLOFT_PROBE_PAUSE="recorded"))
    if first.stdout.readline().strip() != "paused" or not record_left(base):
        failures.append("the rename was not held with its record")
    os.remove(os.path.join(base, "R", LOCK))
    quiet = dict(os.environ, QUENLOFT_PROBE_WAIT_MS="200")
    started = probe(exe, base, "check", env=quiet)
    if "notice " in started.stdout or not record_left(base):
        failures.append("a copy started after the lock file was deleted took the live record for a crash: %r" % started.stdout[-300:])
    saved = probe(exe, base, "save", "Padsy", "New", os.path.join(base, "tone.wav"), env=quiet)
    if not last_line(saved).startswith("failed: The preset library is being changed by another copy of Quenloft"):
        failures.append("a save after the lock file was deleted under a hold answered %r" % last_line(saved))
    out, _ = first.communicate("\n", timeout=600)
    if out.strip().splitlines()[-1:] != ["ok"]:
        failures.append("the rename whose lock file was deleted answered %r" % out.strip().splitlines()[-1:])
    packs = check_consistent(exe, base, failures, "a lock file deleted under a hold")
    if sorted(packs) != ["Pads Two", "Padsy"]:
        failures.append("after the rename whose lock file was deleted the packs are %s" % packs)
    saved = probe(exe, base, "save", "Padsy", "New", os.path.join(base, "tone.wav"))
    if last_line(saved) != "ok" or not os.path.isfile(os.path.join(base, "R", LOCK)):
        failures.append("after the rename whose lock file was deleted a save answered %r" % last_line(saved))
    print("a lock file deleted under a hold")


# A file whose removal the disk refuses: every unlink of a name ending in the given text fails with
# EIO, through the C library's entries that remove a file.
UNREMOVABLE_SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

static int refused(const char *path)
{
    const char *end = getenv("QL_UNREMOVABLE");
    size_t n = strlen(path), m = end ? strlen(end) : 0;
    if (m == 0 || n < m || strcmp(path + n - m, end) != 0)
        return 0;
    errno = EIO;
    return 1;
}

int unlink(const char *path)
{
    static int (*real)(const char *);
    if (!real) real = (int (*)(const char *)) dlsym(RTLD_NEXT, "unlink");
    return refused(path) ? -1 : real(path);
}

int unlinkat(int folder, const char *path, int flags)
{
    static int (*real)(int, const char *, int);
    if (!real) real = (int (*)(int, const char *, int)) dlsym(RTLD_NEXT, "unlinkat");
    return refused(path) ? -1 : real(folder, path, flags);
}

int remove(const char *path)
{
    static int (*real)(const char *);
    if (!real) real = (int (*)(const char *)) dlsym(RTLD_NEXT, "remove");
    return refused(path) ? -1 : real(path);
}
"""


def build_unremovable_shim(work, failures):
    if shutil.which("cc") is None:
        failures.append("no C compiler for the shim that refuses a removal")
        return None
    shim = os.path.join(work, "unremovable.so")
    if os.path.exists(shim):
        return shim
    source = os.path.join(work, "unremovable.c")
    with open(source, "w") as f:
        f.write(UNREMOVABLE_SHIM)
    built = subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", shim, source, "-ldl"], capture_output=True, text=True)
    if built.returncode != 0:
        failures.append("the shim that refuses a removal did not build: %s" % built.stderr[-300:])
        return None
    return shim


def refusing_removal_of(shim, name):
    # The sanitizer's runtime need not come first for a shim that only wraps these calls.
    return dict(os.environ, LD_PRELOAD=shim, QL_UNREMOVABLE=name,
                ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")


def journals_own_file(exe, work, failures):
    """A change whose own copy in the journal's folder will not go (a second name of the pack's
    thumbnail, which the disk refuses to remove under either name; the old stars): the change
    answers as it would, says once that the copy was set aside and why, and every later change goes
    through, with the disk still refusing that name; no start says more."""
    shim = build_unremovable_shim(work, failures)
    if shim is None:
        return
    for what, name, args, answer in (
            ("a pack deletion refused", "Pads.png", ["delete-pack", "Pads"],
             "failed: The pack's thumbnail cannot be removed: the disk reported an error."),
            ("a star", "favsCache.json", ["favourite", "Pads", "P004"], "ok")):
        base = os.path.join(work, "own-" + name)
        make_library(base, SMALL)
        refusing = refusing_removal_of(shim, name)
        result = probe(exe, base, *args, env=refusing)
        lines = result.stdout.strip().splitlines()
        notices = [line for line in lines if line.startswith("notice ")]
        root = os.path.join(base, "R")
        kept = [folder for folder in os.listdir(root) if folder.startswith(".journal kept ")]
        if lines[-1:] != [answer] or len(notices) != 1 or "could not be removed (the disk reported an error)" not in notices[0] \
                or len(kept) != 1 or os.path.exists(os.path.join(root, ".journal")):
            failures.append("%s whose copy of %s will not go printed %r and kept %s" % (what, name, lines[-3:], kept))
            continue
        if not any(found == name for _, _, names in os.walk(os.path.join(root, kept[0])) for found in names):
            failures.append("after %s, its copy of %s is not in the kept folder" % (what, name))
        for then in (["save", "Pads", "New", os.path.join(base, "tone.wav")], ["favourite", "Pads", "P005"], ["delete", "Pads", "P001"]):
            later = probe(exe, base, *then, env=refusing)
            if last_line(later) != "ok" or "try again" in later.stdout:
                failures.append("after %s whose copy of %s would not go, %s printed %r" % (what, name, then[0], later.stdout[-300:]))
        started = probe(exe, base, "check", env=refusing)
        if "notice " in started.stdout:
            failures.append("the start after %s whose copy of %s would not go said %r" % (what, name, started.stdout[:300]))
    print("a change whose own copy in the journal's folder will not go")


def unremovable_file(exe, work, failures):
    """A pack deletion and an import over a pack whose old pack holds a file the disk will not
    remove: each answers ok, says at once in a notice line that some of the old pack's files could
    not be removed and where they are, and leaves them in a kept folder; no later start names a pack
    "to go or to come back", and the library takes the next change."""
    shim = build_unremovable_shim(work, failures)
    if shim is None:
        return
    refusing = refusing_removal_of(shim, "P003.orrin")
    for what, args in (("a deletion", ["delete-pack", "Pads"]), ("an import", ["import", "ARCHIVE"])):
        base = os.path.join(work, "unremovable-" + what.split()[-1])
        make_library(base, SMALL)
        if what == "an import":
            args = ["import", make_archive(os.path.join(base, "archives"))]
        result = probe(exe, base, *args, env=refusing)
        lines = result.stdout.strip().splitlines()
        notices = [line for line in lines if line.startswith("notice ")]
        kept = [name for name in os.listdir(os.path.join(base, "R")) if name.startswith(".journal kept ")]
        if lines[-1:] != ["ok"] or len(notices) != 1 or "could not be removed" not in notices[0] or len(kept) != 1:
            failures.append("%s whose old pack holds a file that will not go printed %r and kept %s" % (what, lines[-3:], kept))
            continue
        if not any(name.endswith("P003.orrin") for _, _, names in os.walk(os.path.join(base, "R", kept[0])) for name in names):
            failures.append("after %s, the file that would not go is not in the kept folder" % what)
        if os.path.exists(os.path.join(base, "R", "_temp_")) or record_left(base):
            failures.append("after %s whose clearing failed, a scratch folder or a record stays" % what)
        started = probe(exe, base, "check")
        if "to go or to come back" in started.stdout or "notice " in started.stdout:
            failures.append("the start after %s whose clearing failed said %r" % (what, started.stdout[:300]))
        # The kept folder is what the notice names: no leftover.
        problems = []
        packs = consistency(exe, base, problems)
        report(failures, "%s whose clearing failed" % what, [p for p in problems if ".journal kept " not in p])
        if ("Pads" in packs) != (what == "an import"):
            failures.append("after %s whose clearing failed the packs are %s" % (what, packs))
        if last_line(probe(exe, base, "create-pack", "Strings")) != "ok":
            failures.append("after %s whose clearing failed the library takes no change" % what)
    print("a pack deletion and an import whose old pack holds a file that will not go")


def check_reads_as_the_program(exe, work, failures):
    """The check reads presets as the program does: a sample path naming the pack "\U0001F3B9 Pads",
    stored as JUCE's JSON writer escapes a character beyond U+FFFF (a surrogate pair), is found."""
    base = os.path.join(work, "beyond-bmp")
    pack = "\U0001F3B9 Pads"
    escaped = "\\ud83c\\udfb9 Pads"
    folder = os.path.join(base, "R", pack)
    os.makedirs(os.path.join(folder, "sampleDependencies"))
    os.makedirs(os.path.join(base, "S"))
    with open(os.path.join(folder, "sampleDependencies", "kick.wav"), "wb") as f:
        f.write(b"RIFF kick")
    files = {"metadataPack.json": '[{"author": "Orrin Audio"} ,  {"plugin":"grain"}]',
             "metadata.json": '[{"name": "Keys", "author": "A", "pack": "%s", "description": "", "tags": ["Pad"]}]' % escaped,
             "Keys.orrin": '{"presetName": "Keys", "file1": "%s/sampleDependencies/kick.wav", "genericSampleRoot": true}' % escaped}
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="ascii") as f:
            f.write(text)
    result = subprocess.run([exe, "library", os.path.join(base, "R"), os.path.join(base, "S"), "check"],
                            capture_output=True, encoding="utf-8", errors="replace", timeout=600)
    expected = "preset %s/Keys sample=%s/sampleDependencies/kick.wav exists=yes listed=yes" % (pack, pack)
    if expected not in result.stdout.splitlines():
        failures.append("the check of a pack named with a character beyond U+FFFF printed %r" % result.stdout[-300:])
    print("a preset of a pack named with a character beyond U+FFFF")


# The groups of the check, each run as an entry of its own so that they run side by side.
GROUPS = {
    "renames": (killed_renames,),
    "recoveries": (killed_recoveries,),
    "damaged": (damaged_records,),
    "lost": (lost_records,),
    "processes": (recovered_through_links, two_processes, settled_by_another, deleted_lock, unremovable_file, journals_own_file,
                  check_reads_as_the_program),
}


def main():
    args = sys.argv[1:]
    global SOME_KILLS
    SOME_KILLS = "--some-kills" in args
    args = [arg for arg in args if arg != "--some-kills"]
    if not args or any(group not in GROUPS for group in args[1:]):
        print(__doc__.split("usage: ")[1])
        return 2
    exe = args[0]
    if shutil.which("strace") is None:
        print("strace is missing (scripts/install-deps.sh installs it)")
        return 1
    failures = []
    work = tempfile.mkdtemp(prefix="ql-library-crash-")
    try:
        for group in args[1:] or list(GROUPS):
            for part in GROUPS[group]:
                started = time.monotonic()
                part(exe, work, failures)
                print("  (%.0f s)" % (time.monotonic() - started))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
