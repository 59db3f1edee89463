#!/usr/bin/env bash
# Fuzzes the file readers and the mouse script parser, one target after another, each
# for MINUTES on JOBS cores; then merges what each found with its corpus and puts the
# minimised corpus back into fuzz/corpus/NAME/.
#
#   bash scripts/fuzz.sh [MINUTES [JOBS [NAME...]]]
#
# MINUTES per target (default 10), JOBS processes (default: every core), NAMEs such as
# load_pcx_screen (default: every fuzz/fuzz_*.cpp). Builds the fuzz preset first.
# Inputs that crash, hang or run out of memory are kept in build-fuzz/fuzz-runs/NAME/
# and named at the end; the run goes on past them. Corpus files whose names are not a
# SHA-1 (seed-..., regress-...) were made by hand and stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-10}"
jobs="${2:-$(nproc)}"
shift $(( $# < 2 ? $# : 2 ))
case "$minutes$jobs" in *[!0-9]*) echo "fuzz.sh: MINUTES and JOBS are whole numbers" >&2; exit 2 ;; esac
if [ "$minutes" -lt 1 ] || [ "$jobs" -lt 1 ]; then echo "fuzz.sh: MINUTES and JOBS are at least 1" >&2; exit 2; fi

. scripts/deps.sh
gw_need_packages $GW_BUILD_PACKAGES $GW_FUZZ_PACKAGES

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do n="${src#fuzz/fuzz_}"; names+=("${n%.cpp}"); done
fi
for n in "${names[@]}"; do
  [ -f "fuzz/fuzz_$n.cpp" ] || { echo "fuzz.sh: no target '$n' (fuzz/fuzz_$n.cpp)" >&2; exit 2; }
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" >/dev/null

runs="build-fuzz/fuzz-runs"
mkdir -p "$runs"
summary="$runs/summary.txt"
printf '%-16s %8s %12s %10s %12s %s\n' target seconds executions "exec/s" "exec/s/core" "crash/hang/oom" | tee "$summary"
sha1_name='^[0-9a-f]{40}$'
found=0
for n in "${names[@]}"; do
  bin="build-fuzz/fuzz/fuzz_$n"
  corpus="fuzz/corpus/$n"
  work="$runs/$n"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/found" "$corpus"
  log="$work/fuzz.log"
  start=$(date +%s)
  # Fork mode: JOBS children fuzz from the shared corpus; what they find lands in
  # work/corpus. The committed corpus is read, not written.
  # The format's fixed strings and a whole file of it (the seeds) get a run from
  # nothing past the signature into the body.
  "$bin" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time=$((minutes * 60)) -artifact_prefix="$work/found/" -dict="fuzz/dict/$n.dict" \
    "$work/corpus" "$corpus" "fuzz/seeds/$n" >"$log" 2>&1 || true
  seconds=$(( $(date +%s) - start ))
  # The parent's last report: "#RUNS: cov: ... oom/timeout/crash: O/T/C time: ..."
  last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
  execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  execs=${execs:-0}
  otc=$(sed -E 's#.*oom/timeout/crash: ([0-9]+)/([0-9]+)/([0-9]+).*#\3/\2/\1#' <<<"$last")
  rate=$(( execs / (seconds > 0 ? seconds : 1) ))
  printf '%-16s %8d %12d %10d %12d %s\n' "$n" "$seconds" "$execs" "$rate" $(( rate / jobs )) "${otc:-0/0/0}" | tee -a "$summary"

  # Merge: the hand-made files first, then whatever adds coverage to them, from the
  # committed corpus and from this run.
  merged="$work/merged"
  mkdir -p "$merged"
  for f in "$corpus"/*; do
    [ -f "$f" ] && ! [[ "$(basename "$f")" =~ $sha1_name ]] && cp "$f" "$merged/"
  done
  "$bin" -merge=1 "$merged" "$corpus" "$work/corpus" >"$work/merge.log" 2>&1
  for f in "$corpus"/*; do [[ "$(basename "$f")" =~ $sha1_name ]] && rm -f "$f"; done
  for f in "$merged"/*; do [[ "$(basename "$f")" =~ $sha1_name ]] && cp "$f" "$corpus/"; done
  if compgen -G "$work/found/*" >/dev/null; then
    found=1
    for f in "$work/found"/*; do echo "  found: $f"; done
  fi
done
echo "Corpora merged into fuzz/corpus/; figures in $summary"
[ "$found" = 0 ] || echo "Inputs that crashed, hung or ran out of memory are listed above."
