"""End to end: a 440 Hz sine in slot 1 through voices and grains lands on the expected frequency.

The probe renders the engine with its default grain settings; the spectral peak (Hann window,
zero padding, parabolic interpolation on the log magnitude) must lie within 0.5 % of the
frequency the note and pitch settings ask for.
"""
import subprocess
import sys

import numpy as np

probe = sys.argv[1]
rate = 44100.0
failures = []


def peak(case, note):
    out = subprocess.run([probe, "engine_tone", case, str(note)], check=True, capture_output=True).stdout
    x = np.frombuffer(out, np.float32).astype(np.float64)
    if x.size == 0 or not np.all(np.isfinite(x)) or np.max(np.abs(x)) == 0.0:
        return None
    n = 1 << 20
    spectrum = np.abs(np.fft.rfft(x * np.hanning(x.size), n))
    k = int(np.argmax(spectrum[1:])) + 1
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-300)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + offset) * rate / n


cases = [
    ("keymapped", 60, 440.0),
    ("keymapped", 72, 880.0),
    ("keymapped", 48, 220.0),
    ("fixed_octave", 60, 880.0),
    ("fixed_octave", 48, 880.0),
    ("fixed_octave", 79, 880.0),
    ("repitch", 60, 880.0),
]
for case, note, expected in cases:
    f = peak(case, note)
    ok = f is not None and abs(f - expected) <= 0.005 * expected
    print(f"{case} note {note}: peak {f} Hz, expected {expected} Hz {'ok' if ok else 'FAIL'}")
    if not ok:
        failures.append((case, note))

if failures:
    print("failures:", failures)
    sys.exit(1)
print("all", len(cases), "cases passed")
