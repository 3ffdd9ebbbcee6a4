"""The distortion against its formulas, written out again here in double precision: the level
compensation of every shaper family (and the quoted example values), the six shaper curves on a
1 kHz sine including the transformer and fuzz circuit recursions, and the whole effect for the
four stateless shapers with the tone filters modelled as textbook prewarped bilinear biquads
(scipy), drive, compensation, output gain and the linear dry/wet mix."""
import subprocess
import sys

import numpy as np
from scipy import signal

probe = sys.argv[1]
FS = 48000.0
SOFT, HARD, RECT, FOLD, TRAFO, FUZZ = range(6)
failures = []
checks = 0


def check(ok, what):
    global checks
    checks += 1
    if not ok:
        failures.append(what)


def run(args, stdin=None):
    out = subprocess.run([probe] + [str(a) for a in args], input=stdin, check=True, capture_output=True, text=True)
    return np.array([[float(v) for v in line.split()] for line in out.stdout.splitlines()])


def db_to_gain(d):
    return 10.0 ** (d / 20.0) if d > -100 else 0.0


def compensation(t, d):
    x = min(d, 20.0)
    if t in (RECT, TRAFO, FUZZ):
        if d <= 27:
            c = 0.475 * 1.4 ** (10.0 ** (-min(x, 10.0) / 20.0)) + 0.1
        else:
            c = 0.07 * 10.0 ** ((d - 27.0) / 20.0) + 0.628328
    else:
        c = 10.0 ** (-(x * 0.5) / 20.0)
    if t in (TRAFO, FUZZ):
        y = np.clip(d / 34.0, 0.0, 1.0)
        return c * 10.0 ** (-34.0 * y ** 0.7 / 20.0)
    return c * (1.0 - 0.75 * d / 40.0)


def fuzz_gains(d):
    e = np.clip(db_to_gain(d) / 100.0, 0.0, 1.0)
    return 0.037 + (24.0 - 0.037) * e, 0.037 + (0.979 - 0.037) * e


def stateless(t, s):
    if t == SOFT:
        return 2.0 * np.arctan(s) / np.pi
    if t == HARD:
        return np.clip(s, -1.0, 1.0)
    if t == RECT:
        return np.minimum(np.abs(s), 1.0)
    return np.sin(s)


def transformer(s):
    one_pole = lambda fc: np.exp(-2 * np.pi * fc / FS)
    a1, a2, a3 = one_pole(80.0), one_pole(1000.0), one_pole(18000.0)
    attack, release = 1 - np.exp(-1 / (0.005 * FS)), 1 - np.exp(-1 / (0.08 * FS))
    z1 = z2 = z3 = env = h = 0.0
    out = np.empty_like(s)
    for i, x in enumerate(s):
        u = 0.25 * x
        z1 = (1 - a1) * u + a1 * z1
        y = np.tanh(1.25 * (u - z1)) / np.tanh(1.25)
        env += (abs(y) - env) * (attack if abs(y) > env else release)
        r = env / (env + 1)
        y *= min(6.0, 1 + 5 * r)
        q = np.clip(0.8 * y + 0.2 * h, -2.5, 2.5)
        h = q + 0.05 * q ** 2 - 0.25 * q ** 3 + 0.1 * q ** 5
        w = h / (1 + 0.75 * r)
        z2 = (1 - a2) * w + a2 * z2
        o = 0.5 * np.tanh(3 * z2) + (w - z2)
        z3 = (1 - a3) * o + a3 * z3
        out[i] = 4 * np.tanh(1.1 * z3) / np.tanh(1.1)
    return out


def fuzz(s, drive):
    gin, fb = fuzz_gains(drive)
    T = 1 / FS
    Ga, Gb, Cf = T / 0.01, 1 / 436.2, 1e-7 * FS
    C2, G2 = 2.2e-8 * FS, 1 / 330
    k, Is = 1 / (1.7 * 0.02585), 1e-12
    v_last = v_old = S = w_last = w_old = 0.0
    out = np.empty_like(s)
    for n, x in enumerate(s):
        u = fb * v_last + 0.7 * gin * x
        v = v_last
        for _ in range(12):
            e = np.exp(min(k * v, 40.0))
            F = (Ga + Gb) * (u - v) + S - Cf * (v - v_old) - (Is * (e - 1) if v > 0 else 0.0)
            D = -(Ga + Gb + Cf) - (k * Is * e if v > 0 else 0.0)
            if abs(D) < 1e-12:
                break
            v -= F / D
            if abs(F / D) < 1e-9:
                break
        v = min(max(v, -50.0), 50.0)
        S += Ga * (u - v)
        v_old, v_last = v_last, v

        i = float(np.float32(v))
        w = w_last
        for _ in range(8):
            e = np.exp(min(max(k * w, -40.0), 40.0))
            F2 = G2 * (i - w) - C2 * (w - w_old) - Is * (e - 1 / e)
            D2 = -(G2 + C2) - k * Is * (e + 1 / e)
            if abs(D2) < 1e-15:
                break
            w -= F2 / D2
            if abs(F2 / D2) < 1e-9:
                break
        w_old, w_last = w_last, w
        out[n] = 4 * np.tanh(np.float32(1.3) * np.float32(w))
    return out


def tone_cutoffs(tone):
    r = lambda p: 20.0 + 19980.0 * np.clip(p, 0, 1) ** 4
    return (r(1.0), r(2 * tone - 1)) if tone > 0.5 else (r(2 * tone), r(0.0))


def biquad(kind, f, q):
    f = min(f, 0.49 * FS)
    wa = 2 * FS * np.tan(np.pi * f / FS)
    num = [0, 0, 1] if kind == "lp" else [1, 0, 0]
    scale = np.array([wa ** -2, wa ** -1, 1.0])
    return signal.bilinear(np.array(num) * scale, np.array([1, 1 / q, 1]) * scale, FS)


# --- compensation, drive gain and fuzz gains on a drive grid ---
quoted = {(SOFT, 0): 1.0, (SOFT, 12): 0.38842, (SOFT, 40): 0.07906,
          (FUZZ, 0): 0.765, (FUZZ, 12): 0.09509, (FUZZ, 40): 0.01878}
for (t, d), c in quoted.items():
    check(abs(compensation(t, d) - c) < 5e-6, f"formula misses the quoted value at type {t}, {d} dB")

cases = [(t, d) for t in range(6) for d in (0.0, 0.25, 3.5, 10.0, 12.0, 20.0, 27.0, 27.5, 34.0, 40.0)]
rows = run(["distortion_compensation"], "".join(f"{t} {d}\n" for t, d in cases))
for (t, d), (c, g, gin, fb) in zip(cases, rows):
    want_gin, want_fb = fuzz_gains(d)
    check(np.isclose(c, compensation(t, d), rtol=2e-6, atol=1e-9), f"compensation type {t} at {d} dB: {c} vs {compensation(t, d)}")
    check(np.isclose(g, db_to_gain(d), rtol=2e-6, atol=0), f"drive gain at {d} dB: {g}")
    check(np.isclose(gin, want_gin, rtol=2e-6) and np.isclose(fb, want_fb, rtol=2e-6), f"fuzz gains at {d} dB: {gin} {fb}")

# --- each shaper's transfer on a 1 kHz sine ---
for t in range(6):
    for drive, amplitude in ((0.0, 0.5), (12.0, 2.0), (40.0, 60.0)):
        rows = run(["distortion_shaper", t, drive, amplitude, 1000.0, 4800])
        s, y = rows[:, 0], rows[:, 1]
        # The transformer's memory loop gains more than 1 near its clip level, so single-precision
        # rounding shows up as isolated spikes; the fuzz's Newton steps do not all converge at
        # full drive, and their path is just as sensitive.
        if t == TRAFO:
            want, tol = transformer(s), 1e-3
        elif t == FUZZ:
            want, tol = fuzz(s, drive), 5e-5
        else:
            want, tol = stateless(t, s), 1e-6 * max(1.0, amplitude)
        err = np.max(np.abs(y - want))
        check(err < tol, f"shaper {t} at {drive} dB, amplitude {amplitude}: max error {err}")
        # The circuits settle into a periodic response: the last two cycles agree.
        if t in (TRAFO, FUZZ):
            check(np.max(np.abs(y[-48:] - y[-96:-48])) < 1e-3 * max(1.0, np.max(np.abs(y))),
                  f"shaper {t} at {drive} dB is not periodic")

# --- the whole effect, stateless shapers ---
n = 24000
for t in range(4):
    for drive, gain, mix, tone, q in ((0.0, -3.0, 1.0, 0.5, 0.71), (12.0, 0.0, 0.5, 0.3, 2.0),
                                      (6.0, 6.0, 0.25, 0.8, 0.10049), (20.0, -12.0, 1.0, 0.6, 5.0)):
        rows = run(["distortion_effect", t, drive, gain, mix, tone, q, 0.8, 1000.0, n])
        x, y = rows[:, 0], rows[:, 1]
        lp, hp = tone_cutoffs(tone)
        filtered = signal.lfilter(*biquad("hp", hp, q), signal.lfilter(*biquad("lp", lp, q), x))
        wet = compensation(t, drive) * db_to_gain(gain) * stateless(t, db_to_gain(drive) * filtered)
        want = mix * wet + (1 - mix) * x
        tail = slice(n // 2, n)
        err = np.max(np.abs(y[tail] - want[tail]))
        # The filters' rational tan approximation, magnified by the drive at the steep parts.
        tol = 5e-4 * max(1.0, db_to_gain(drive)) * compensation(t, drive) * db_to_gain(gain) + 1e-6
        check(err < tol, f"effect type {t} drive {drive} gain {gain} mix {mix} tone {tone} q {q}: max error {err}, tolerance {tol}")

for f in failures:
    print("FAIL:", f)
print(f"{checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
