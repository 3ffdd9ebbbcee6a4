"""The image probe against pictures written here byte by byte: what the program takes in each
role, what it refuses, and that it answers both with exit status 0."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

probe = sys.argv[1]
failures = []


def chunk(kind, data, good_crc=True):
    crc = zlib.crc32(kind + data) ^ (0 if good_crc else 1)
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def png(width, height, trailing=b"", declared=None):
    """An RGB PNG of width x height grey pixels; declared replaces the size in the header."""
    w, h = declared or (width, height)
    rows = b"".join(b"\x00" + b"\x80" * (3 * width) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + trailing + chunk(b"IEND", b""))


def gif(width, height, code_size):
    return (b"GIF89a" + struct.pack("<HHBBB", 16, 16, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
            + b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + bytes([code_size]) + b"\x02\x44\x01\x00\x3b")


def progressive_jpeg(width, height, scans):
    """The markers of a grey progressive JPEG claiming width x height, with that many scans."""
    segment = lambda marker, body: b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    frame = segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    scan = segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + b"\x00" * 8
    return b"\xff\xd8" + frame + scan * scans + b"\xff\xd9"


inflating = chunk(b"zTXt", b"Comment\x00\x00" + zlib.compress(b"\x00" * (8 << 20), 9))

cases = [
    # name, bytes, role, expected start of the answer
    ("plain.png", png(12, 5), "thumbnail", "ok 12 x 5"),
    ("plain.png", png(12, 5), "cover", "ok 12 x 5"),
    ("wide.png", png(4097, 1), "cover", "refused:"),
    ("bomb.png", png(1, 1, declared=(20000, 20000)), "thumbnail", "refused:"),
    ("second-palette.png", png(4, 4, chunk(b"PLTE", b"\x00" * 6)), "thumbnail", "refused:"),
    ("critical.png", png(4, 4, chunk(b"ZxZx", b"boom")), "cover", "refused:"),
    ("bad-crc.png", png(4, 4, chunk(b"tEXt", b"a\x00b", good_crc=False)), "thumbnail", "refused:"),
    ("cut.jpg", b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xdb\x00\x43", "cover", "refused:"),
    ("code14.gif", gif(16, 16, 14), "cover", "refused:"),
    ("zero.gif", gif(0, 16, 2), "thumbnail", "refused:"),
    ("huge.gif", gif(60000, 60000, 2), "cover", "refused:"),
    ("empty.png", b"", "thumbnail", "refused:"),
    # Chunks claiming more than the file holds, before and after the image data.
    ("claims-before.png", png(2, 2)[:33] + struct.pack(">I", 0x7FFFFFFF) + b"tEXt" + b"a\x00b", "thumbnail", "refused:"),
    ("claims-after.png", png(2, 2, struct.pack(">I", 0x7FFFFFFF) + b"tEXt" + b"a\x00b"), "thumbnail", "refused:"),
    # Text chunks that would inflate to 8 MB each are skipped, not read.
    ("texts.png", png(12, 5, inflating * 240), "thumbnail", "ok 12 x 5"),
    ("many-scans.jpg", progressive_jpeg(10800, 10800, 499), "cover", "refused:"),
]

def ask(path, role):
    # Only "never" is caught: a read that hangs or reads without end.
    try:
        return subprocess.run([probe, "read_image", str(path), role], capture_output=True, text=True, timeout=300)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess([], -1, "no answer", "")


with tempfile.TemporaryDirectory() as folder:
    for name, data, role, expected in cases:
        path = Path(folder) / name
        path.write_bytes(data)
        run = ask(path, role)
        answer = run.stdout.strip()
        if run.returncode != 0 or not answer.startswith(expected) or "\n" in answer:
            failures.append(f"{name} as {role}: status {run.returncode}, answer {answer!r}, expected {expected!r}")

    # Files that are not regular files: a link to a device without end, and a pipe.
    (Path(folder) / "thumb.png").symlink_to("/dev/zero")
    os.mkfifo(Path(folder) / "x.png")
    for name in ("thumb.png", "x.png"):
        run = ask(Path(folder) / name, "thumbnail")
        if run.returncode != 0 or not run.stdout.startswith("refused:"):
            failures.append(f"{name}: status {run.returncode}, answer {run.stdout!r}")

    missing = subprocess.run([probe, "read_image", str(Path(folder) / "gone.png"), "cover"], capture_output=True, text=True)
    if missing.returncode != 0 or not missing.stdout.startswith("refused:"):
        failures.append(f"a missing file: status {missing.returncode}, answer {missing.stdout!r}")

for failure in failures:
    print("FAIL:", failure)
print(f"read_image: {len(cases) + 3 - len(failures)} of {len(cases) + 3} cases as expected")
sys.exit(1 if failures else 0)
