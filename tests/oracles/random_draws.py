"""Random sources with smoothing 0 land on a new draw every grain: 10k outputs of random 1 and of
the cached random, straight curve, full amount, seeded generator, are uniform on 0..1 (KS test)."""
import subprocess
import sys

import numpy as np
from scipy import stats

probe = sys.argv[1]
out = subprocess.run([probe, "random_draws", "10000", "20240611"], check=True, capture_output=True, text=True).stdout

failures = 0
for tag in ("r", "c"):
    values = np.array([float(line.split()[1]) for line in out.splitlines() if line.startswith(tag + " ")])
    if len(values) != 10000:
        print(f"FAIL {tag}: {len(values)} values")
        failures += 1
        continue
    if values.min() < 0.0 or values.max() > 1.0:
        print(f"FAIL {tag}: outside 0..1")
        failures += 1
    # A new value per grain: neighbours never repeat.
    repeats = int(np.sum(values[1:] == values[:-1]))
    if repeats > 2:
        print(f"FAIL {tag}: {repeats} repeated neighbours")
        failures += 1
    p = stats.kstest(values, "uniform").pvalue
    if not p > 0.01:
        print(f"FAIL {tag}: not uniform, p={p}")
        failures += 1

if failures:
    sys.exit(1)
print("2 passed, 0 failed")
