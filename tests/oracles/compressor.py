"""Compressor DSP against independent float64 models in numpy/scipy: the tone-cutoff curve, the
COMP detector, soft-knee gain computer, gain smoothing, makeup and saturator on a stepped sine,
one OTT band's envelope and upward/downward gain, and the OTT three-band split at depth 0 as the
cascade of two Butterworth all-passes built with scipy's bilinear transform."""
import subprocess
import sys

import numpy as np
from scipy import signal

probe = sys.argv[1]
failures = []
FS = 48000.0


def run(*args, text=None):
    out = subprocess.run([probe, *map(str, args)], input=text, check=True, capture_output=True, text=True).stdout
    return np.array([[float(v) for v in line.split()] for line in out.splitlines()])


def stepped_sine(levels, step):
    i = np.arange(len(levels) * step)
    level = np.repeat(np.array(levels, dtype=float), step)
    return (level * np.sin(2 * np.pi * 1000.0 * i / FS)).astype(np.float32).astype(float)


# Tone cutoffs: 20..20000 Hz with skew 0.25, low-pass closing below 0.5, high-pass opening above.
ps = np.round(np.arange(0, 1.0001, 0.01), 2)
got = run("comp_tone_cutoffs", text=" ".join(repr(float(p)) for p in ps))
curve = lambda q: 20.0 + 19980.0 * np.clip(q, 0, 1) ** 4
want = np.where(ps[:, None] <= 0.5,
                np.stack([curve(2 * ps), np.full_like(ps, 20.0)], 1),
                np.stack([np.full_like(ps, 20000.0), curve(2 * ps - 1)], 1))
err = np.max(np.abs(got - want) / want)
if err > 2e-6:
    failures.append(f"tone cutoffs differ by {err:.3g} (relative)")


# COMP: stereo-linked peak level in dB, 12 dB soft knee around -depth dB, infinite ratio, one-pole
# smoothing of the gain in dB, makeup of half the depth, optional tanh, mix 1.
def comp_model(x_left, x_right, depth, attack, release, saturate):
    a = 1 - np.exp(-1 / (float(np.float32(attack)) * FS))
    r = 1 - np.exp(-1 / (float(np.float32(release)) * FS))
    s = np.maximum(np.abs(x_left), np.abs(x_right))
    with np.errstate(divide="ignore"):
        level = np.where(s > 0, 20 * np.log10(s), -160.0)
    over = np.maximum(level, -160.0) + depth
    g = np.where(over > 6, -over, np.where(over > -6, -(over + 6) ** 2 * 0.5 / 12, 0.0))
    c = np.clip(g, -120, 0)
    gain = np.empty_like(c)
    state = 0.0
    for i, target in enumerate(c):
        y = target - state
        state = min(max(state + y * (a if y < 0 else r), -120.0), 0.0)
        gain[i] = 10 ** (state / 20) if state > -100 else 0.0
    makeup = 10 ** (depth * 0.5 / 20)
    wet = lambda x: np.tanh(x * gain * makeup) if saturate else x * gain * makeup
    return wet(x_left), wet(x_right)


step = 4800
for depth, attack, release, saturate in [(20, 0.007, 0.1, 1), (40, 0.05, 0.3, 0), (10, 0.2, 0.02, 1)]:
    got = run("comp_trace", depth, attack, release, saturate, step)
    x = stepped_sine([0.05, 0.5, 1.0, 0.01, 0.2], step)
    want_l, want_r = comp_model(x, 0.5 * x, depth, attack, release, saturate)
    err = max(np.max(np.abs(got[:, 0] - want_l)), np.max(np.abs(got[:, 1] - want_r)))
    if err > 2e-5:
        failures.append(f"COMP trace (depth {depth}, attack {attack}, release {release}) differs by {err:.3g}")


# One OTT band (the mid band as prepared): mean-square envelope, upward gain below the low
# threshold fading out under the floor level, downward gain above the high threshold.
def band_model(u):
    low_t, high_t = 10 ** -2.09, 10 ** -1.51
    up, down = 4.17, 66.7
    floor = 10 ** -3.5
    coef = lambda seconds: np.exp(-2 * np.pi * 1000 / (FS * float(np.float32(np.float32(seconds) * np.float32(1000)))))
    att, rel = coef(0.0224), coef(0.282)
    out = np.empty_like(u)
    e = 0.0
    for i, x in enumerate(u):
        d = x * x
        e = d + (att if d > e else rel) * (e - d)
        lvl = np.sqrt(e)
        if lvl == 0:
            g = 1.0
        elif lvl >= low_t:
            g = (lvl / high_t) ** (1 / down - 1) if lvl > high_t else 1.0
        else:
            g = (lvl / low_t) ** (1 / up - 1)
            if lvl < floor:
                q = lvl / floor
                g = q * g + (1 - q)
        out[i] = x * g
    return out


u = stepped_sine([0.001, 0.1, 0.5, 0.0001, 0.0], step)
got = run("ott_band_trace", step)[:, 0]
want = band_model(u)
err = np.max(np.abs(got - want) / np.maximum(np.abs(want), 1e-3))
if err > 2e-4:
    failures.append(f"OTT band trace differs by {err:.3g} (relative)")
if np.any(got[-step // 2:] != 0):
    failures.append("OTT band is not silent on silence")


# Depth 0: low (all-passed at 2500 Hz) + mid + high = AP(2500) applied to AP(83.3), where AP is the
# second-order Butterworth all-pass (s^2 - sqrt2 w s + w^2) / (s^2 + sqrt2 w s + w^2).
def allpass(fc, fs):
    w = 2 * fs * np.tan(np.pi * fc / fs)
    return signal.bilinear([1, -np.sqrt(2) * w, w * w], [1, np.sqrt(2) * w, w * w], fs)


for fs in (48000.0, 44100.0):
    n = 4096
    got = run("ott_split_impulse", fs, n)[:, 0]
    impulse = np.zeros(n)
    impulse[0] = 1.0
    want = impulse
    for fc in (83.3, 2500.0):
        b, a = allpass(np.float32(fc), fs)
        want = signal.lfilter(b, a, want)
    err = np.max(np.abs(got - want))
    if err > 1e-5:
        failures.append(f"OTT split at {fs} Hz differs from the all-pass cascade by {err:.3g}")
    flat = np.max(np.abs(np.abs(np.fft.rfft(got)) - 1))
    if flat > 1e-4:
        failures.append(f"OTT split at {fs} Hz is not flat: {flat:.3g}")

for f in failures:
    print("FAIL:", f)
print(f"compressor oracle: {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
