#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (the preset fuzz)
# and runs each one over its committed seeds for a bounded number of inputs.
#   fuzz/run.sh [RUNS]      default 20000 inputs per target
# FUZZ_SECONDS (default 300) bounds each target's time, so a slow target
# on a small machine ends the round with the inputs it reached.
# New inputs the fuzzer finds go to build-fuzz/corpus/<target>/, never into
# fuzz/seeds/. A crash leaves its input in build-fuzz/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20000}
dir=build-fuzz
scripts/deps.sh clang
# libFuzzer and the sanitizers' runtime of the clang that is installed, in
# the package named after its major version.
clang_major=$(clang -dumpversion | cut -d. -f1)
if [ ! -e "$(clang -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a" ] &&
   [ ! -e "$(clang -print-runtime-dir)/libclang_rt.fuzzer.a" ]; then
  scripts/deps.sh "libclang-rt-$clang_major-dev"
fi
targets=(fuzz_parametros fuzz_fechas fuzz_qbe fuzz_formulario fuzz_escaneos)
scripts/build.sh fuzz --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8
# Qt and fontconfig keep caches for the process's lifetime; leaks are not
# what these targets look for.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets run side by side, as many at once as there are cores (each
# one is a single process); their last lines are shown in order, and each
# one's end is kept in <target>.status beside its log.
jobs=${FUZZ_JOBS:-$(nproc)}
seconds=${FUZZ_SECONDS:-300}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  mkdir -p "$dir/corpus/$t"
  rm -f "$dir/$t.status"
  (cd "$dir" && status=0 && { "./fuzz/$t" -runs="$runs" -max_total_time="$seconds" -max_len=512 -timeout=20 -print_final_stats=0 \
      "corpus/$t" "../fuzz/seeds/$t" >"$t.log" 2>&1 || status=$?; } && echo "$status" >"$t.status") &
done
wait
failed=()
for t in "${targets[@]}"; do
  echo "== $t ($runs inputs)"
  tail -3 "$dir/$t.log"
  [ "$(cat "$dir/$t.status" 2>/dev/null)" = 0 ] || failed+=("$t")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${failed[*]} ended with a fault (see build-fuzz/<target>.log)" >&2
  exit 1
fi
echo "fuzz: every target ran up to $runs inputs (at most ${seconds} s each) without a fault"
