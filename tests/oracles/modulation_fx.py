"""Chorus, phaser and flanger against independent references.

Phaser: with its LFO held (depth 0, or a rate of 0) the six stages are a fixed first-order
all-pass chain, so the block's response must be 0.5 + 0.5 * A(z)^6 with A the textbook all-pass
(scipy.signal.bilinear of (wc - s) / (wc + s), prewarped); its notches lie where the chain's phase
is an odd multiple of pi.

Chorus and flanger: a sine through the wet path comes out delayed by the LFO-driven delay; the
delay is recovered from the output's instantaneous phase (Hilbert transform), and its period,
swing and the left/right relation are compared with the rate and depth that were set. The phase
leaves the absolute delay open by whole periods of the sine; the unit tests pin it down with
impulse responses."""
import subprocess
import sys

import numpy as np
from scipy import signal

probe = sys.argv[1]
failures = []
checks = 0


def check(ok, what):
    global checks
    checks += 1
    if not ok:
        failures.append(what)


def run(kind, fs, mix, freq, depth, feedback, spread, left, right, settle):
    text = "".join(f"{a!r} {b!r}\n" for a, b in zip(left.tolist(), right.tolist()))
    args = [probe, "modulation_fx", kind, repr(fs), repr(mix), repr(freq), repr(depth), repr(feedback), repr(spread), str(settle)]
    out = subprocess.run(args, input=text, check=True, capture_output=True, text=True).stdout
    y = np.array([[float(v) for v in line.split()] for line in out.splitlines()])
    assert y.shape == (len(left), 2), "probe output does not match the input"
    return y[:, 0], y[:, 1]


# ---- phaser: fixed all-pass chain ----
def allpass_chain_response(fc, fs, freqs):
    wc = 2 * fs * np.tan(np.pi * fc / fs)
    b, a = signal.bilinear([-1.0, wc], [1.0, wc], fs)
    _, h = signal.freqz(b, a, worN=freqs, fs=fs)
    return 0.5 + 0.5 * h ** 6


def phaser_case(fs, depth, freq, fc, length, label):
    impulse = np.zeros(length)
    impulse[0] = 1.0
    left, right = run("phaser", fs, 1.0, freq, depth, 0.0, 0.0, impulse, impulse, 8192)
    check(np.array_equal(left, right), f"{label}: channels differ for identical input")
    n_fft = 1 << 18
    freqs = np.fft.rfftfreq(n_fft, 1 / fs)[1:]
    got = np.fft.rfft(left, n_fft)[1:]
    want = allpass_chain_response(fc, fs, freqs)
    err = np.max(np.abs(got - want))
    check(err < 2e-3, f"{label}: response differs from the all-pass chain by {err:.3g}")
    return freqs, np.abs(got), np.abs(want)


def local_minima(freqs, mag, below):
    idx = np.where((mag[1:-1] < mag[:-2]) & (mag[1:-1] <= mag[2:]) & (mag[1:-1] < below))[0] + 1
    return freqs[idx]


# Depth 0 at 48 kHz: the sweep rests at sqrt(20 * 20000) Hz.
fc = 10 ** ((np.log10(20000.0) - np.log10(20.0)) * 0.5 + np.log10(20.0))
freqs, got, want = phaser_case(48000.0, 0.0, 1.0, fc, 8192, "phaser depth 0")
for label, mag in (("textbook", want), ("phaser", got)):
    notches = local_minima(freqs, mag, 0.05)
    check(len(notches) == 3, f"{label}: expected three notches below 20 kHz, found {notches}")
    if len(notches) == 3:
        for f, expected in zip(notches, (169.6, 632.5, 2343.2)):
            check(abs(f - expected) < 0.5, f"{label}: notch at {f:.2f} Hz, expected {expected} Hz")

# A rate of 0 stops the LFO and parks the sweep at 2 * depth: the top (20 kHz at 48 kHz, 0.49 * fs
# at 32 kHz) for depth 1, 20 Hz for depth 0. The middle notch sits at the cutoff itself.
for fs, depth, fc, length in ((48000.0, 1.0, 20000.0, 4096), (32000.0, 1.0, 15680.0, 4096), (48000.0, 0.0, 20.0, 65536)):
    label = f"phaser stopped, depth {depth}, {fs:.0f} Hz"
    freqs, got, _ = phaser_case(fs, depth, 0.0, fc, length, label)
    near = (freqs > fc * 0.98) & (freqs < min(fc * 1.02, fs / 2 - 1))
    f_min = freqs[near][np.argmin(got[near])]
    check(abs(f_min - fc) < fc * 0.002 + 0.2, f"{label}: middle notch at {f_min:.2f} Hz, expected {fc}")


# ---- chorus and flanger: delay recovered from a sine ----
def tracked_delay(fs, f0, y, trim):
    n = np.arange(len(y))
    phase_in = 2 * np.pi * f0 * n / fs
    phase_out = np.unwrap(np.angle(signal.hilbert(y)))
    d = (phase_in - phase_out) * fs / (2 * np.pi * f0)
    return d[trim:-trim]


def rising_crossings(d):
    centred = d - 0.5 * (d.max() + d.min())
    idx = np.where((centred[:-1] < 0) & (centred[1:] >= 0))[0]
    # Sub-sample position of each crossing.
    return idx + centred[idx] / (centred[idx] - centred[idx + 1])


def delay_case(kind, fs, rate, depth, swing, periods):
    f0 = 3000.0
    trim = 4000
    length = int(periods * fs / rate) + 2 * trim
    x = np.sin(2 * np.pi * f0 * np.arange(length) / fs)
    left, right = run(kind, fs, 1.0, rate, depth, 0.0, 0.0, x, x, 4096)
    label = f"{kind} rate {rate} depth {depth}"
    d_left = tracked_delay(fs, f0, left, trim)
    d_right = tracked_delay(fs, f0, right, trim)

    c = rising_crossings(d_left)
    if len(c) < 2:
        check(False, f"{label}: the delay does not oscillate")
        return
    period = np.mean(np.diff(c))
    check(abs(period - fs / rate) < 0.002 * fs / rate, f"{label}: LFO period {period:.1f} samples, expected {fs / rate:.1f}")
    half = 0.5 * (d_left.max() - d_left.min())
    check(abs(half - swing) < 0.01 * swing + 0.3, f"{label}: delay swings by {half:.2f}, expected {swing:.2f}")

    # Lag of the right channel's delay curve against the left one's, in samples.
    cr = rising_crossings(d_right)
    lags = [(r - l) for l in c for r in cr if abs(r - l) < 0.5 * period]
    lag = np.median(lags) if lags else np.nan
    expected = -0.25 * period if kind == "chorus" else 0.0
    check(abs(lag - expected) < 0.002 * period + 1, f"{label}: right channel leads by {-lag:.1f} samples, expected {-expected:.1f}")


fs = 48000.0
# Chorus: half swing 300 * depth samples; right channel a quarter period ahead.
for rate, depth in ((2.0, 1.0), (10.0, 0.5)):
    delay_case("chorus", fs, rate, depth, 300.0 * depth, 3)
# Flanger: depth * 451.2 * (0.5 + 0.5 sin) above 28.8 samples; both channels alike.
for rate, depth in ((2.0, 1.0), (7.0, 0.5)):
    delay_case("flanger", fs, rate, depth, 0.5 * 451.2 * depth, 3)

for f in failures:
    print("FAIL:", f)
print(f"{checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
