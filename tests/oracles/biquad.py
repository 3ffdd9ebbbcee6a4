"""Per-grain filter coefficients against the Audio EQ Cookbook formulas and scipy's freqz."""
import subprocess
import sys

import numpy as np
from scipy import signal

probe = sys.argv[1]
rows = [line.split() for line in subprocess.run([probe, "biquad"], check=True, capture_output=True,
                                                text=True).stdout.splitlines()]
failures = []


def check(label, ok):
    if not ok:
        failures.append(label)
        if len(failures) < 20:
            print("FAIL:", label)


def cookbook(kind, f, r, sr):
    fc = min(20.0 * 1000.0 ** f, 0.45 * sr)
    q = 2.0 ** (4.0 * r - 1.0) * (0.3 if kind == 3 else 1.0)
    w0 = 2 * np.pi * fc / sr
    alpha = np.sin(w0) / (2 * q)
    cw = np.cos(w0)
    b = {0: [(1 - cw) / 2, 1 - cw, (1 - cw) / 2],
         1: [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2],
         2: [alpha, 0.0, -alpha],
         3: [1.0, -2 * cw, 1.0]}[kind]
    a = [1 + alpha, -2 * cw, 1 - alpha]
    return np.array(b) / a[0], np.array(a) / a[0], fc, q


for row in rows:
    kind = int(row[0])
    f, r, sr = (float(v) for v in row[1:4])
    ours = np.array([float(v) for v in row[4:9]])
    b_ref, a_ref, fc, q = cookbook(kind, f, r, sr)
    label = f"type {kind} f={f} r={r} sr={sr}"

    ref = np.concatenate((b_ref, a_ref[1:]))
    check(label + f": coefficients {ours} vs {ref}", np.allclose(ours, ref, rtol=2e-5, atol=2e-6))

    b, a = ours[:3], np.concatenate(([1.0], ours[3:]))
    check(label + ": poles inside the unit circle", np.all(np.abs(np.roots(a)) < 1.0))

    # Below about 100 Hz the poles sit so close to z = 1 that the float coefficients themselves (not
    # their computation, checked above) bend the response by up to 1-2 %; the response checks start
    # there.
    if fc < 100:
        continue
    _, h = signal.freqz(b, a, worN=[fc], fs=sr)
    mag = abs(h[0])
    if kind in (0, 1):
        check(label + f": |H(fc)| = {mag} vs Q = {q}", abs(mag - q) <= 1e-3 * q)
    elif kind == 2:
        check(label + f": band-pass {20 * np.log10(mag):.4f} dB at fc", abs(20 * np.log10(mag)) < 1e-3)
    else:
        # b0 == b2 puts the zeros exactly on the unit circle, at the angle that the float b1 gives;
        # at low cutoffs that angle is off fc by the coefficients' rounding, so the depth is
        # checked there and the angle against fc.
        zero_hz = np.arccos(np.clip(-ours[1] / (2 * ours[0]), -1, 1)) * sr / (2 * np.pi)
        _, hz = signal.freqz(b, a, worN=[zero_hz], fs=sr)
        check(label + f": notch |H| {abs(hz[0]):.3g} at its zero", abs(hz[0]) < 1e-5)
        check(label + f": notch zero at {zero_hz} Hz vs fc {fc}", abs(zero_hz - fc) < max(1e-3 * fc, 0.2))
        if fc >= 1000:
            check(label + f": notch {20 * np.log10(mag):.1f} dB at fc", 20 * np.log10(mag) < -100)


def gain_db(kind, f, r, sr):
    for row in rows:
        if int(row[0]) == kind and np.float32(row[1]) == np.float32(f) and np.float32(row[2]) == np.float32(r) \
                and float(row[3]) == sr:
            c = [float(v) for v in row[4:9]]
            fc = 20.0 * 1000.0 ** np.float32(f)
            _, h = signal.freqz(c[:3], [1.0] + c[3:], worN=[fc], fs=sr)
            return 20 * np.log10(abs(h[0]))
    raise KeyError((kind, f, r, sr))


# The review's reference points at 44.1 kHz.
for kind, f, r, expected in ((0, 0.5, 0.25, 0.0), (0, 0.3, 0.0, -6.02), (0, 0.7, 1.0, 18.06),
                             (1, 0.5, 0.25, 0.0), (1, 0.3, 0.0, -6.02), (1, 0.7, 1.0, 18.06)):
    got = gain_db(kind, f, r, 44100.0)
    check(f"type {kind} f={f} r={r}: {got:.3f} dB vs {expected}", abs(got - expected) < 0.01)

print(f"{len(rows)} filters checked, {len(failures)} failed")
sys.exit(1 if failures else 0)
