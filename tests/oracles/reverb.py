"""The reverb's decay and its shimmer spectrum, measured with scipy/numpy on the probe's output.

Decay: the impulse response is band-passed to 500 Hz - 1 kHz (above that the damping shelf in
every line shortens the tail) and its energy decay curve is found by Schroeder backward
integration; a line fitted between -5 dB and -35 dB gives the RT60. The independent expectation
comes from the network alone: line k loses 20*log10(g) dB every len_k + 1 samples, so energy
falls at the mean of those rates. That is 0.885 * the decay time at any size, since the lengths
grow as 2^(k/8) and g = 10^(-4.5 * size / time). Both must agree within 15 %.

Shimmer: a 400 Hz sine (half the pitch shifters' window holds whole cycles, so their output is
clean) through the reverb with mix 1 must come out as peaks at 2f, 2^(7/12)f and 4f with nothing
left at f, while the plain reverb keeps f.
"""
import subprocess
import sys

import numpy as np
from scipy import signal

probe = sys.argv[1]
failures = []
passed = 0


def check(label, ok, detail):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(f"{label}: {detail}")


def response(sr, size, time, shimmer, kind, freq, input_seconds, count):
    args = [probe, "reverb_response", str(sr), repr(size), repr(time), "0.5", "1", "0", str(shimmer),
            kind, repr(freq), repr(input_seconds), str(count)]
    lines = subprocess.run(args, check=True, capture_output=True, text=True).stdout.split("\n")
    lengths = np.array(lines[0].split(), dtype=int)
    gain = float(lines[1])
    y = np.array(" ".join(lines[2:]).split(), dtype=float).reshape(-1, 2)
    return lengths, gain, y


def schroeder_rt60(h, sr):
    sos = signal.butter(4, [500.0, 1000.0], btype="band", fs=sr, output="sos")
    band = signal.sosfilt(sos, h)
    energy = np.cumsum(band[::-1] ** 2)[::-1]
    db = 10.0 * np.log10(energy / energy[0] + 1e-300)
    t = np.arange(len(h)) / sr
    i0 = int(np.argmax(db <= -5.0))
    i1 = int(np.argmax(db <= -35.0))
    if i1 <= i0 + 10:
        return float("nan")
    slope = np.polyfit(t[i0:i1], db[i0:i1], 1)[0]
    return -60.0 / slope


# (sample rate, size s, decay time s): the defaults, "reverb time" at x = 0.8, the smallest
# settings, and a larger room. Very large rooms with short times recirculate too few times for
# a clean slope and are left out.
for sr, size, time in [(48000, 0.0288684, 1.40625), (48000, 0.0288684, 6.4392), (44100, 0.0288684, 1.40625),
                       (48000, 0.005, 0.5), (44100, 0.0865, 6.4392)]:
    lengths, gain, y = response(sr, size, time, 0, "impulse", 0.0, 0.0, int(sr * (1.2 * time + 1.0)))
    label = f"RT60 size {size} time {time} @ {sr}"

    expected_gain = 10.0 ** (-4.5 * float(np.float32(size)) / float(np.float32(time)))
    check(label, abs(gain - expected_gain) < 1e-12, f"loop gain {gain}, expected {expected_gain}")

    expected_lengths = np.floor(sr * float(np.float32(size)) * 2.0 ** (np.arange(8) / 8.0)).astype(int)
    check(label, np.array_equal(lengths, expected_lengths), f"line lengths {lengths}, expected {expected_lengths}")

    rate = np.mean(20.0 * np.log10(gain) / (lengths + 1.0)) * sr
    expected = -60.0 / rate
    check(label, abs(expected / (0.885 * time) - 1.0) < 0.01, f"network estimate {expected:.4f} s vs 0.885 T")
    for ch, side in ((0, "left"), (1, "right")):
        measured = schroeder_rt60(y[:, ch], sr)
        check(f"{label} {side}", abs(measured / expected - 1.0) < 0.15,
              f"measured {measured:.4f} s, expected {expected:.4f} s")
    check(label, np.all(np.isfinite(y)) and np.abs(y).max() < 1.0, f"peak {np.abs(y).max()}")


def spectrum(x, sr):
    p = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
    return np.fft.rfftfreq(len(x), 1.0 / sr), p


def band_db(f, p, centre, half_width):
    return 10.0 * np.log10(p[np.abs(f - centre) <= half_width].max() / p.max() + 1e-300)


sr, f0 = 48000, 400.0
targets = {"octave": 2.0 * f0, "fifth": 2.0 ** (7.0 / 12.0) * f0, "two octaves": 4.0 * f0}
_, _, shimmer = response(sr, 0.0288684, 1.40625, 1, "sine", f0, 2.0, 3 * sr)
_, _, plain = response(sr, 0.0288684, 1.40625, 0, "sine", f0, 2.0, 3 * sr)
for ch, side in ((0, "left"), (1, "right")):
    # While the sine plays (after the tail has built up) and after it stops.
    f, p = spectrum(shimmer[sr // 2:2 * sr, ch], sr)
    for name, target in targets.items():
        level = band_db(f, p, target, 1.0)
        check(f"shimmer {side} {name}", level > -20.0, f"peak near {target:.1f} Hz only {level:.1f} dB")
    peak = f[np.argmax(p)]
    check(f"shimmer {side}", min(abs(peak - t) for t in targets.values()) <= 1.0, f"strongest peak at {peak:.1f} Hz")
    at_f = band_db(f, p, f0, 3.0)
    check(f"shimmer {side} input", at_f < -60.0, f"{at_f:.1f} dB at the input frequency")

    f, p = spectrum(shimmer[2 * sr:, ch], sr)
    at_f = band_db(f, p, f0, 3.0)
    check(f"shimmer tail {side} input", at_f < -30.0, f"{at_f:.1f} dB at the input frequency")
    for name, target in list(targets.items())[:2]:
        level = band_db(f, p, target, 3.0)
        check(f"shimmer tail {side} {name}", level > -20.0, f"tail near {target:.1f} Hz only {level:.1f} dB")

    f, p = spectrum(plain[sr // 2:2 * sr, ch], sr)
    peak = f[np.argmax(p)]
    check(f"plain reverb {side}", abs(peak - f0) <= 1.0, f"strongest peak at {peak:.1f} Hz, expected {f0}")

for failure in failures:
    print("FAIL", failure)
print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
