"""The four-stage diffuser against a numpy model built on scipy's Hadamard matrix.

The probe prints each stage's delays, then the eight inputs and outputs of every sample for a
noise burst. The model delays each channel by the printed delay, mixes with the Sylvester
Hadamard matrix scaled by 1/sqrt(8) and applies the polarity pattern. The delays must lie in
their own eighths of the stage ranges, and the diffuser must pass all the burst's energy.
"""
import subprocess
import sys

import numpy as np
from scipy.linalg import hadamard

probe = sys.argv[1]
FLIPS = np.array([-1, 1, 1, 1, 1, 1, -1, -1], dtype=float)
MIX = FLIPS[:, None] * hadamard(8).astype(float) / np.sqrt(8.0)
failures = []
passed = 0


def check(label, ok, detail):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(f"{label}: {detail}")


# (size in seconds, sample rate, stage ranges R in samples)
cases = [
    (float(np.float32(0.0288684)), 48000, [692, 346, 173, 86]),
    (0.2, 48000, [4800, 2400, 1200, 600]),
    (0.05, 44100, [1102, 551, 275, 137]),
]
for seconds, sr, ranges in cases:
    count = 64 + int(seconds * sr) + 16
    lines = subprocess.run([probe, "diffuser_response", repr(seconds), str(sr), str(count)],
                           check=True, capture_output=True, text=True).stdout.splitlines()
    delays = np.array([[int(v) for v in line.split()] for line in lines[:4]])
    data = np.array([[float(v) for v in line.split()] for line in lines[4:]])
    x, y = data[:, :8], data[:, 8:]
    label = f"{seconds} s @ {sr}"

    for j, R in enumerate(ranges):
        c = np.arange(8)
        inside = (delays[j] * 8 >= R * c) & (delays[j] * 8 < R * (c + 1))
        check(label, inside.all(), f"stage {j} delays {delays[j].tolist()} outside the eighths of {R}")

    model = x
    for j in range(4):
        delayed = np.zeros_like(model)
        for ch in range(8):
            d = delays[j, ch]
            delayed[d:, ch] = model[:len(model) - d, ch]
        model = delayed @ MIX.T
    err = np.max(np.abs(model - y))
    check(label, err < 1e-12, f"output differs from the model by {err:.3e}")

    e_in, e_out = np.sum(x ** 2), np.sum(y ** 2)
    check(label, abs(e_out - e_in) < 1e-12 * e_in, f"energy in {e_in:.15g}, out {e_out:.15g}")

for failure in failures:
    print("FAIL", failure)
print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
