"""`quenloft_probe audition FILE` auditions a file as the sample browser does and prints what the
browser then shows ("played FRAMES", "refused: REASON" or "failed after FRAMES: REASON"). FLAC files
made by sox and damaged here after their header: a frame cut from the middle (with the length in
STREAMINFO and without it) and a frame numbered past the next one. Each is refused in the words
`quenloft_probe read_audio` (a sample slot's read) refuses it with, the good one plays whole."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

import numpy as np

probe = sys.argv[1]
failures = []
passed = 0


def check(label, ok):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(label)
        print("FAIL:", label)


def run(command, path):
    result = subprocess.run([probe, command, path], capture_output=True, text=True, timeout=120)
    return result.returncode, result.stdout.strip()


def crc(data, bits, polynomial):
    top, mask, value = 1 << (bits - 1), (1 << bits) - 1, 0
    for byte in data:
        value ^= byte << (bits - 8)
        for _ in range(8):
            value = ((value << 1) ^ polynomial if value & top else value << 1) & mask
    return value


def first_frame(flac):
    at, last = 4, False
    while not last:
        last = flac[at] & 0x80
        at += 4 + int.from_bytes(flac[at + 1:at + 4], "big")
    return at


def header_length(flac, at):
    """The length of a fixed-blocksize frame header at `at` whose CRC-8 holds and whose number is
    below 128 (one byte), with that number; None when there is no such header."""
    if flac[at:at + 2] != b"\xff\xf8" or flac[at + 4] & 0x80:
        return None
    size = 5 + {6: 1, 7: 2}.get(flac[at + 2] >> 4, 0) + {12: 1, 13: 2, 14: 2}.get(flac[at + 2] & 15, 0)
    if crc(flac[at:at + size], 8, 0x07) != flac[at + size]:
        return None
    return size, flac[at + 4]


def frames_of(flac):
    """Where each frame starts: a header numbered one past the last, at a sync code."""
    starts, at = [first_frame(flac)], first_frame(flac) + 1
    while True:
        at = flac.find(b"\xff\xf8", at)
        if at < 0:
            return starts
        found = header_length(flac, at)
        if found is not None and found[1] == len(starts):
            starts.append(at)
        at += 1


def renumbered(flac, starts, index, number):
    """The frame at index numbered `number`, its CRC-8 and CRC-16 made good again: a frame numbered
    past the next one, as a file cut and joined holds, not one a checksum shows damaged."""
    start, end = starts[index], starts[index + 1]
    frame = bytearray(flac[start:end])
    size, _ = header_length(flac, start)
    frame[4] = number
    frame[size] = crc(frame[:size], 8, 0x07)
    frame[-2:] = crc(frame[:-2], 16, 0x8005).to_bytes(2, "big")
    return flac[:start] + bytes(frame) + flac[end:]


if not shutil.which("sox"):
    print("sox not installed: no FLAC files to damage")
    sys.exit(0)

with tempfile.TemporaryDirectory() as folder:
    def path(name, data=None):
        p = os.path.join(folder, name)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p

    frames = 2 * 44100
    t = np.arange(frames) / 44100
    tone = np.stack([0.5 * np.sin(2 * np.pi * 440 * t), 0.25 * np.sin(2 * np.pi * 660 * t)], axis=1)
    with wave.open(path("tone.wav"), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes((tone * 32767).round().astype("<i2").tobytes())
    subprocess.run(["sox", path("tone.wav"), path("tone.flac")], check=True)
    with open(path("tone.flac"), "rb") as f:
        flac = f.read()
    starts = frames_of(flac) + [len(flac)]
    check(f"the FLAC's frames are found: {len(starts) - 1}", len(starts) - 1 >= 10)
    middle = (len(starts) - 1) // 2

    cut = flac[:starts[middle]] + flac[starts[middle + 1]:]
    unknown = bytearray(cut)
    # STREAMINFO's 36-bit length (after its 18th byte's high nibble) set to 0: unknown.
    unknown[8 + 13] &= 0xf0
    unknown[8 + 14:8 + 18] = b"\0\0\0\0"

    with open(path("tone.wav"), "rb") as f:
        cut_wav = f.read()
    cases = {
        "tone.flac": (flac, f"played {frames}"),
        "tone.wav": (None, f"played {frames}"),
        "a frame cut from its middle.flac": (cut, "refused: its audio is damaged"),
        "a frame cut, length unknown.flac": (bytes(unknown), "refused: its audio is damaged"),
        "a frame numbered past the next.flac": (renumbered(flac, starts, middle, middle + 5), "refused: its audio is damaged"),
        "cut short.wav": (cut_wav[:len(cut_wav) // 2], "refused: fewer frames than its header claims"),
        "missing.flac": (None, "refused: no such file"),
    }
    for name, (data, expected) in cases.items():
        status, line = run("audition", path(name, data))
        check(f"{name}: {line} (status {status})", status == 0 and line == expected)
        if expected.startswith("refused: ") and data is not None:
            _, slot = run("read_audio", path(name))
            check(f"{name}: a slot's words, {slot}", slot == expected)

    # At the file's own rate (48 kHz by default) the whole file plays too.
    result = subprocess.run([probe, "audition", path("tone.flac"), "44100"], capture_output=True, text=True, timeout=120)
    check(f"tone.flac at 44.1 kHz: {result.stdout.strip()}", result.stdout.strip() == f"played {frames}")

print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
