"""Biquad blocks against textbook designs computed in double precision with exact trig:
prewarped bilinear transforms of the analog prototypes (scipy.signal.bilinear), the RBJ cookbook
band-pass, notch and shelves, and scipy's Butterworth. The filters use rational tan/sin/cos
approximations in single precision, hence the tolerances."""
import subprocess
import sys

import numpy as np
from scipy import signal

probe = sys.argv[1]
LP, HP, BP, NOTCH, LSHELF, HSHELF, PEAK = range(7)
failures = []
checks = 0


def check(ok, what):
    global checks
    checks += 1
    if not ok:
        failures.append(what)


def run_cases(cases):
    text = "".join(f"{t} {f!r} {q!r} {v!r} {fs!r} {n} {length}\n" for t, f, q, v, fs, n, length in cases)
    out = subprocess.run([probe, "filter_response"], input=text, check=True, capture_output=True, text=True)
    lines = out.stdout.splitlines()
    assert len(lines) == 2 * len(cases), "probe output does not match the cases"
    results = []
    for i in range(len(cases)):
        b0, b1, b2, a1, a2 = (float(x) for x in lines[2 * i].split())
        ir = np.array([float(x) for x in lines[2 * i + 1].split()])
        results.append((np.array([b0, b1, b2]), np.array([1.0, a1, a2]), ir))
    return results


def bilinear_prewarped(num, den, f, fs):
    """num/den are analog prototype polynomials in s normalised to the cutoff."""
    wa = 2 * fs * np.tan(np.pi * f / fs)
    scale = np.array([wa ** -2, wa ** -1, 1.0])
    return signal.bilinear(np.array(num) * scale, np.array(den) * scale, fs)


def reference(t, f, q, v, fs):
    f = min(f, 0.49 * fs)   # cutoffs are held below Nyquist
    if t == LP:
        b, a = bilinear_prewarped([0, 0, 1], [1, 1 / q, 1], f, fs)
    elif t == HP:
        b, a = bilinear_prewarped([1, 0, 0], [1, 1 / q, 1], f, fs)
    elif t == PEAK:
        if v >= 1:
            b, a = bilinear_prewarped([1, v / q, 1], [1, 1 / q, 1], f, fs)
        else:
            b, a = bilinear_prewarped([1, 1 / q, 1], [1, 1 / (q * v), 1], f, fs)
    else:
        w0 = 2 * np.pi * (0.95 * f if t == NOTCH else f) / fs
        cw, sw = np.cos(w0), np.sin(w0)
        alpha = sw / (2 * q)
        if t == BP:   # constant skirt gain: peak gain Q
            b, a = [sw / 2, 0, -sw / 2], [1 + alpha, -2 * cw, 1 - alpha]
        elif t == NOTCH:
            b, a = [1, -2 * cw, 1], [1 + alpha, -2 * cw, 1 - alpha]
        else:
            A = np.sqrt(v)
            ba = 2 * np.sqrt(A) * alpha
            if t == LSHELF:
                b = [A * ((A + 1) - (A - 1) * cw + ba), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - ba)]
                a = [(A + 1) + (A - 1) * cw + ba, -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - ba]
            else:
                b = [A * ((A + 1) + (A - 1) * cw + ba), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - ba)]
                a = [(A + 1) - (A - 1) * cw + ba, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - ba]
    b, a = np.asarray(b, float), np.asarray(a, float)
    return b / a[0], a / a[0]


def gain_at(b, a, f, fs):
    _, h = signal.freqz(b, a, worN=[f], fs=fs)
    return abs(h[0])


def db(x):
    return 20 * np.log10(x)


# --- every rule against its reference, at 48 kHz and at rates where the cutoff must be held ---
cases = []
for fs in (48000.0, 44100.0):
    for f, q in ((1000.0, 0.71), (100.0, 2.0), (8000.0, 0.5), (20000.0, 0.71)):
        for t in range(7):
            for v in ((1.0,) if t in (LP, HP, BP, NOTCH) else (0.25, 1.0, 3.0)):
                cases.append((t, f, q, v, fs, 1, 16))
for fs, f in ((32000.0, 20000.0), (22050.0, 20000.0), (44100.0, 22000.0), (32000.0, 0.49 * 32000.0)):
    for t in range(7):
        cases.append((t, f, 0.71, 0.5 if t >= LSHELF else 1.0, fs, 1, 4096))

for (t, f, q, v, fs, n, _), (b, a, ir) in zip(cases, run_cases(cases)):
    rb, ra = reference(t, f, q, v, fs)
    tag = f"type {t} f {f} q {q} v {v} fs {fs}"
    check(np.allclose(b, rb, rtol=1e-4, atol=2e-6) and np.allclose(a, ra, rtol=1e-4, atol=2e-6),
          f"coefficients {tag}: {b} {a[1:]} vs {rb} {ra[1:]}")
    check(np.all(np.abs(np.roots(a)) < 1), f"unstable {tag}")
    check(np.all(np.isfinite(ir)), f"non-finite response {tag}")
    # The impulse response is the biquad of the printed coefficients.
    expected = signal.lfilter(b, a, np.eye(1, len(ir))[0])
    check(np.allclose(ir, expected, atol=1e-5), f"impulse response {tag}")

# --- spot values of the standard designs ---
fs = 48000.0
(b, a, _), (bq, aq, _), (bb, ab, _), (bn, an, _), (bh, ah, _), (bl, al, _), (bpu, apu, _), (bpd, apd, _) = run_cases([
    (LP, 1000.0, 0.71, 1.0, fs, 1, 1),
    (HP, 1000.0, 0.71, 1.0, fs, 1, 1),
    (BP, 1000.0, 2.0, 1.0, fs, 1, 1),
    (NOTCH, 2000.0, 0.71, 1.0, fs, 1, 1),
    (HSHELF, 10000.0, 0.71, 10 ** -0.3, fs, 1, 1),
    (LSHELF, 200.0, 0.71, 4.0, fs, 1, 1),
    (PEAK, 1000.0, 1.0, 2.0, fs, 1, 1),
    (PEAK, 1000.0, 1.0, 0.5, fs, 1, 1),
])
check(abs(db(gain_at(b, a, 1000, fs)) - (-2.975)) < 0.02, f"low-pass at fc: {db(gain_at(b, a, 1000, fs))} dB")
check(abs(db(gain_at(bq, aq, 1000, fs)) - db(0.71)) < 0.02, "high-pass at fc is not Q")
check(abs(gain_at(bb, ab, 1000, fs) - 2.0) < 2e-4, f"band-pass peak {gain_at(bb, ab, 1000, fs)}")
freqs = np.linspace(500, 4000, 3501)
_, h = signal.freqz(bb, ab, worN=freqs, fs=fs)
check(abs(freqs[np.argmax(abs(h))] - 1000) <= 1, "band-pass peak is not at fc")
check(db(gain_at(bn, an, 1900, fs)) < -60, f"notch depth {db(gain_at(bn, an, 1900, fs))} dB")
_, h = signal.freqz(bn, an, worN=freqs, fs=fs)
check(abs(freqs[np.argmin(abs(h))] - 1900) <= 1, "notch null is not at 0.95 fc")
check(abs(gain_at(bh, ah, 0, fs) - 1) < 1e-4 and abs(gain_at(bh, ah, fs / 2, fs) - 0.5012) < 1e-4, "high shelf DC/Nyquist")
check(abs(gain_at(bl, al, 0, fs) - 4) < 4e-3 and abs(gain_at(bl, al, fs / 2, fs) - 1) < 1e-4, "low shelf DC/Nyquist")
check(abs(gain_at(bpu, apu, 1000, fs) - 2) < 2e-4 and abs(gain_at(bpd, apd, 1000, fs) - 0.5) < 1e-4, "peak gain at fc")

# --- Q = 1/sqrt(2) is the second-order Butterworth ---
for fs, f in ((48000.0, 1000.0), (48000.0, 5000.0), (44100.0, 100.0)):
    (b, a, _), = run_cases([(LP, f, float(np.float32(1 / np.sqrt(2))), 1.0, fs, 1, 1)])
    rb, ra = signal.butter(2, f / (fs / 2))
    check(np.allclose(b, rb, rtol=1e-4, atol=1e-7) and np.allclose(a, ra, rtol=1e-4, atol=1e-7),
          f"not Butterworth at {f} Hz / {fs}: {b} {a} vs {rb} {ra}")

# --- two stages: twice the attenuation in dB at every frequency ---
n = 1 << 14
for t, f in ((LP, 1000.0), (HP, 3000.0)):
    (_, _, one), (_, _, two) = run_cases([(t, f, 0.71, 1.0, 48000.0, 1, n), (t, f, 0.71, 1.0, 48000.0, 2, n)])
    d1, d2 = db(np.abs(np.fft.rfft(one))), db(np.abs(np.fft.rfft(two)))
    use = d1 > -30   # deeper down the skirts the float recursion's rounding noise shows
    check(np.max(np.abs(d2[use] - 2 * d1[use])) < 0.01, f"two stages of type {t} are not twice the dB")

# --- the cutoff glide is geometric and lands on the target ---
for fs, steps in ((48000, 719), (44100, 661)):
    out = subprocess.run([probe, "filter_glide", str(fs), "20000", "1000", str(steps + 3)],
                         check=True, capture_output=True, text=True).stdout
    path = np.array([float(x) for x in out.split()])
    k = np.arange(1, steps + 1)
    check(np.allclose(path[:steps], 20000 * (1 / 20) ** (k / steps), rtol=1e-4), f"glide is not geometric at {fs}")
    check(path[steps - 2] != 1000 and np.all(path[steps - 1:] == 1000), f"glide does not land after {steps} steps")

for f in failures:
    print("FAIL:", f)
print(f"{checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
