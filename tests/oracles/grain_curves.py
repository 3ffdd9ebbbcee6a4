"""Recomputes every scaling option of "rate", "scan", "pitch" and "window shape" over a dense grid
of positions, for several notes, tempos, sample rates and slot lengths, and compares the values bit
for bit with what quenloft_probe prints.

Single-precision steps use numpy float32 arithmetic, double steps Python floats. Powers of two go
through the C library's powf (ctypes), since numpy's float32 power may differ in the last bit.
The option order is written out here on its own, so a curve registered at the wrong index fails.
"""
import ctypes
import math
import subprocess
import sys

import numpy as np

F = np.float32
libm = ctypes.CDLL("libm.so.6")
libm.powf.restype = ctypes.c_float
libm.powf.argtypes = [ctypes.c_float, ctypes.c_float]


def powf(exponent):
    return F(libm.powf(2.0, float(exponent)))


SPACING_DIVISIONS = [8, 4, 2, 1, 0.5, 0.25, 0.125, 0.0625, 0.03125]
SCAN_DIVISIONS = [64, 32, 16, 8, 4, 2, 1, 0.5, 0.25, 0.125, 0.0625, 0.03125]
OCTAVES_AND_FIFTHS = [-48, -41, -36, -29, -24, -17, -12, -5, 0, 7, 12, 19, 24, 31, 36, 43, 48]
SCALES = [
    [0, 2, 4, 5, 7, 9, 11],
    [0, 2, 3, 5, 7, 8, 10],
    [0, 2, 4, 7, 9],
    [0, 3, 5, 7, 10],
    [0, 2, 3, 7, 8],
    [0, 2, 4, 6, 8, 10],
]
OWN_PITCH = F(523.2511)


def limit(x):
    """The parameter's clamp before a custom curve: 0..1, a NaN passes."""
    return F(0) if x < 0 else (F(1) if x > 1 else x)


def unit(x):
    """The curves' own clamp: a NaN lands on 0."""
    return (x if x < 1 else F(1)) if x > 0 else F(0)


def round_half_even(v):
    return int(round(float(v)))


def round_half_away(v):
    t = math.trunc(v)
    if abs(v - t) >= 0.5:
        t += 1 if v > 0 else -1
    return t


class Live:
    """The live inputs as the curves read them: unusable values count as the starting ones."""

    def __init__(self, f, tempo, rate, length):
        self.f = f if np.isfinite(f) and f > 0 else F(50)
        self.tempo = tempo if math.isfinite(tempo) and tempo > 0 else 120.0
        self.rate = rate if np.isfinite(rate) and rate > 0 else F(44100)
        self.length = length


def rate_options(live):
    f = live.f

    def free(x):
        return powf(F(10) * (F(1) - unit(x))) / f

    def semitone(x):
        k = round_half_even((F(1) - unit(x)) * F(120))
        return powf(F(F(10) * F(k)) / F(120)) / f

    def octave(x):
        return powf(F(round_half_even((F(1) - unit(x)) * F(10)))) / f

    def limited(x):
        y = F(0.7 + 0.3 * float(unit(x)))
        return powf(F(round_half_even((F(1) - y) * F(10)))) / f

    def milliseconds(x):
        return powf(F(12) * (F(1) - unit(x))) / F(1000)

    def bpm(x):
        i = min(8, int(np.floor(F(9) * unit(x))))
        return F(SPACING_DIVISIONS[i] * 60.0 / live.tempo)

    return [free, semitone, octave, limited, milliseconds, bpm]


def basic(low, high):
    def scaled(x):
        upper = F(1) if x > 1 else x
        c = upper if upper > 0 else F(0)
        return c * F(high - low) + F(low)
    return scaled


def scan_options(live):
    def bpm(x):
        i = min(11, int(np.floor(F(11) * unit(x))))
        length = max(F(live.length), F(100))
        return (length * F(live.tempo)) / ((live.rate * F(60)) * F(SCAN_DIVISIONS[i]))

    return [basic(-2, 2), basic(-10, 10), bpm]


def semitone_snap(x):
    return powf(np.floor(F(96) * unit(x)) / F(96) * F(8) - F(4))


def octave_snap(x):
    return powf(np.floor(F(8) * unit(x)) - F(4))


def fifths_snap(x):
    i = min(16, int(F(16) * unit(x)))
    return powf(F(OCTAVES_AND_FIFTHS[i]) / F(12))


def scale_curve(scale, octaves):
    def curve(x):
        d = float(unit(x))
        w = 1.0 / octaves
        octave = F(math.floor(d / w))
        position = math.fmod(d, w) * octaves
        i = min(max(round_half_away(len(scale) * position), 0), len(scale) - 1)
        return powf(octave - F(octaves) / F(2) + F(scale[i]) / F(12))
    return curve


def pitch_options(live):
    def key_mapped(fixed):
        return lambda x: fixed(x) * live.f / OWN_PITCH

    def fixed_free(x):
        c = F(0) if x < 0 else (F(1) if x > 1 else x)
        return powf(F(8) * c + F(-4))

    free = key_mapped(lambda x: powf(F(8) * unit(x) - F(4)))
    return ([free, key_mapped(semitone_snap), key_mapped(octave_snap), key_mapped(fifths_snap),
             fixed_free, semitone_snap, octave_snap, fifths_snap]
            + [scale_curve(s, 8) for s in SCALES])


def window_options(live):
    def softness(x):
        at_least = x if x > F(0.0001) else F(0.0001)
        return at_least if at_least <= 1 else F(1)
    return [softness]


def expected_value(parameter, options, index, x):
    option = options[parameter][index]
    # "/fixed/free" is a plain exponential scaling, which gets the raw position; the others are
    # custom curves behind the parameter's clamp.
    if parameter in ("scan",) and index < 2 or parameter == "pitch" and index == 4:
        return F(option(x))
    return F(option(limit(x)))


def grid():
    values = [np.linspace(0.0, 1.0, 4001, dtype=np.float64).astype(F)]
    steps = []
    for n in (3, 8, 9, 10, 11, 16, 40, 48, 56, 96, 120):
        steps += [k / n for k in range(n + 1)]
        # Where a control with that step lands: the float step times k in double.
        steps += [float(F(1.0 / n)) * k for k in range(n + 1)]
    steps = np.array(steps).astype(F)
    values += [steps, np.nextafter(steps, F(-1)), np.nextafter(steps, F(2))]
    values.append(np.array([-0.5, -1e-30, 1.5, 7.0, np.inf, -np.inf, np.nan], dtype=F))
    return np.concatenate(values)


def note_frequency(note):
    return F(440.0 * 2.0 ** ((note - 57.0) / 12.0))


# (note frequency, tempo, sample rate, slot-1 length); the last ones carry unusable live values.
CONTEXTS = [
    (note_frequency(69), 120.0, F(44100), 0),
    (note_frequency(60), 97.5, F(48000), 50),
    (note_frequency(61.37), 173.2, F(96000), 1234567),
    (note_frequency(36), 60.0, F(22050), 100),
    (F(440), 0.0, F(0), 100000),
    (F(np.nan), float("nan"), F(np.nan), 44100),
    (F(-3), -80.0, F(-48000), 7),
]


def same(a, b):
    return (np.isnan(a) and np.isnan(b)) or a == b


def main():
    probe = sys.argv[1]
    xs = grid()
    stdin = "".join(float(x).hex() + "\n" for x in xs)
    failures = 0
    checked = 0
    for f, tempo, rate, length in CONTEXTS:
        args = [probe, "grain_curves", float(f).hex(), repr(tempo), float(rate).hex(), str(length)]
        out = subprocess.run(args, input=stdin, capture_output=True, text=True, check=True).stdout
        live = Live(f, tempo, rate, length)
        options = {
            "rate": rate_options(live),
            "scan": scan_options(live),
            "pitch": pitch_options(live),
            "window shape": window_options(live),
        }
        seen = {name: set() for name in options}
        for line in out.splitlines():
            parameter, index, x_text, value_text = line.split("\t")
            index = int(index)
            x = F(float.fromhex(x_text))
            got = F(float.fromhex(value_text))
            seen[parameter].add(index)
            with np.errstate(all="ignore"):
                want = expected_value(parameter, options, index, x)
            checked += 1
            if not same(got, want):
                failures += 1
                if failures <= 20:
                    print("MISMATCH f=%r T=%r R=%r L=%d %s[%d] x=%r: got %r, want %r"
                          % (f, tempo, rate, length, parameter, index, x, got, want))
        for name in options:
            if seen[name] != set(range(len(options[name]))):
                failures += 1
                print("%s: the probe printed options %s, expected %d" % (name, sorted(seen[name]), len(options[name])))
    print("%d values checked, %d mismatches" % (checked, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
