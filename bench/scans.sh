#!/usr/bin/env bash
# zhost firmas on scans nobody tuned it to: PAGES scans (default 200, half at
# 200 dpi and half at 300 dpi) of the demo's three sheets of 9 December
# 2026, printed with --codigo and made by the scan maker
# (tests/support/ScanMaker.h): the accuracy per resolution and the time per
# page. Results in build-bench/scans-results.md. Uses the build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
pages=${1:-200}
half=$((pages / 2))
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
scripts/build.sh plain >/dev/null
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
work=$(mktemp -d /tmp/zafrel-scans.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A runtime folder of the run's own, so Qt has nothing to say about it.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
build/zhost initdb --db "$work/demo.sqlite" --demo >/dev/null
sheets=()
for s in 1:2:21 1:3:32 2:1:41; do
  IFS=: read -r p q n <<<"$s"
  ZHOST_SAVE_PREPARED="$work/h$n.zrp" build/zhost report --db "$work/demo.sqlite" --empresa 1 \
    --fecha 09/12/2026 --parametro "$p" --secuencial "$q" --sesion "$n" --pdf "$work/h$n.pdf" --codigo
  sheets+=("$work/h$n.pdf" "$work/h$n.zrp")
done
mkdir -p build-bench
out=build-bench/scans-results.md
{
  echo "# zhost firmas on $pages generated scans"
  echo
  echo "Load before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores."
  echo
  echo "| dpi | pages | cells | right | signed | blank | crossed | signed wrong | blank wrong | «dudoso» where none crosses | crossed not «dudoso» | pages misread | pages unread | s per page | CPU s per page |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
} >"$out"
for dpi in 200 300; do
  d="$work/$dpi"
  mkdir -p "$d"
  build/tests/bin/make-scans --dpi "$dpi" --pages "$half" --seed "$dpi" --out "$d" "${sheets[@]}"
  # Wall, user and system seconds of the whole zhost firmas.
  TIMEFORMAT='%R %U %S'
  { time build/zhost firmas --db "$work/demo.sqlite" --empresa 1 "$d"/scan-*.jpg >"$d/firmas.csv" 2>"$d/firmas.err" || true; } 2>"$d/time.txt"
  read -r wall user sys <"$d/time.txt"
  IFS=$'\t' read -r np cells right sg bl cr sw bw dn cn mis miss < <(build/tests/bin/make-scans --score "$d/truth.tsv" "$d/firmas.csv" 2>"$d/faults.txt")
  per=$(awk -v t="$wall" -v n="$np" 'BEGIN { print t / n }')
  cpu=$(awk -v u="$user" -v s="$sys" -v n="$np" 'BEGIN { print (u + s) / n }')
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %.2f | %.2f |\n' \
    "$dpi" "$np" "$cells" "$right" "$sg" "$bl" "$cr" "$sw" "$bw" "$dn" "$cn" "$mis" "$miss" "$per" "$cpu" >>"$out"
  sed 's/^/    /' "$d/faults.txt" >>"$out"
done
echo >>"$out"
echo "The time per page is zhost firmas' wall time over its pages (start, the walks that make the sheets again, every page); the CPU time is its user and system time over them." >>"$out"
cat "$out"
