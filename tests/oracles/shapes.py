"""Interpolation and window tables against a numpy float32 recomputation and the exact functions."""
import ctypes
import ctypes.util
import subprocess
import sys

import numpy as np

probe = sys.argv[1]
failures = []


def table(name):
    raw = subprocess.run([probe, "shapes", name], check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.float32)


def check(label, ok):
    if not ok:
        failures.append(label)
        print("FAIL:", label)


f32 = np.float32
pi32 = f32(np.pi)


# The float32 steps are checked bit for bit, so the single-precision sine and cosine must be the C
# library's (numpy's own float32 versions differ by an ulp here and there); the maths itself is
# checked separately against the exact functions in double precision.
_libm = ctypes.CDLL(ctypes.util.find_library("m"))
for _name in ("sinf", "cosf"):
    getattr(_libm, _name).restype = ctypes.c_float
    getattr(_libm, _name).argtypes = [ctypes.c_float]
_sinf = np.frompyfunc(lambda v: _libm.sinf(v), 1, 1)
_cosf = np.frompyfunc(lambda v: _libm.cosf(v), 1, 1)


def sin32(v):
    return _sinf(v).astype(np.float32)


def cos32(v):
    return _cosf(v).astype(np.float32)


i = np.arange(524288)

# Sinc: the float32 steps of the table, then the exact function.
sinc = table("sinc")
check("sinc length", sinc.size == 524388)
x = i[1:].astype(np.float32) * f32(1.5258789e-5) * pi32
expected = np.concatenate(([f32(1.0)], sin32(x) / x, np.zeros(100, np.float32)))
err = np.abs(sinc.astype(np.float64) - expected.astype(np.float64)).max()
check(f"sinc vs float32 steps: max err {err:.3g}", err == 0)
exact = np.sinc(i / 65536.0)
err = np.abs(sinc[:524288] - exact).max()
check(f"sinc vs exact sinc: max err {err:.3g}", err <= 1e-6)
check("sinc[0] exactly 1", sinc[0] == 1.0)

# Window: falling half of a Blackman window of 1048576 points.
window = table("window")
check("window length", window.size == 524388)
n = (i + 524288).astype(np.float32)
two_pi, four_pi, div = f32(2.0) * pi32, f32(4.0) * pi32, f32(1048575.0)
expected = f32(0.42) - f32(0.5) * cos32(two_pi * n / div) + f32(0.08) * cos32(four_pi * n / div)
err = np.abs(window[:524288].astype(np.float64) - expected.astype(np.float64)).max()
check(f"window vs float32 steps: max err {err:.3g}", err == 0)
exact = np.blackman(1048576)[524288:]
err = np.abs(window[:524288] - exact).max()
check(f"window vs numpy blackman: max err {err:.3g}", err <= 1e-6)
check("window tail zeros", np.all(window[524288:] == 0.0))
check("window[524287] ~ 0", abs(window[524287]) < 1e-7)

# Raised cosine: float32 quotient, argument and cosine, double multiply-add.
cosine = table("cosine")
check("cosine length", cosine.size == 8194)
k = np.arange(8194)
q = (2 * k).astype(np.float32) / f32(8194.0)
c = cos32(pi32 * (q + f32(1.0)))
expected = (0.5 + 0.5 * c.astype(np.float64)).astype(np.float32)
err = np.abs(cosine.astype(np.float64) - expected.astype(np.float64)).max()
check(f"cosine vs float32 steps: max err {err:.3g}", err == 0)
err = np.abs(cosine - (0.5 - 0.5 * np.cos(2 * np.pi * k / 8194))).max()
check(f"cosine vs exact raised cosine: max err {err:.3g}", err <= 1e-6)
check("cosine[0] == 0, [4097] == 1, [8193] > 0", cosine[0] == 0 and cosine[4097] == 1 and cosine[8193] > 0)

print(f"{12 - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
