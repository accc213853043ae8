#!/usr/bin/env bash
# Runs every fuzz program of a fuzz build for a fixed time on its seed corpus
# and fails when any of them found a crash, a hang or runaway memory.
#
#   tools/run-fuzz.sh BUILD_DIR SECONDS [PARALLEL]
#
# The readers are the ones CMake recorded in REDOUBT_FUZZ_READERS. Each run
# starts from tests/fuzz/corpus/<reader>/ (never written to), with the
# reader's tokens from tests/fuzz/dict/<reader>.dict when there are any, a fresh
# work corpus under BUILD_DIR/fuzz-runs/<reader>/, a fixed seed
# (FUZZ_SEED, default 1) and its own log there, so the same command does the
# same work and prints one line per reader. FUZZ_FLAGS adds libFuzzer options. A failing input is kept in that
# folder; copy it under tests/fuzz/corpus/<reader>/ once the reader is mended
# so `make test` keeps it fixed.
set -euo pipefail

build=${1:?build folder}
seconds=${2:?seconds per reader}
parallel=${3:-1}
seed=${FUZZ_SEED:-1}
# More libFuzzer options for every program, e.g. "-max_len=65536".
read -r -a extra_flags <<<"${FUZZ_FLAGS:-}"
source_dir=$(cd "$(dirname "$0")/.." && pwd)

readers=$(sed -n 's/^REDOUBT_FUZZ_READERS:INTERNAL=//p' "${build}/CMakeCache.txt" | tr ';' ' ')
if [[ -z "${readers}" ]]; then
  echo "run-fuzz: ${build}/CMakeCache.txt names no fuzz programs (configure the fuzz preset)" >&2
  exit 1
fi

runs="${build}/fuzz-runs"
rm -rf "${runs}"

# One reader: its result goes to <dir>/result as "ok RUNS" or "failed RUNS".
fuzz_one() {
  local reader=$1 dir="${runs}/$1"
  mkdir -p "${dir}/corpus"
  local status=ok
  # A reader's tokens (field names, keywords) let mutations get past its first
  # checks instead of spending the run on spelling.
  local dict=()
  [[ -f "${source_dir}/tests/fuzz/dict/${reader}.dict" ]] && dict=(-dict="${source_dir}/tests/fuzz/dict/${reader}.dict")
  # Leak checks stay on; -timeout turns a stall of one input into a failure,
  # -rss_limit_mb a reader that grows without bound.
  # UBSan reports stop the run like a crash, except for the few listed as
  # harmless in tests/fuzz/ubsan.supp (which needs recoverable checks).
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=${source_dir}/tests/fuzz/ubsan.supp" \
    "${build}/tests/fuzz/${reader}_fuzz" -max_total_time="${seconds}" -seed="${seed}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="${dir}/" "${dict[@]}" "${extra_flags[@]}" \
    "${dir}/corpus" "${source_dir}/tests/fuzz/corpus/${reader}" >"${dir}/log" 2>&1 || status=failed
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "${dir}/log" | tail -n1)
  echo "${status} ${execs:-?}" >"${dir}/result"
}

active=0
for reader in ${readers}; do
  fuzz_one "${reader}" &
  active=$((active + 1))
  if ((active >= parallel)); then
    wait -n || true
    active=$((active - 1))
  fi
done
wait

failed=()
for reader in ${readers}; do
  dir="${runs}/${reader}"
  read -r status execs <"${dir}/result"
  kept=$(find "${dir}/corpus" -type f | wc -l)
  if [[ ${status} == ok ]]; then
    printf '%-15s %10s runs in %s s, %s new inputs kept\n' "${reader}" "${execs}" "${seconds}" "${kept}"
  else
    printf '%-15s FAILED after %s runs; log %s\n' "${reader}" "${execs}" "${dir}/log"
    find "${dir}" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) \
      -printf '                input %p\n'
    grep -m1 -E 'ERROR|fuzz invariant broken|runtime error' "${dir}/log" | sed 's/^/                /' || true
    failed+=("${reader}")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
