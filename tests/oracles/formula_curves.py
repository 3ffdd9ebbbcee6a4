"""Breakpoint curves: the points read from JSON and the curve heights, against a numpy version of
the evaluation with the same single- and double-precision steps, over random curves."""
import json
import subprocess
import sys

import numpy as np

f32 = np.float32
rng = np.random.default_rng(20240611)


def clamp01(v):
    return min(max(v, 0.0), 1.0)


def read_curve(obj):
    """The points a curve holds after reading the JSON object (end values in single precision)."""
    def end(key, default):
        return clamp01(float(f32(obj.get(key, default))))

    points = [[0.0, end("firstY", 0.0), 0.5], [1.0, end("lastY", 1.0), end("lastTension", 0.5)]]
    for m in obj.get("middlePoints", []):
        if len(points) - 2 >= 128:
            break
        x, y, t = clamp01(m.get("x", 0.0)), clamp01(m.get("y", 0.0)), clamp01(m.get("tension", 0.0))
        k = next((i for i in range(1, len(points)) if points[i - 1][0] <= x < points[i][0]), None)
        if k is None and x == 1.0:
            k = len(points) - 1
        points.insert(k, [x, y, t])
    return points


def height(points, x):
    x = f32(min(max(x, 0.0), 1.0))
    n = len(points)
    k = 1
    while k < n - 1 and not points[k][0] > x:
        k += 1
    px, py = f32(points[k - 1][0]), f32(points[k - 1][1])
    qx, qy, qt = f32(points[k][0]), f32(points[k][1]), points[k][2]
    width = f32(qx - px)
    if not width > 0:
        return qy
    u = f32(min(max(f32(f32(x - px) / width), f32(0)), f32(1)))
    s = f32(1.0 - qt)
    if s >= 0.5:
        e = f32(5.0 ** float(np.power(f32(f32(2) * f32(s - f32(0.5))), f32(1.3))))
        r = f32(1.0 - (1.0 - float(u)) ** (1.0 / float(e)))
    else:
        e = f32(5.0 ** float(np.power(f32(f32(2) * f32(f32(f32(1) - s) - f32(0.5))), f32(1.3))))
        r = np.power(f32(f32(1) - np.power(f32(f32(1) - u), e)), f32(f32(1) / e))
    return f32(py + f32(f32(qy - py) * r))


def random_value(low=0.0, high=1.0):
    c = rng.integers(8)
    if c == 0:
        return float(rng.choice([0.0, 0.5, 1.0]))
    if c == 1:
        return float(rng.uniform(-0.5, 1.5))   # outside the square
    return float(rng.uniform(low, high))


def random_curve():
    obj = {}
    for key in ("firstY", "lastY", "lastTension"):
        if rng.integers(4):
            obj[key] = random_value()
    middle = []
    for _ in range(rng.integers(0, 9)):
        m = {"x": random_value(), "y": random_value(), "tension": random_value()}
        if middle and rng.integers(5) == 0:
            m["x"] = middle[-1]["x"]   # equal x: a zero-width segment
        if rng.integers(10) == 0:
            del m["tension"]
        middle.append(m)
    if middle or rng.integers(2):
        obj["middlePoints"] = middle
    return obj


curves = [random_curve() for _ in range(400)]
curves.append({"lastTension": 0.0})
curves.append({"lastTension": 1.0})
curves.append({"middlePoints": [{"x": 0.25 * (i % 5), "y": 0.1 * (i % 7), "tension": 0.3} for i in range(200)]})

grid = [i / 512 for i in range(513)] + [-0.25, 1.5]
lines, xs_per_curve = [], []
for obj in curves:
    extra = [float(f32(p)) for p in rng.uniform(0, 1, 64)]
    extra += [float(f32(m["x"])) for m in obj.get("middlePoints", []) if "x" in m]
    xs = grid + extra
    xs_per_curve.append(xs)
    lines.append(json.dumps(obj) + "\t" + " ".join(repr(x) for x in xs))

out = subprocess.run([sys.argv[1], "formula_curves"], input="\n".join(lines) + "\n",
                     check=True, capture_output=True, text=True).stdout

failures, checked = 0, 0


def report(message):
    if failures <= 5:
        print(message[:400])


blocks = out.split("E\n")[:-1]
assert len(blocks) == len(curves), f"{len(blocks)} curves printed for {len(curves)}"
for obj, xs, block in zip(curves, xs_per_curve, blocks):
    rows = [r.split() for r in block.splitlines()]
    points = [[float(a), float(b), float(c)] for tag, a, b, c in (r for r in rows if r[0] == "P")]
    values = [float(r[1]) for r in rows if r[0] == "V"]

    expected_points = read_curve(obj)
    if len(points) != len(expected_points) or not np.allclose(points, expected_points, rtol=0, atol=1e-15):
        failures += 1
        report(f"points differ for {json.dumps(obj)}: got {points} expected {expected_points}")
        continue

    expected = np.array([height(points, x) for x in xs], dtype=np.float64)
    got = np.array(values)
    checked += len(xs)
    bad = np.nonzero(~(np.abs(got - expected) <= 1e-6))[0]
    if len(bad):
        failures += 1
        i = bad[0]
        report(f"x={xs[i]!r} got {got[i]!r} expected {expected[i]!r} on curve {json.dumps(obj)}")

single = [blocks[-3], blocks[-2]]
assert abs(float(single[0].splitlines()[2 + 256].split()[1]) - 0.12944944) < 1e-7
assert abs(float(single[1].splitlines()[2 + 256].split()[1]) - 0.99367038) < 1e-7

print(f"{len(curves) - failures} passed, {failures} failed ({checked} heights)")
sys.exit(1 if failures else 0)
