"""`quenloft_probe read_audio FILE` reads files as a sample slot does: each file is made here, and
the probe's line ("ok FRAMES RATE CHANNELS PEAK" or "refused: REASON", exit status 0) is checked
against what the file holds."""
import os
import resource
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


def read_audio(path):
    result = subprocess.run([probe, "read_audio", path], capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout.strip()


def chunk(cid, body, big_endian):
    size = struct.pack(">I" if big_endian else "<I", len(body))
    return cid + size + body + (b"\0" if len(body) % 2 else b"")


def aiff(samples, bits, between=b""):
    """Mono AIFF at 44100 Hz; samples as 16-bit values stored in two bytes (as 12 bits are)."""
    comm = struct.pack(">hIh", 1, len(samples), bits) + b"\x40\x0e\xac\x44" + b"\0" * 6
    ssnd = struct.pack(">II", 0, 0) + b"".join(struct.pack(">h", int(v)) for v in samples)
    body = b"AIFF" + chunk(b"COMM", comm, True) + between + chunk(b"SSND", ssnd, True)
    return b"FORM" + struct.pack(">I", len(body)) + body


def write_wav(path, audio, rate):
    with wave.open(path, "wb") as w:
        w.setnchannels(audio.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes((audio * 32767).round().astype("<i2").tobytes())


def parse_ok(line):
    parts = line.split()
    if len(parts) != 5 or parts[0] != "ok":
        return None
    return int(parts[1]), int(parts[2]), int(parts[3]), float(parts[4])


with tempfile.TemporaryDirectory() as folder:
    def path(name, data=None):
        p = os.path.join(folder, name)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p

    # A stereo WAV at 48 kHz: every frame, the rate, two channels, the peak to 16-bit precision.
    t = np.arange(4800) / 48000
    stereo = np.stack([0.5 * np.sin(2 * np.pi * 440 * t), 0.25 * np.sin(2 * np.pi * 660 * t)], axis=1)
    write_wav(path("tone.wav"), stereo, 48000)
    status, line = read_audio(path("tone.wav"))
    got = parse_ok(line)
    check(f"tone.wav: {line}", status == 0 and got is not None and got[:3] == (4800, 48000, 2)
          and abs(got[3] - 0.5) < 1e-4)

    # Five channels: the slot receives the first two.
    write_wav(path("five.wav"), np.tile(stereo, (1, 3))[:, :5], 48000)
    status, line = read_audio(path("five.wav"))
    got = parse_ok(line)
    check(f"five.wav: {line}", status == 0 and got is not None and got[:3] == (4800, 48000, 2))

    # The same audio as RF64, its sizes in a ds64 chunk and the data chunk's own length unset.
    with open(path("tone.wav"), "rb") as f:
        riff = f.read()
    fmt_at, data_at = riff.index(b"fmt "), riff.index(b"data")
    fmt = riff[fmt_at:fmt_at + 8 + struct.unpack("<I", riff[fmt_at + 4:fmt_at + 8])[0]]
    data = riff[data_at + 8:]
    ds64 = chunk(b"ds64", struct.pack("<QQQI", 0, len(data), 4800, 0), False)
    rf64 = b"RF64" + b"\xff" * 4 + b"WAVE" + ds64 + fmt + b"data" + b"\xff" * 4 + data
    status, line = read_audio(path("tone.rf64.wav", rf64))
    check(f"tone.rf64.wav: {line}", parse_ok(line) == parse_ok(read_audio(path("tone.wav"))[1]))

    # 202 bytes of AIFF whose MARK and COMT chunks claim 65,535 entries each: the audio loads.
    ramp = np.arange(64) * 64
    counted = aiff(ramp, 16, chunk(b"MARK", b"\xff\xff", True) + chunk(b"COMT", b"\xff\xff", True))
    check("the counted AIFF is 202 bytes", len(counted) == 202)
    status, line = read_audio(path("counts.aif", counted))
    got = parse_ok(line)
    check(f"counts.aif: {line}", status == 0 and got is not None and got[:3] == (64, 44100, 1)
          and abs(got[3] - 63 * 64 / 32768) < 1e-6)

    # Refused, with the reason, and exit status 0.
    refusals = {
        "twelve.aif": (aiff(ramp, 12), "12-bit samples"),
        "header.mp3": (b"\xff\xfb\x90\x50\x00\x00" + b"\xff" * 8, None),
        "text.wav": (b"RIFF....TEXT and no audio", "not a WAV file"),
        "empty.flac": (b"", None),
        "notes.txt": (b"no audio here", "no format reads it"),
    }
    for name, (data, reason) in refusals.items():
        status, line = read_audio(path(name, data))
        check(f"{name}: {line} (status {status})", status == 0 and line.startswith("refused: ")
              and (reason is None or line == "refused: " + reason))
    os.mkdir(path("folder.wav"))
    status, line = read_audio(path("folder.wav"))
    check(f"folder.wav: {line}", status == 0 and line == "refused: not a regular file")

    # Files that are not what they claim: answered at once, in little memory. A FIFO and a link
    # to /dev/zero are never opened; headers claiming more samples than a file may have (ten
    # minutes of stereo at 192 kHz, every channel counted) are refused before any audio is read.
    os.mkfifo(path("pipe.wav"))
    os.symlink("/dev/zero", path("zero.flac"))

    def flac_header(rate, channels, frames):
        info = struct.pack(">HH", 4096, 4096) + b"\0" * 6
        info += ((rate << 44) | ((channels - 1) << 41) | (15 << 36) | frames).to_bytes(8, "big")
        return b"fLaC\x80\0\0\x22" + info + b"\0" * 16

    def wav(channels, rate, data_bytes, held, mask=None):
        """16-bit WAV, WAVE_FORMAT_EXTENSIBLE with the channel mask when one is given."""
        fmt = struct.pack("<HHIIHH", 1 if mask is None else 0xFFFE, channels, rate, rate * channels * 2, channels * 2, 16)
        if mask is not None:
            fmt += struct.pack("<HHI", 22, 16, mask) + bytes.fromhex("0100000000001000800000aa00389b71")
        body = b"WAVE" + chunk(b"fmt ", fmt, False) + b"data" + struct.pack("<I", data_bytes) + held
        return b"RIFF" + struct.pack("<I", len(body)) + body

    ramp = lambda channels: b"".join(struct.pack("<h", i * 64) * channels for i in range(64))
    hostile = {
        "pipe.wav": (None, "not a regular file"),
        "zero.flac": (None, "not a regular file"),
        "768k.flac": (flac_header(768000, 2, 600 * 768000), "more than 230.4 million samples (frames times channels)"),
        "four.wav": (wav(4, 192000, 600 * 192000 * 8, b""), "more than 230.4 million samples (frames times channels)"),
        "wide.wav": (wav(200, 44100, 64 * 400, b"\0" * 64 * 400, 3), "200 channels"),
    }
    for name, (data, reason) in hostile.items():
        status, line = read_audio(path(name, data))
        check(f"{name}: {line} (status {status})", status == 0 and line == "refused: " + reason)

    # Channel masks naming speakers JUCE's channel type does not have: the audio loads all the same.
    for mask in (0xFFFFFFFF, 0x80000000, 0xFFFC0000):
        status, line = read_audio(path("mask.wav", wav(2, 44100, 64 * 4, ramp(2), mask)))
        got = parse_ok(line)
        check(f"mask {mask:#x}: {line}", status == 0 and got is not None and got[:3] == (64, 44100, 2)
              and abs(got[3] - 63 * 64 / 32768) < 1e-6)

    peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    check(f"the probe's memory stayed small: {peak_mb:.0f} MB at most", peak_mb < 400)

    # A real MP3 through the build's decoder, when the encoder is at hand: its whole length (the
    # encoder's delay and padding taken off) at its rate, and the tone's peak.
    if shutil.which("lame"):
        mono = 0.5 * np.sin(2 * np.pi * 440 * np.arange(22050) / 44100)
        write_wav(path("mono.wav"), mono[:, None], 44100)
        subprocess.run(["lame", "--quiet", path("mono.wav"), path("mono.mp3")], check=True)
        status, line = read_audio(path("mono.mp3"))
        got = parse_ok(line)
        check(f"mono.mp3: {line}", status == 0 and got is not None and got[0] == 22050 and got[1:3] == (44100, 1)
              and abs(got[3] - 0.5) < 0.05)
    else:
        print("lame not installed: the encoded MP3 is left out")

print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
