"""Sample slot resampling and sinc reading against ideal band-limited signals, sox, scipy and a
numpy model of the kernel built from the probe's own tables."""
import ctypes
import ctypes.util
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal

probe = sys.argv[1]
failures = []
passed = 0
f32 = np.float32


def check(label, ok):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(label)
        print("FAIL:", label)


def hold(x, file_rate, engine_rate):
    out = subprocess.run([probe, "slot", "hold", str(file_rate), str(engine_rate)],
                         input=x.astype(np.float32).tobytes(), check=True, capture_output=True).stdout
    return np.frombuffer(out, np.float32).astype(np.float64)


def read(x, rate, read_rate, repitch, start, count):
    out = subprocess.run([probe, "slot", "read", str(rate), repr(read_rate), repr(repitch), repr(start), str(count)],
                         input=x.astype(np.float32).tobytes(), check=True, capture_output=True).stdout
    return np.frombuffer(out[:-8], np.float32).astype(np.float64), float(np.frombuffer(out[-8:], np.float64)[0])


def db(error, reference):
    return 20 * math.log10(math.sqrt(np.mean(error ** 2)) / math.sqrt(np.mean(reference ** 2)))


def tone(f, rate, frames, amplitude=0.5, phase=0.0):
    return amplitude * np.sin(2 * np.pi * f * np.arange(frames) / rate + phase)


# --- resampling during the swap: 48 kHz file, 44.1 kHz engine ----------------------------------
# The resampler advances by the single-precision ratio, so the ideal output is the tone sampled at
# m * r32 input frames; against exact 44.1 kHz timing the 3e-8 ratio error adds a slow drift.
r32 = float(f32(48000) / f32(44100))
interior = slice(200, 44100 - 200)
expected_error = {1000: -88.9, 5000: -82.9, 10000: -73.3, 15000: -52.9}
errors = {}
print("48k -> 44.1k, relative error of a tone away from the edges (dB):")
for f in (1000, 5000, 10000, 15000, 20000, 23000):
    y = hold(tone(f, 48000, 48000), 48000, 44100)
    check(f"{f} Hz: held length {y.size}", y.size == 44100)
    m = np.arange(y.size)
    ideal = 0.5 * np.sin(2 * np.pi * f * m * r32 / 48000)
    exact_timing = 0.5 * np.sin(2 * np.pi * f * m / 44100)
    err = db(y[interior] - ideal[interior], ideal[interior])
    gain = 20 * math.log10(math.sqrt(np.mean(y[interior] ** 2)) / math.sqrt(np.mean(ideal[interior] ** 2)))
    drift = db(y[interior] - exact_timing[interior], exact_timing[interior])
    errors[f] = err
    print(f"  {f:5d} Hz: error {err:6.1f} dB, gain {gain:6.2f} dB (vs exact 44.1 kHz timing over 1 s: {drift:6.1f} dB)")
    if f in expected_error:
        check(f"{f} Hz: error {err:.1f} dB near the kernel's {expected_error[f]}", abs(err - expected_error[f]) <= 1.0)
check(f"1 kHz error {errors[1000]:.1f} dB at most -80 dB", errors[1000] <= -80)
check(f"10 kHz error {errors[10000]:.1f} dB at most -65 dB", errors[10000] <= -65)
for f, expected_gain, tolerance in ((20000, -2.3, 0.2), (23000, -8.0, 0.3)):
    y = hold(tone(f, 48000, 48000), 48000, 44100)
    ideal = 0.5 * np.sin(2 * np.pi * f * np.arange(y.size) * r32 / 48000)
    gain = 20 * math.log10(math.sqrt(np.mean(y[interior] ** 2)) / math.sqrt(np.mean(ideal[interior] ** 2)))
    check(f"{f} Hz gain {gain:.2f} dB near {expected_gain}", abs(gain - expected_gain) <= tolerance)

# Held lengths: ceil(L * 44100 / 48000), computed as the slot does in single precision.
for frames in (1, 7, 1000, 4801, 48000, 96001):
    held = hold(tone(1000, 48000, frames), 48000, 44100).size
    single = int(np.ceil(f32(frames) * (f32(1) / f32(r32))))
    check(f"{frames} frames at 48k: held {held} vs {single}", held == single)
    if frames in (1000, 4801, 96001):
        check(f"{frames} frames: exact ceil", held == math.ceil(frames * 44100 / 48000))

# Other ratios. Reading 4 input frames per output frame leaves the 8-frame window only two
# output periods of the stretched sinc, hence the larger error there.
for file_rate, engine_rate, limit in ((44100, 48000, -85), (22050, 44100, -75), (96000, 44100, -90),
                                      (192000, 48000, -60)):
    y = hold(tone(1000, file_rate, file_rate), file_rate, engine_rate)
    ratio = float(f32(file_rate) / f32(engine_rate))
    ideal = 0.5 * np.sin(2 * np.pi * 1000 * np.arange(y.size) * ratio / file_rate)
    err = db(y[200:-200] - ideal[200:-200], ideal[200:-200])
    print(f"  {file_rate} -> {engine_rate}: 1 kHz error {err:.1f} dB")
    check(f"{file_rate} -> {engine_rate}: 1 kHz error {err:.1f} dB", err <= limit)

# Cross-check in the passband against sox's very-high-quality resampler and a long Kaiser
# polyphase filter (the two agree with each other to about -118 dB).
rng = np.random.default_rng(1)
freqs = (440, 1000, 3100, 6700, 9500)
phases = rng.uniform(0, 6, len(freqs))
x = sum(0.2 * np.sin(2 * np.pi * f * np.arange(48000) / 48000 + ph) for f, ph in zip(freqs, phases))
y = hold(x, 48000, 44100)
poly = signal.resample_poly(x, 147, 160, window=("kaiser", 12.0))
with tempfile.TemporaryDirectory() as tmp:
    raw_in, raw_out = os.path.join(tmp, "in.raw"), os.path.join(tmp, "out.raw")
    x.astype(np.float32).tofile(raw_in)
    fmt = ["-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1"]
    subprocess.run(["sox", *fmt, "-r", "48000", raw_in, *fmt, raw_out, "rate", "-v", "44100"], check=True)
    sox = np.fromfile(raw_out, np.float32).astype(np.float64)
check(f"sox output length {sox.size}", sox.size == y.size)
for label, reference in (("sox rate -v", sox), ("resample_poly", poly)):
    early = db(y[500:10000] - reference[500:10000], reference[500:10000])
    whole = db(y[500:-500] - reference[500:-500], reference[500:-500])
    print(f"  vs {label}: {early:.1f} dB over frames 500..10000, {whole:.1f} dB over the whole second")
    check(f"vs {label} early {early:.1f} dB", early <= -70)
    check(f"vs {label} whole {whole:.1f} dB", whole <= -60)

# --- readSinc against a numpy model of the kernel ------------------------------------------------
def table(name):
    raw = subprocess.run([probe, "shapes", name], check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.float32)


sinc_table, window_table = table("sinc"), table("window")
LAST = 524387
# The single-precision power must be the C library's, as the slot's is.
_libm = ctypes.CDLL(ctypes.util.find_library("m"))
_libm.powf.restype = ctypes.c_float
_libm.powf.argtypes = [ctypes.c_float, ctypes.c_float]


def model_read(x, read_rate, repitch, start, count):
    """The reading kernel step by step in float32/float64 as the slot computes it."""
    length = x.size
    padded = np.concatenate((np.zeros(10, np.float32), x.astype(np.float32), np.zeros(10, np.float32)))
    semis = f32(f32(24) * f32(repitch) - f32(12))
    r = f32(f32(_libm.powf(2.0, float(semis / f32(12)))) * f32(read_rate))
    s = f32(1) / max(r, f32(1))
    end = float(padded.size) - 10.0
    p = max(start, 0.0) + 10.0
    out = np.zeros(count, np.float32)
    for i in range(count):
        if p >= end:
            p = math.fmod(p - 10.0, length) + 10.0
        b = math.floor(p)
        taps = np.concatenate([[b - k, b + 1 + k] for k in range(8)])
        d = np.abs(p - taps).astype(np.float32)
        j = np.minimum((s * d * f32(65536)).astype(np.int64), LAST)
        mm = np.minimum((d * f32(65536)).astype(np.int64), LAST)
        w = sinc_table[j] * window_table[mm]
        idx = np.mod(taps, padded.size)
        weight_sum, acc = f32(0), f32(0)
        for wk, v in zip(w, padded[idx]):
            weight_sum = f32(weight_sum + wk)
            acc = f32(acc + f32(wk * v))
        out[i] = acc * f32(1.0 / float(weight_sum))
        p += float(r)
    return out.astype(np.float64), p - 10.0


noise = rng.uniform(-0.8, 0.8, 2000)
cases = [
    # read rate, repitch, start, count
    (1.0, 0.5, 100.0, 300),
    (0.73, 0.5, 37.25, 400),
    (1.37, 0.5, 1500.6, 600),    # wraps past the end
    (4.0, 0.5, 10.1, 300),       # sinc stretched by 4
    (1.0, 1.0, 5.5, 300),        # an octave up
    (1.0, 0.0, 5.5, 300),        # an octave down
    (2.5, 0.75, 1990.2, 200),    # starts just before the end
    (0.5, 0.5, -3.0, 50),        # negative start reads from 0
]
for read_rate, repitch, start, count in cases:
    got, position = read(noise, 44100, read_rate, repitch, start, count)
    want, want_position = model_read(noise, read_rate, repitch, start, count)
    err = np.abs(got - want).max()
    check(f"readSinc rate {read_rate} repitch {repitch} start {start}: max diff to model {err:.2g}", err <= 2e-6)
    check(f"readSinc rate {read_rate} repitch {repitch} start {start}: position {position} vs {want_position}",
          abs(position - want_position) <= 1e-9)

# An octave up or down moves a tone by an octave.
sr = 44100
x = tone(1000, sr, sr)
for repitch, expected in ((1.0, 2000), (0.0, 500), (0.5, 1000)):
    y, _ = read(x, sr, 1.0, repitch, 1000.0, 16384)
    spectrum = np.abs(np.fft.rfft(y * np.hanning(y.size)))
    peak = np.argmax(spectrum) * sr / y.size
    check(f"repitch {repitch}: peak {peak:.1f} Hz near {expected}", abs(peak - expected) <= sr / y.size)

# Reading an octave up band-limits to the new Nyquist frequency (11025 Hz): what is left of tones
# above it folds back as aliases.
print("read an octave up, output level of a tone relative to the input (dB):")
levels = {}
for f in (3000, 9000, 11000, 13000, 15000, 18000, 20000):
    y, _ = read(tone(f, sr, sr), sr, 1.0, 1.0, 1000.0, 16384)
    levels[f] = 20 * math.log10(math.sqrt(np.mean(y ** 2)) / math.sqrt(0.125))
    print(f"  {f:5d} Hz -> {levels[f]:6.1f} dB")
check(f"passband 3 kHz kept ({levels[3000]:.2f} dB)", abs(levels[3000]) <= 0.1)
check(f"15 kHz alias {levels[15000]:.1f} dB", levels[15000] <= -20)
check(f"18 kHz alias {levels[18000]:.1f} dB", levels[18000] <= -55)
check(f"20 kHz alias {levels[20000]:.1f} dB", levels[20000] <= -70)

# At fractional rates a passband tone comes out as the analytic tone at the read positions.
print("readSinc at fractional rates, error against the analytic tone (dB):")
for f in (1000, 5000):
    for read_rate in (0.73, 1.37):
        start = 1000.37
        y, position = read(tone(f, sr, sr), sr, read_rate, 0.5, start, 8000)
        r = float(f32(read_rate))
        ideal = 0.5 * np.sin(2 * np.pi * f * (start + np.arange(8000) * r) / sr)
        err = db(y - ideal, ideal)
        print(f"  {f:5d} Hz at rate {read_rate}: {err:.1f} dB")
        check(f"{f} Hz at rate {read_rate}: {err:.1f} dB", err <= -80)
        check(f"{f} Hz at rate {read_rate}: position", abs(position - (start + 8000 * r)) <= 1e-6)

print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
