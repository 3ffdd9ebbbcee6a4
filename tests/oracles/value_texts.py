"""Recomputes every value text over a dense grid of normalised values and compares it, character
for character, with what quenloft_probe prints.

Single-precision steps use numpy float32 arithmetic, double steps Python floats, and the number
forms use Python's printf-style formatting ('%.2f', '%g', '%5.2f', '%4d'), which follows the C
rules. Powers of two go through the C library: pow for double (what Python's ** calls anyway) and
powf through ctypes for single precision, because numpy's float32 power is a SIMD approximation
that differs from powf in the last bit for a good share of inputs.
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


def powf(base, exponent):
    return F(libm.powf(float(base), float(exponent)))


def two(v):
    return "%.2f" % float(v)


def short(v):
    return "%g" % float(v)


def trunc_int(v):
    """Truncation toward zero; NaN gives 0 and values beyond int saturate."""
    v = float(v)
    if math.isnan(v):
        return 0
    if v >= 2147483647.0:
        return 2147483647
    if v <= -2147483648.0:
        return -2147483648
    return int(v)


def clamp(i, lo, hi):
    return max(lo, min(hi, i))


def round_half_away(v):
    """C's round(): nearest whole number, halves away from zero, sign of zero kept."""
    v = float(v)
    if math.isnan(v) or math.isinf(v):
        return v
    t = math.trunc(v)
    if abs(v - t) >= 0.5:
        t += 1 if v > 0 else -1
    return math.copysign(float(t), v)


def fsqrt(x):
    with np.errstate(invalid="ignore"):
        return np.sqrt(F(x))


# ---- engine texts: single precision throughout ----

def core_position_random(x):
    return "%5.2f" % float(x * x * x * F(100)) + "%"


def core_envelope(x):
    return "%4d" % trunc_int(powf(2, F(13) * fsqrt(x))) + " ms"


def core_pitch(x):
    if x == F(0.5):
        return "original"
    n = two((x - F(0.5)) * F(8))
    return (n if x < F(0.5) else "+" + n) + " octaves"


def core_velocity(x):
    return "x" + two(x * F(20) - F(10))


def core_pan(x):
    if x == F(0.5):
        return "centered"
    if x < F(0.5):
        return "Left: " + two((x - F(0.5)) * F(-200)) + "%"
    return "Right: " + two((x - F(0.5)) * F(200)) + "%"


def core_size(x):
    return "x" + two(x * F(25))


def core_spacing(x):
    return two(x * F(-10)) + " octaves"


def core_bipolar_percentage(x):
    return two((x - F(0.5)) * F(200)) + " %"


def core_percentage(x):
    return two(x * F(100)) + " %"


# ---- processor texts ----

LFO_DIVISIONS = ["32/1", "16/1", "8/1", "4/1", "2/1", "3/2", "1/1", "1/2", "1/3", "1/4", "1/6", "1/8", "1/16", "1/32"]
SPACING_DIVISIONS = ["8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32"]
SCAN_DIVISIONS = ["64", "32", "16", "8", "4", "2", "1", "1/2", "1/4", "1/8", "1/16", "1/32"]
OCTAVES_AND_FIFTHS = [F(v) for v in (-48, -41, -36, -29, -24, -17, -12, -5, 0, 7, 12, 19, 24, 31, 36, 43, 48)]
SCALES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "pentatonicMajor": [0, 2, 4, 7, 9],
    "pentatonicMinor": [0, 3, 5, 7, 10],
    "hirajoshi": [0, 2, 3, 7, 8],
    "wholeTone": [0, 2, 4, 6, 8, 10],
}


def proc_bipolar_percentage(x):
    return two(200.0 * (float(x) - 0.5)) + " %"


def proc_spacing(x):
    return two(-10.0 * (1.0 - float(x))) + " octaves"


def proc_pan(x):
    d = float(x)
    if d == 0.5:
        return "centered"
    if d < 0.5:
        return "Left: " + two(-200.0 * (d - 0.5)) + "%"
    return "Right: " + two(200.0 * (d - 0.5)) + "%"


def proc_velocity(x):
    return "x" + two(F(4) * x - F(2))


def proc_pitch(x):
    d = float(x)
    if d == 0.5:
        return "original"
    n = two(8.0 * (d - 0.5))
    return (n if d < 0.5 else "+" + n) + " octaves"


def proc_envelope(x):
    d = float(x)
    ms = math.pow(2.0, 13.0 * math.sqrt(d)) if d >= 0 else math.nan
    return "%4d" % trunc_int(ms) + " ms"


def proc_one_oct_bipolar_pitch(x):
    return short(24.0 * float(x) - 12.0)


def proc_global_gain(x):
    d = F(60.0 * float(x) - 40.0)
    return ("+" if d >= 0 else "") + two(d) + " dB"


def proc_filter_cutoff(x):
    h = np.floor(F(20) * powf(2, F(9.965784) * x))
    return str(trunc_int(h)) + " Hz"


def proc_pitch_slide_amount(x):
    d = float(x)
    return short(round_half_away(5000.0 * (d * d * d))) + " ms"


def proc_rand_smoothing(x):
    r = (powf(2, F(-5) * x) - F(0.03125)) * F(1.0322580337524414)
    number = "infinity" if r == 0 else two(F(1) / r)
    return number + (" grain" if r == 1 else " grains")


def proc_modulo(x):
    # The modulus moves in whole steps, as the LFO does: 2 to the whole part of 3x.
    return short(math.floor(math.pow(2.0, math.floor(3.0 * float(x)))))


def proc_lfo_speed_grain_sync(x):
    return short(F(math.pow(2.0, 5.0 * (1.0 - float(x)) + 1.0))) + " grains"


def proc_lfo_speed_bpm(x):
    return LFO_DIVISIONS[clamp(trunc_int(F(14) * x), 0, 13)] + " beats"


def proc_lfo_speed_hz(x):
    return "%5.2f" % math.pow(2.0, 8.0 * (float(x) - 0.5)) + " hz"


def proc_modamount(x):
    d = float(x)
    if d == 0.5:
        return "off"
    n = short(200.0 * (d - 0.5))
    return (n if d < 0.5 else "+" + n) + "%"


def opt_spacing_semitone(x):
    return two(-120.0 * (1.0 - float(x))) + " semitones"


def opt_spacing_octave_limited(x):
    return two(-10.0 * (1.0 - (0.3 * float(x) + 0.7))) + " octaves"


def opt_milliseconds(x):
    return short(math.pow(2.0, 12.0 * (1.0 - float(x)))) + " ms"


def opt_spacing_bpm_sync(x):
    return SPACING_DIVISIONS[clamp(trunc_int(np.floor(F(9) * x)), 0, 8)] + " beats"


def opt_scan_bpm_sync(x):
    return SCAN_DIVISIONS[clamp(trunc_int(np.floor(F(11) * x)), 0, 11)] + " beats"


def opt_exponential_size(x):
    return "x" + two(math.pow(2.0, 10.0 * float(x) - 5.0))


def opt_wide_scan(x):
    return "x" + two(F(20) * x - F(10))


def opt_semitone_snap(x):
    return short(round_half_away(F(96) * x - F(48))) + " semitones"


def opt_octave_snap(x):
    return short(round_half_away(F(8) * x - F(4))) + " octaves"


def opt_fifths_snap(x):
    v = OCTAVES_AND_FIFTHS[clamp(trunc_int(F(16) * x), 0, 16)]
    return ("+" if v > 0 else "") + short(v) + " semitones"


def bits(k, count):
    return format(k & ((1 << count) - 1), "0%db" % count)


def opt_four_bit(x):
    return bits(trunc_int(16.0 * float(x)), 4)


def opt_eight_bit(x):
    return bits(trunc_int(256.0 * float(x)), 8)


def scale_text(scale, octaves):
    def text(x):
        d = float(x)
        w = 1.0 / octaves
        octave = float(F(math.floor(d / w)))
        position = math.fmod(d, w) * octaves
        i = clamp(trunc_int(round_half_away(len(scale) * position)), 0, len(scale) - 1)
        return short((octave - octaves / 2.0) * 12.0 + float(F(scale[i]))) + " semitones"
    return text


EXPECTED = {
    "core.positionRandom": core_position_random,
    "core.envelope": core_envelope,
    "core.pitch": core_pitch,
    "core.velocity": core_velocity,
    "core.pan": core_pan,
    "core.size": core_size,
    "core.spacing": core_spacing,
    "core.bipolarPercentage": core_bipolar_percentage,
    "core.percentage": core_percentage,
    "proc.percentage": core_percentage,
    "proc.bipolarPercentage": proc_bipolar_percentage,
    "proc.spacing": proc_spacing,
    "proc.size": core_size,
    "proc.pan": proc_pan,
    "proc.velocity": proc_velocity,
    "proc.pitch": proc_pitch,
    "proc.envelope": proc_envelope,
    "proc.positionRandom": core_position_random,
    "proc.oneOctBipolarPitch": proc_one_oct_bipolar_pitch,
    "proc.globalGain": proc_global_gain,
    "proc.filterCutoff": proc_filter_cutoff,
    "proc.pitchSlideAmount": proc_pitch_slide_amount,
    "proc.randSmoothing": proc_rand_smoothing,
    "proc.modulo": proc_modulo,
    "proc.lfoSpeedGrainSync": proc_lfo_speed_grain_sync,
    "proc.lfoSpeedBpm": proc_lfo_speed_bpm,
    "proc.lfoSpeedHz": proc_lfo_speed_hz,
    "proc.modamount": proc_modamount,
    "opt.spacingSemitone": opt_spacing_semitone,
    "opt.spacingOctave": proc_spacing,
    "opt.spacingOctaveLimited": opt_spacing_octave_limited,
    "opt.milliseconds": opt_milliseconds,
    "opt.spacingBpmSync": opt_spacing_bpm_sync,
    "opt.scanBpmSync": opt_scan_bpm_sync,
    "opt.exponentialSize": opt_exponential_size,
    "opt.wideScan": opt_wide_scan,
    "opt.semitoneSnap": opt_semitone_snap,
    "opt.octaveSnap": opt_octave_snap,
    "opt.fifthsSnap": opt_fifths_snap,
    "opt.fourBit": opt_four_bit,
    "opt.eightBit": opt_eight_bit,
}
for scale_name, table in SCALES.items():
    EXPECTED["scale." + scale_name] = scale_text(table, 8)


def grid():
    """About 10,000 float32 values: a dense sweep of 0..1, every control step of the options with
    its float neighbours, the documented examples, and values outside 0..1."""
    values = [np.linspace(0.0, 1.0, 6001, dtype=np.float64).astype(F)]
    steps = []
    for n in (3, 8, 9, 10, 11, 14, 16, 40, 48, 56, 96, 120, 256):
        steps += [k / n for k in range(n + 1)]
    steps += [2 / 3, 0.65, 0.1, 0.49999, 0.25, 0.75]
    steps = np.array(steps).astype(F)
    values += [steps, np.nextafter(steps, F(-1)), np.nextafter(steps, F(2))]
    # Just around the centre, where several texts switch words or signs.
    centre = [F(0.5)]
    for _ in range(30):
        centre.append(np.nextafter(centre[-1], F(1)))
    below = [F(0.5)]
    for _ in range(30):
        below.append(np.nextafter(below[-1], F(0)))
    values += [np.array(centre, dtype=F), np.array(below, dtype=F)]
    values.append(np.random.default_rng(20240611).random(2000).astype(F))
    values += [np.linspace(-0.5, 0.0, 300).astype(F), np.linspace(1.0, 1.5, 300).astype(F)]
    values.append(np.array([F(1e-7), F(-1e-7), np.float32(np.finfo(F).tiny)], dtype=F))
    grid_values = np.unique(np.concatenate(values))
    return list(grid_values) + [F(-0.0)]


def main():
    probe = sys.argv[1]
    xs = grid()
    stdin = "".join(float(x).hex() + "\n" for x in xs)
    out = subprocess.run([probe, "value_texts"], input=stdin, check=True, capture_output=True, text=True).stdout

    seen = {}
    for line in out.splitlines():
        name, hex_x, text = line.split("\t")
        seen.setdefault(name, []).append((float.fromhex(hex_x), text))

    passed = failed = 0
    for name, expected_fn in EXPECTED.items():
        rows = seen.pop(name, [])
        if len(rows) != len(xs):
            print(f"{name}: probe gave {len(rows)} values, expected {len(xs)}")
            failed += 1
            continue
        shown = 0
        bad = 0
        for x, (px, text) in zip(xs, rows):
            if px != float(x) or math.copysign(1, px) != math.copysign(1, float(x)):
                print(f"{name}: value order differs at {float(x).hex()} vs {px.hex()}")
                bad += 1
                break
            want = expected_fn(F(x))
            if text != want:
                bad += 1
                if shown < 10:
                    print(f"{name}({float(x).hex()} = {float(x)!r}): got {text!r}, expected {want!r}")
                    shown += 1
        if bad:
            failed += 1
            print(f"{name}: {bad} of {len(xs)} texts differ")
        else:
            passed += 1
    for name in seen:
        print(f"{name}: printed by the probe but not checked")
        failed += 1

    print(f"{len(xs)} values per function")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
