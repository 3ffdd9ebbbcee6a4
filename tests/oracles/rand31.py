"""The shared generator replaces rand(): check range and uniformity with a chi-square test."""
import subprocess
import sys

import numpy as np
from scipy import stats

probe = sys.argv[1]
out = subprocess.run([probe, "rand31", "100000"], check=True, capture_output=True, text=True).stdout
values = np.array([int(v) for v in out.split()], dtype=np.int64)

assert values.min() >= 0 and values.max() <= 2**31 - 1, "value outside 0..2^31-1"
counts, _ = np.histogram(values, bins=64, range=(0, 2**31))
chi2, p = stats.chisquare(counts)
assert p > 1e-4, f"not uniform: chi2={chi2}, p={p}"
print("1 passed, 0 failed")
