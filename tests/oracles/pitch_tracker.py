"""Pitch tracker constants against scipy, and tracking of numpy-made tones of known pitch."""
import subprocess
import sys

import numpy as np
from scipy import stats

probe = sys.argv[1]
failures = []
passed = 0


def check(label, ok):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(label)
        print("FAIL:", label)


# --- constants -------------------------------------------------------------------------------
for sr in (8000, 22050, 44100, 48000, 96000, 192000):
    out = subprocess.run([probe, "pitch", "constants", str(sr)], check=True, capture_output=True,
                         text=True).stdout.split()
    w, fft, n = (int(v) for v in out[:3])
    prior = np.array([float(v) for v in out[3:103]])
    costs = np.array([float(v) for v in out[103:]])

    sr32 = np.float32(sr)
    w_ref = int(np.ceil(sr32 * np.float32(1.03) / np.float32(7.2755876))) | 1
    n_ref = int(np.floor(4134.375 * 4096 / sr + 0.5))
    check(f"{sr}: W {w} vs {w_ref}", w == w_ref)
    check(f"{sr}: fftSize {fft}", fft == 2 ** (int(np.ceil(np.log2(w_ref))) + 1))
    check(f"{sr}: N {n} vs {n_ref}", n == n_ref)

    edges = np.arange(101) / 100.0
    prior_ref = np.diff(stats.beta(2, 8).cdf(edges))
    check(f"{sr}: prior vs scipy beta(2,8)", np.allclose(prior, prior_ref, rtol=0, atol=1e-15))
    check(f"{sr}: prior sums to 1, argmax 12", abs(prior.sum() - 1) < 1e-12 and prior.argmax() == 12)

    k = np.arange(2 * n_ref + 1)
    weights = np.where(k <= n_ref, 2 * (k + 1) / (2 * n_ref + 2), 2 * (2 * n_ref - k + 1) / (2 * n_ref + 2))
    weights = weights.astype(np.float32).astype(np.float64)
    total = 1 + weights.sum() - weights[n_ref]
    check(f"{sr}: transition costs", costs.size == k.size and np.allclose(costs, -np.log(weights / total), atol=1e-6))

# --- tracking ----------------------------------------------------------------------------------
rng = np.random.default_rng(7)


def run(sr, x):
    out = subprocess.run([probe, "pitch", "track", str(sr)], input=x.astype(np.float32).tobytes(),
                         check=True, capture_output=True).stdout.decode().splitlines()
    blocks = [tuple(float(v) for v in line.split()) for line in out[:-1]]
    semitones = float(out[-1].split()[1])
    return np.array([b[0] for b in blocks]), semitones


def midi(f):
    return 69 + 12 * np.log2(f / 440.0)


def expected_correction(note):
    return float(np.fmod(72 - note, 12))


def tone(sr, f0, seconds, partials, noise_db=None, decay=None):
    t = np.arange(int(sr * seconds)) / sr
    x = sum(a * np.sin(2 * np.pi * f0 * (k + 1) * t + 0.7 * k) for k, a in enumerate(partials)
            if f0 * (k + 1) < sr / 2)
    x = 0.3 * x / np.abs(x).max()
    if decay is not None:
        x *= np.exp(-t / decay)
    if noise_db is not None:
        x += rng.normal(0, np.sqrt(np.mean(x ** 2)) * 10 ** (noise_db / 20), x.size)
    return x


cases = [
    # sr, true pitch in MIDI (not always a whole note), partial amplitudes, noise dB, decay s
    (44100, 45.0, [0.2, 1.0, 0.7, 0.3], None, None),      # fundamental weaker than its octave
    (48000, 52.3, [0.1, 0.5, 1.0, 0.4, 0.2], -30, None),  # weakest fundamental, noisy, detuned
    (44100, 69.0, [1.0], -40, None),
    (44100, 61.0, [1.0, 0.5, 0.33, 0.25, 0.2, 0.16], None, 1.5),  # sawtooth-like, decaying
    (48000, 38.0, [0.3, 1.0, 0.5], -30, None),
    (22050, 57.0, [1.0, 0.6, 0.3], None, None),
    (96000, 74.5, [0.4, 1.0, 0.5], -40, None),
]
for sr, note, partials, noise, decay in cases:
    freqs, semitones = run(sr, tone(sr, 440 * 2 ** ((note - 69) / 12), 2.0, partials, noise, decay))
    voiced = freqs[~np.isnan(freqs)][1:]
    label = f"{sr} Hz, note {note}"
    check(label + ": voiced", voiced.size >= 5)
    err = np.abs(midi(voiced) - note)
    check(label + f": tracked within 0.1 semitone (max err {err.max():.3f})", err.max() <= 0.1 + 1e-4)
    check(label + f": median within 0.05 semitone", abs(np.median(midi(voiced)) - note) <= 0.05 + 1e-4)
    check(label + f": correction {semitones} vs {expected_correction(note)}",
          abs(semitones - expected_correction(note)) <= 0.05 + 1e-4)

# No pitch: white noise, and a file too short to analyse.
_, semitones = run(44100, rng.normal(0, 0.2, 88200))
check(f"white noise: correction {semitones}", semitones == 0)
_, semitones = run(44100, tone(44100, 440, 4000 / 44100, [1.0]))
check(f"under 4096 samples: correction {semitones}", semitones == 0)

print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
