"""Grain window and per-grain filter against numpy/scipy recomputations.

Window: every rendered sample of grains over a constant slot against the window formula, stepped
in float32 as the engine steps its phase, and against the textbook shapes (raised-cosine edges,
flat middle, Hann times a Gaussian at shape 1).
Filter: grains reading one impulse against scipy's lfilter with the grain's coefficients, and the
response at the cutoff against the Audio EQ Cookbook.
"""
import ctypes
import ctypes.util
import subprocess
import sys

import numpy as np
from scipy import signal

probe = sys.argv[1]
failures = []
f32 = np.float32


def check(label, ok):
    if not ok:
        failures.append(label)
        if len(failures) <= 20:
            print("FAIL:", label)


def run(*args):
    return subprocess.run([probe, *args], check=True, capture_output=True).stdout


def pairs(text):
    lines = text.decode().splitlines()
    for k in range(0, len(lines), 2):
        yield lines[k].split(), np.array([float(v) for v in lines[k + 1].split()])


_libm = ctypes.CDLL(ctypes.util.find_library("m"))
_libm.expf.restype = ctypes.c_float
_libm.expf.argtypes = [ctypes.c_float]
cosine = np.frombuffer(run("shapes", "cosine"), dtype=np.float32)


def window_gain(w, shape, steepness):
    """The window at phase w, in the engine's float32 steps."""
    s = shape if shape > f32(0.0001) else f32(0.0001)
    f = min(f32(1), f32(2) * s)
    lo = f32(0.5) * f
    hi = f32(1) - f32(0.5) * f
    if not (f32(0) <= w <= f32(1)):
        return f32(0)
    if lo < w < hi:
        g = f32(1)
    else:
        x = w if w <= lo else f32(1) - w
        t = min(f32(1), max(f32(0), f32(x / f))) * f32(8193)
        j = min(int(t), 8192)
        g = cosine[j] + (cosine[j + 1] - cosine[j]) * (t - f32(j))
    if s > f32(0.5):
        d = w - f32(0.5)
        g = f32(g * f32(_libm.expf(-steepness * (d * d))))
    return g


# ---- window ----
windows = 0
for head, out in pairs(run("grain_window")):
    shape, size, start, comp = (f32(v) for v in head[:4])
    phase, step = float(head[4]), float(head[5])
    steepness = f32(head[6])
    label = f"window shape={shape} size={size} start={start}"
    level = 0.5 * float(comp)

    x = np.clip(f32(2) * shape - f32(1), 0, 1)
    check(label + f": steepness {steepness}", abs(steepness - 2.0 ** (18 * float(x) ** 0.25 - 10)) <= 1e-5 * steepness)

    first = int(np.trunc(start))
    expected = np.zeros(out.size)
    phases = np.full(out.size, np.nan)
    w = f32(phase)
    for i in range(first, out.size):
        phases[i] = w
        expected[i] = window_gain(w, shape, steepness)
        w = f32(np.float64(w) + step)
    err = np.abs(out / level - expected).max()
    check(label + f": formula, max err {err:.3g}", err <= 2e-6)

    # The pre-roll: the first two samples are silent, the grain sounds for about its size.
    check(label + ": pre-roll silent", out[first] == 0 and out[first + 1] == 0)
    sounding = np.count_nonzero(out)
    check(label + f": {sounding} samples sound", abs(sounding - size) <= 2)

    # Textbook shapes, in double precision.
    inside = (phases >= 0) & (phases <= 1)
    wv = phases[inside]
    got = out[inside] / level
    if shape == f32(0.25):
        middle = (wv > 0.25) & (wv < 0.75)
        check(label + ": flat middle half", np.all(np.abs(got[middle] - 1) <= 1e-6))
        edge = np.where(wv <= 0.25, wv, 1 - wv) / 0.5
        ref = 0.5 - 0.5 * np.cos(2 * np.pi * edge * 8193 / 8194)
        err = np.abs(got[~middle] - ref[~middle]).max()
        check(label + f": raised-cosine edges, err {err:.3g}", err <= 1e-5)
    if shape == f32(1.0):
        edge = np.minimum(wv, 1 - wv)
        ref = (0.5 - 0.5 * np.cos(2 * np.pi * edge * 8193 / 8194)) * np.exp(-256 * (wv - 0.5) ** 2)
        err = np.abs(got - ref).max()
        check(label + f": Hann x Gaussian(256), err {err:.3g}", err <= 1e-5)
    windows += 1

# ---- filter ----
filters = 0
for head, out in pairs(run("grain_filter")):
    kind = int(head[0])
    cutoff, resonance = float(head[1]), float(head[2])
    b = np.array([float(v) for v in head[3:6]])
    a = np.array([1.0] + [float(v) for v in head[6:8]])
    comp = float(head[8])
    label = f"filter type {kind} cutoff={cutoff} resonance={resonance}"

    x = np.zeros(out.size)
    x[302] = 0.01 * comp
    y = signal.lfilter(b, a, x)
    # Samples 3..4001 lie under the flat top of the near-rectangular window.
    span = slice(3, 4002)
    err = np.abs(out[span] - y[span]).max()
    peak = np.abs(y[span]).max()
    # A float32 biquad near z = 1 (low cutoff, high Q) drifts from the double-precision one by a
    # few 1e-5 of the peak.
    check(label + f": against lfilter, err {err:.3g} of peak {peak:.3g}", err <= 1e-4 * peak + 1e-9)

    # The grain's impulse response at the cutoff, against the cookbook. Only where the response
    # has died out inside the grain.
    fc = min(20.0 * 1000.0 ** cutoff, 0.45 * 44100)
    q = 2.0 ** (4.0 * resonance - 1.0) * (0.3 if kind == 3 else 1.0)
    if fc >= 1000:
        h = out[302:4002] / (0.01 * comp)
        mag = abs(np.sum(h * np.exp(-2j * np.pi * fc / 44100 * np.arange(h.size))))
        if kind in (0, 1):
            check(label + f": |H(fc)| {mag:.5g} vs Q {q:.5g}", abs(mag - q) <= 2e-3 * q)
        elif kind == 2:
            check(label + f": band-pass {20 * np.log10(mag):.4f} dB at fc", abs(20 * np.log10(mag)) < 0.01)
        else:
            check(label + f": notch {20 * np.log10(mag):.1f} dB at fc", 20 * np.log10(mag) < -40)
    filters += 1

print(f"{windows} windows and {filters} filters checked, {len(failures)} failed")
sys.exit(1 if failures else 0)
