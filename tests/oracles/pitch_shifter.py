"""Pitch voices and a two-voice bank against numpy FFTs of their sine responses.

The heads of a voice sit half a window apart. When half a window holds a whole number of the
input's cycles (400 Hz and 1000 Hz for a 0.09 s window), the two heads read in phase and the
output is a clean sine at ratio * f. At other frequencies the crossfade mixes heads of different
phase: the energy then lies on lines spaced by the sweep rate (ratio - 1) * fs / window length
around ratio * f, and the peak may sit up to one sweep rate away. In no case may the input
frequency itself come through.
"""
import subprocess
import sys

import numpy as np

probe = sys.argv[1]
WARMUP = 16384
N = 65536
failures = []
passed = 0


def run(name, semitones, freq, sr, columns):
    out = subprocess.run([probe, name, str(semitones), repr(freq), str(sr), str(WARMUP + N)],
                         check=True, capture_output=True, text=True).stdout
    return np.array(out.split(), dtype=float).reshape(-1, columns)[WARMUP:]


def power_spectrum(y, sr):
    spectrum = np.abs(np.fft.rfft(y * np.hanning(len(y)))) ** 2
    return np.fft.rfftfreq(len(y), 1.0 / sr), spectrum


def check(label, ok, detail):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(f"{label}: {detail}")


def sweep_rate(ratio, sr):
    window_length = max(float(np.float32(0.09) * np.float32(sr)), 8.0)
    return abs(ratio - 1.0) * sr / window_length


# Clean transpositions: peak on ratio * f, almost all energy within a few bins, nothing at f.
for sr in (48000, 44100):
    for semitones in (12, 7, 24, -12, 5):
        for freq in (400.0, 1000.0):
            ratio = 2.0 ** (semitones / 12.0)
            target = ratio * freq
            f, p = power_spectrum(run("pitch_voice", semitones, freq, sr, 1)[:, 0], sr)
            binw = sr / N
            label = f"voice {semitones:+d} st, {freq} Hz @ {sr}"
            peak = f[np.argmax(p)]
            check(label, abs(peak - target) <= binw, f"peak {peak:.2f} Hz, expected {target:.2f} Hz")
            spill = p[np.abs(f - target) > 4 * binw].sum() / p.sum()
            check(label, spill < 1e-3, f"{spill:.2e} of the energy away from {target:.2f} Hz")
            leak = p[np.abs(f - freq) < 5].sum() / p.sum()
            check(label, leak < 1e-9, f"input frequency leaks at {10 * np.log10(leak):.1f} dB")

# Any frequency: the peak stays within one sweep rate of ratio * f and f is absent.
for semitones in (12, 7, 24, -12):
    for freq in (440.0, 300.0, 123.4):
        sr = 48000
        ratio = 2.0 ** (semitones / 12.0)
        target = ratio * freq
        f, p = power_spectrum(run("pitch_voice", semitones, freq, sr, 1)[:, 0], sr)
        label = f"voice {semitones:+d} st, {freq} Hz"
        peak = f[np.argmax(p)]
        limit = sweep_rate(ratio, sr) + sr / N
        check(label, abs(peak - target) <= limit, f"peak {peak:.2f} Hz, {target:.2f} +/- {limit:.2f} Hz expected")
        leak = p[np.abs(f - freq) < 5].sum() / p.sum()
        check(label, leak < 10 ** -7.5, f"input frequency leaks at {10 * np.log10(leak):.1f} dB")

# The shimmer's banks: sine on the left, silence on the right. The 2.1 Hz level LFO only adds
# sidebands 2.1 Hz either side of the transposed tone.
for semitones in (12, 7, 24):
    sr = 48000
    freq = 400.0
    target = 2.0 ** (semitones / 12.0) * freq
    out = run("pitch_bank", semitones, freq, sr, 2)
    f, p = power_spectrum(out[:, 0], sr)
    label = f"bank {semitones:+d} st"
    peak = f[np.argmax(p)]
    check(label, abs(peak - target) <= sr / N, f"peak {peak:.2f} Hz, expected {target:.2f} Hz")
    spill = p[np.abs(f - target) > 4.0].sum() / p.sum()
    check(label, spill < 1e-3, f"{spill:.2e} of the energy away from {target:.2f} Hz")
    leak = p[np.abs(f - freq) < 5].sum() / p.sum()
    check(label, leak < 1e-9, f"input frequency leaks at {10 * np.log10(leak):.1f} dB")
    check(label, np.all(out[:, 1] == 0.0), "silent right input gave a right output")

for failure in failures:
    print("FAIL", failure)
print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
