"""Natural cubic spline against scipy.interpolate.CubicSpline(bc_type='natural'), on the flanger's
257-point sine grid and on an irregular grid, including evaluation outside the points."""
import subprocess
import sys

import numpy as np
from scipy.interpolate import CubicSpline

probe = sys.argv[1]
failures = []


def evaluate(xs, ys, ts):
    text = f"{len(xs)}\n" + "".join(f"{x!r} {y!r}\n" for x, y in zip(xs, ys)) + " ".join(repr(float(t)) for t in ts)
    out = subprocess.run([probe, "spline_eval"], input=text, check=True, capture_output=True, text=True).stdout
    return np.array([float(v) for v in out.split()])


rng = np.random.default_rng(7)

# The flanger's sine shape: 256 intervals, the last point repeating the first.
n = 256
xs = [i / n for i in range(n + 1)]
ys = [0.5 + 0.5 * np.sin(2 * np.pi * i / n) for i in range(n)]
ys.append(ys[0])
ts = np.concatenate([rng.uniform(0, 1, 3000), xs])
got = evaluate(xs, ys, ts)
want = CubicSpline(xs, ys, bc_type="natural")(ts)
err = np.max(np.abs(got - want))
if err > 1e-12:
    failures.append(f"sine grid differs by {err}")

# Uneven spacing and values, evaluated inside and beyond both ends.
xs = np.cumsum(rng.uniform(0.05, 1.0, 40)).tolist()
ys = rng.uniform(-1, 1, 40).tolist()
ts = rng.uniform(xs[0] - 0.5, xs[-1] + 0.5, 3000)
got = evaluate(xs, ys, ts)
want = CubicSpline(xs, ys, bc_type="natural")(ts)
err = np.max(np.abs(got - want) / np.maximum(1, np.abs(want)))
if err > 1e-10:
    failures.append(f"irregular grid differs by {err}")

for f in failures:
    print("FAIL:", f)
print(f"{2 - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
