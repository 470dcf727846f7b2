#!/usr/bin/env bash
# The Python example of docs/formats.md reads what polariskop-cli writes: the run's numbers
# agree with the computation summary, the raster it reads is the one the per-ray fields give
# by the documented cell rule (so order, byte order and orientation are as written), and an
# .opt file saved by the program reads back as the fixed data.
set -euo pipefail
formats=$1
cli=$2
python=/usr/bin/python3
[ -x "$python" ] || { echo "SKIPPED: no $python"; exit 77; }
"$python" -c "import numpy" 2>/dev/null || { echo "SKIPPED: $python has no numpy (python3-numpy)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The example, exactly as the document shows it.
awk '/^```python$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$formats" >read_run.py
[ -s read_run.py ] || { echo "no python example in $formats"; exit 1; }

"$cli" run --fixed --radius 5 --rings 10 --outer 64 --mirror 9 --dim r --out run1 >summary.txt
"$cli" image phase-total run1 --png phase.png
cat >save.keys <<'KEYS'
alt+d
type f
expect o.k.
wait 1
alt+d
type s
expect Name des Files
type fest
key enter
expect Datensatz: fest.opt
KEYS
"$cli" replay save.keys --dir "$work"

"$python" read_run.py run1 fest.opt >out.txt
cat out.txt
rays=$(sed -n 's/^Anzahl der gerechneten Strahlen: *//p' summary.txt | tr -d ' ')
edge=$(sed -n 's/^Kantenlänge der Empfängerfläche (mm): *//p' summary.txt | tr -d ' ')
grep -qx "rays $rays rings 10 edge_mm $edge" out.txt || { echo "expected $rays rays and edge $edge"; exit 1; }
grep -q "raster_max 1.0$" out.txt
grep -q "^phase_cells [1-9]" out.txt
grep -qx "surfaces 18 wavelength_mm 0.0006328" out.txt

# The raster again from the per-ray fields by the documented rule.
"$python" - <<'PY'
import numpy as np
import read_run as rr

run = rr.read_run("run1")
n, a = int(run["raster_size"]), float(run["half_edge_mm"])
w = np.float64(np.float32(2 * a / (n - 1)))
x, y, v = (run[k].astype(np.float64) for k in ("xkoord_", "ykoord_", "inull__"))
inside = (np.abs(x) < a) & (np.abs(y) < a)
i = np.rint((x[inside] + a) / w).astype(int)  # column, 0-based
j = np.rint((y[inside] + a) / w).astype(int)  # row, 0-based
sums = np.zeros((n, n))
np.add.at(sums, (j, i), v[inside])
expected = sums / sums.max()
assert ((expected > 0) == (run["raster"] > 0)).all(), "the lit cells differ"
assert np.allclose(expected, run["raster"], rtol=1e-5, atol=1e-7), "the cell values differ"
last = {}
for k in np.flatnonzero(inside):  # the last ray in ray order wins its cell
    last[(int(np.rint((y[k] + a) / w)), int(np.rint((x[k] + a) / w)))] = run["delta__"][k]
phase = np.zeros((n, n), dtype=np.float32)
for (row, col), d in last.items():
    phase[row, col] = d
assert (phase == run["phraster"]).all(), "the phase raster differs"
print("raster and phase raster agree with the per-ray fields")
PY
