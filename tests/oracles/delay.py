"""The delay's random draws against the C library's own 48-bit generator: jrand48 on the state
305419896 gives (int32)(state >> 16) for the same recurrence, so each draw must equal
min(uint32 / 2^32, 0.9999999)."""
import ctypes
import ctypes.util
import subprocess
import sys

probe = sys.argv[1]
count = 5000
out = subprocess.run([probe, "delay_random", str(count)], check=True, capture_output=True, text=True).stdout
got = [float(v) for v in out.split()]

libc = ctypes.CDLL(ctypes.util.find_library("c"))
libc.jrand48.restype = ctypes.c_long
libc.jrand48.argtypes = [ctypes.POINTER(ctypes.c_ushort * 3)]
seed = 305419896
state = (ctypes.c_ushort * 3)(seed & 0xFFFF, (seed >> 16) & 0xFFFF, (seed >> 32) & 0xFFFF)
want = [min((libc.jrand48(ctypes.byref(state)) & 0xFFFFFFFF) / 2.0 ** 32, 0.9999999) for _ in range(count)]

bad = [i for i, (g, w) in enumerate(zip(got, want)) if g != w]
if len(got) != count or bad:
    print(f"FAIL: {len(bad)} draws differ, first at {bad[:1]}; got {len(got)} draws")
    sys.exit(1)
print(f"delay oracle: {count} draws match jrand48")
