"""The EQ effect's impulse response against a model built from textbook designs in double
precision with exact trig: Linkwitz-Riley crossovers as squared Butterworth sections
(scipy.signal.butter), pre-warped bilinear low- and high-pass sections, RBJ cookbook notch and
shelves. The model follows the band structure (low band through the upper all-pass, band trim and
output gain, per-band gains from the knob values), the tone cut, the filter modes with their
tilt, and the dry/wet mix. The DSP uses rational trig approximations in single precision, hence
the tolerances."""
import subprocess
import sys

import numpy as np
from scipy import signal

probe = sys.argv[1]
failures = []

MIX, HIGH, MID, LOW, TONE, TYPE, FTYPE, CUTOFF, RES, TILT = range(10)
DEFAULTS = [1.0, 0.5, 0.5, 0.5, 0.5, 0.0, 0.0, 1.0, 0.1, 0.5]
LENGTH = 65536


def f32(x):
    return np.float32(x)


def fourth(c):
    c = f32(c)
    return f32(np.exp(f32(4) * np.log(c))) if c > 0 else f32(0)


def db_to_gain(db):
    return 10.0 ** (float(db) / 20.0)


def freq(ba, f, fs):
    _, h = signal.freqz(ba[0], ba[1], worN=f, fs=fs)
    return h


def bilinear_section(num, den, fc, fs):
    wa = 2 * fs * np.tan(np.pi * fc / fs)
    scale = np.array([wa ** -2, wa ** -1, 1.0])
    return signal.bilinear(np.array(num) * scale, np.array(den) * scale, fs)


def rbj(kind, fc, q, v, fs):
    w0 = 2 * np.pi * fc / fs
    cw, sw = np.cos(w0), np.sin(w0)
    alpha = sw / (2 * q)
    if kind == "notch":
        return [1, -2 * cw, 1], [1 + alpha, -2 * cw, 1 - alpha]
    if kind == "bandpass":
        return [sw / 2, 0, -sw / 2], [1 + alpha, -2 * cw, 1 - alpha]
    A = np.sqrt(v)
    ba = 2 * np.sqrt(A) * alpha
    if kind == "lowshelf":
        return ([A * ((A + 1) - (A - 1) * cw + ba), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - ba)],
                [(A + 1) + (A - 1) * cw + ba, -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - ba])
    return ([A * ((A + 1) + (A - 1) * cw + ba), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - ba)],
            [(A + 1) - (A - 1) * cw + ba, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - ba])


def section(kind, fc, q, fs, v=1.0):
    fc = min(fc, 0.49 * fs)   # the filters hold their design frequency below Nyquist
    if kind == "lowpass":
        return bilinear_section([0, 0, 1], [1, 1 / q, 1], fc, fs)
    if kind == "highpass":
        return bilinear_section([1, 0, 0], [1, 1 / q, 1], fc, fs)
    if kind == "notch":
        return rbj(kind, 0.95 * fc, q, v, fs)
    return rbj(kind, fc, q, v, fs)


def crossover(fc, f, fs):
    """(low, high, all-pass) of a fourth-order Linkwitz-Riley split."""
    lp = freq(signal.butter(2, fc, "low", fs=fs), f, fs)
    hp = freq(signal.butter(2, fc, "high", fs=fs), f, fs)
    return lp * lp, hp * hp, lp * lp + hp * hp


def tone_cutoff(p):
    p = f32(p)
    return float(f32(20) + f32(19980) * (f32(np.exp(np.log(p) / f32(0.25))) if p > 0 else f32(0)))


def model(values, f, fs):
    c = [min(max(f32(v), f32(0)), f32(1)) for v in values]
    mix = float(c[MIX])
    mode = int(f32(2) * c[TYPE])

    if mode == 0:
        band_db = [f32(40) * c[k] - f32(20) for k in (LOW, MID, HIGH)]
        gains = [db_to_gain((band_db[0] - f32(3.3)) + f32(10.3)),
                 db_to_gain((band_db[1] + f32(1.5)) + f32(5.7)),
                 db_to_gain((band_db[2] - f32(3.3)) + f32(10.3))]
        trim = float(f32(10.0 ** 0.26))
        out = float(f32(10.0 ** -0.6))
        low1, rest1, _ = crossover(83.3, f, fs)
        mid2, high2, ap2 = crossover(2500.0, f, fs)
        wet = trim * out * (gains[0] * ap2 * low1 + gains[1] * mid2 * rest1 + gains[2] * high2 * rest1)

        tone = float(c[TONE])
        if tone <= 0.5:
            lp_cut, hp_cut = tone_cutoff(2 * tone), tone_cutoff(0)
        else:
            lp_cut, hp_cut = tone_cutoff(1), tone_cutoff(2 * (tone - 0.5))
        wet = wet * freq(section("lowpass", lp_cut, 0.71, fs), f, fs) * freq(section("highpass", hp_cut, 0.71, fs), f, fs)
    else:
        kind = ["lowpass", "highpass", "bandpass", "notch"][int(float(f32(3) * c[FTYPE]) + 0.01)]
        cutoff = float(f32(21990) * fourth(c[CUTOFF]) + f32(10))
        q = float(f32(4.9) * fourth(c[RES]) + f32(0.1))
        wet = freq(section(kind, cutoff, q, fs), f, fs) ** mode
        tilt_db = min(max(12.0 * float(f32(2) * c[TILT] - f32(1)), -12.0), 12.0)
        wet = wet * freq(section("lowshelf", 200.0, 0.71, fs, db_to_gain(-tilt_db)), f, fs)
        wet = wet * freq(section("highshelf", 4000.0, 0.71, fs, db_to_gain(tilt_db)), f, fs)

    return (1 - mix) + mix * wet


def measure(cases):
    text = "".join(f"{fs!r} {LENGTH} " + " ".join(repr(float(v)) for v in values) + "\n" for _, fs, values, _ in cases)
    out = subprocess.run([probe, "eq_response"], input=text, check=True, capture_output=True, text=True)
    lines = out.stdout.splitlines()
    assert len(lines) == 2 * len(cases), "probe output does not match the cases"
    return [(np.array([float(x) for x in lines[2 * i].split()]), float(lines[2 * i + 1])) for i in range(len(cases))]


def with_values(**changes):
    values = list(DEFAULTS)
    for name, v in changes.items():
        values[globals()[name]] = v
    return values


# name, rate, normalised values, band (Hz) where the response must match the model
cases = [
    ("defaults", 48000.0, with_values(), (40, 16000)),
    ("eq gains and tone", 48000.0, with_values(HIGH=0.75, MID=0.6, LOW=0.25, TONE=0.3), (40, 16000)),
    ("eq high-pass tone", 44100.0, with_values(HIGH=0.3, MID=0.9, LOW=0.55, TONE=0.65), (40, 16000)),
    ("filter 12 low-pass", 48000.0, with_values(TYPE=0.5, CUTOFF=0.5, RES=0.5), (40, 16000)),
    ("filter 24 high-pass, tilt, half mix", 48000.0,
     with_values(TYPE=1.0, FTYPE=0.333333, CUTOFF=0.4, RES=0.7, TILT=0.75, MIX=0.5), (40, 16000)),
    ("filter 12 notch", 48000.0, with_values(TYPE=0.5, FTYPE=1.0, CUTOFF=0.5, RES=0.3), (40, 16000)),
    ("filter 24 band-pass, negative tilt", 48000.0,
     with_values(TYPE=1.0, FTYPE=0.666667, CUTOFF=0.6, RES=0.4, TILT=0.2), (40, 16000)),
    # 22 kHz asked for at 44.1 and 32 kHz: designed at 0.49 * rate, and stable.
    ("filter 12 at the top, 44.1 kHz", 44100.0, with_values(TYPE=0.5), (40, 16000)),
    ("filter 24 at the top, 32 kHz", 32000.0, with_values(TYPE=1.0, RES=0.3), (40, 15000)),
    ("defaults, 32 kHz", 32000.0, with_values(), (40, 15000)),
]

checks = 0
for (name, fs, values, (lo, hi)), (ir, channel_difference) in zip(cases, measure(cases)):
    checks += 1
    if channel_difference != 0.0:
        failures.append(f"{name}: channels differ by {channel_difference}")
    if not np.all(np.isfinite(ir)) or np.max(np.abs(ir[-1024:])) > 1e-6:
        failures.append(f"{name}: impulse response does not decay")
        continue
    spectrum = np.fft.rfft(ir)
    f = np.fft.rfftfreq(len(ir), 1 / fs)
    band = (f >= lo) & (f <= hi)
    expected = model(values, f[band], fs)
    measured = spectrum[band]
    mag_ref = 20 * np.log10(np.abs(expected))
    mag = 20 * np.log10(np.maximum(np.abs(measured), 1e-12))
    audible = mag_ref > -30
    # Below 100 Hz the 20 Hz tone high-pass runs with poles close to z = 1, where single-precision
    # coefficients and state cost a few hundredths of a dB.
    allowed_db = np.where(f[band] < 100, 0.05, 0.02)
    error_db = np.abs(mag - mag_ref)
    worst_complex = np.max((np.abs(measured - expected) / np.abs(expected))[audible])
    if "-v" in sys.argv:
        print(f"{name}: {np.max(error_db[audible]):.4f} dB, {np.max(error_db[audible & (f[band] >= 100)]):.4f} dB "
              f"from 100 Hz, {worst_complex:.5f} relative")
    if np.any((error_db > allowed_db) & audible) or worst_complex > 0.01:
        i = np.argmax((error_db - allowed_db) * audible)
        failures.append(f"{name}: off by {error_db[i]:.4f} dB / {worst_complex:.4f} relative "
                        f"(at {f[band][i]:.1f} Hz: {mag[i]:.3f} dB, model {mag_ref[i]:.3f} dB)")

# The figures the defaults must show: +0.20 dB in the high band, +0.40 dB in the middle one (its
# knob centre sits 0.2 dB higher).
ir, _ = measure([cases[0]])[0]
spectrum = np.fft.rfft(ir)
f = np.fft.rfftfreq(len(ir), 1 / 48000.0)
checks += 1
high_band = 20 * np.log10(np.abs(spectrum[np.argmin(np.abs(f - 8000.0))]))
if abs(high_band - 0.2) > 0.03:
    failures.append(f"defaults: high band at {high_band:.4f} dB, expected about 0.2 dB")
checks += 1
peak_mid = np.max(20 * np.log10(np.abs(spectrum[(f > 300) & (f < 1000)])))
if abs(peak_mid - 0.4) > 0.03:
    failures.append(f"defaults: mid band at {peak_mid:.4f} dB, expected about 0.4 dB")

for failure in failures:
    print("FAIL", failure)
print(f"{checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
