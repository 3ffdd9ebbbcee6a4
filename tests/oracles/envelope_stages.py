"""Envelope stages against their closed form: each ramp follows c(q, k) with q the time since the
stage began over the stage length 2^(13 sqrt v) ms; the decay gives S + c; each stage ends within
one evaluation step of its closed-form end; the release starts from the last output."""
import math
import subprocess
import sys

import numpy as np

f32 = np.float32


def c(q, k):
    k = float(f32(k))
    if k == 0.5:
        return 1.0 - q
    a = float(f32(20.0 * k - 10.0))
    return (math.exp(-q * a) - math.exp(-a)) / (1.0 - math.exp(-a))


def length(sr, v):
    return sr * 2.0 ** (13.0 * math.sqrt(float(f32(v)))) / 1000.0


def clamp(v):
    return min(max(v, 0.0), 1.0)


RUNS = [
    # sr, attack, decay, sustain, release, attack tension, decay tension, release tension, step, releaseAt, end
    (44100, 0.25, 0.3, 0.5, 0.3, 0.5, 0.5, 0.5, 100, 40000, 70000),
    (44100, 0.4, 0.35, 0.2, 0.45, 0.2, 0.8, 0.1, 441, 150000, 260000),
    (48000, 0.3, 0.2, 0.7, 0.5, 0.9, 0.1, 0.95, 64, 12000, 70000),   # released during the decay
    (44100, 0.5, 0.3, 0.6, 0.2, 0.0, 1.0, 0.0, 200, 10000, 30000),    # released during the attack
    (44100, 0.0001, 0.1, 0.3, 0.1, 0.3, 0.6, 0.4, 50, 5000, 10000),   # instant attack
    (96000, 0.6, 0.6, 1.0, 0.7, 0.49, 0.51, 0.5, 1000, 800000, 1500000),
]

probe = sys.argv[1]
stdin = "".join(" ".join(str(v) for v in run) + "\n" for run in RUNS)
out = subprocess.run([probe, "envelope_run"], input=stdin, check=True, capture_output=True, text=True).stdout
blocks = out.strip().split("E")

failures = 0


def fail(msg):
    global failures
    failures += 1
    if failures < 20:
        print("FAIL", msg)


for run, block in zip(RUNS, blocks):
    sr, A, D, S, R, ka, kd, kr, step, release_at, end = run
    S = float(f32(S))
    rows = [line.split() for line in block.strip().splitlines()]
    stage_start = 0.0      # the time from which the current stage's progress counts
    model_stage = 0
    last_t = 0.0
    last_out = 0.0
    level = 0.0
    for row in rows:
        t, stage, out_v = float(row[0]), int(row[1]), float(row[3])
        if t >= release_at:
            if model_stage != 3:
                model_stage, stage_start, level = 3, last_t, last_out
            q = (t - stage_start) / length(sr, R)
            expected = clamp(level * c(q, kr))
        elif model_stage == 0:
            T = length(sr, A)
            if stage == 1:
                # The attack ended here: within one step of its closed-form end (or at once).
                if not (float(f32(A)) <= 0.00015 or t - step - 1e-4 * T <= T <= t + 1e-4 * T):
                    fail(f"{run}: attack ended at {t}, closed form {T}")
                model_stage, stage_start, expected = 1, t, 1.0
            else:
                expected = clamp(1.0 - c(t / T, ka))
        elif model_stage == 1:
            T = length(sr, D)
            if stage == 2:
                if not (t - step - 1e-4 * T <= stage_start + T <= t + 1e-4 * T):
                    fail(f"{run}: decay ended at {t}, closed form {stage_start + T}")
                model_stage, expected = 2, S
            else:
                expected = clamp(S + c((t - stage_start) / T, kd))
        else:
            expected = S
        if stage != model_stage:
            fail(f"{run}: t={t} stage {stage}, expected {model_stage}")
        if abs(out_v - expected) > 5e-5:
            fail(f"{run}: t={t} stage {stage} output {out_v}, closed form {expected}")
        last_t, last_out = t, out_v

    # Every run reaches the release; those released after the attack's end pass through the decay.
    stages = {int(r[1]) for r in rows}
    needed = {1, 3} if release_at > length(sr, A) + step else {0, 3}
    if not stages >= needed:
        fail(f"{run}: stages seen {sorted(stages)}")

if failures:
    print(f"{failures} failed")
    sys.exit(1)
print(f"{len(RUNS)} runs passed")
