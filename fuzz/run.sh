#!/bin/sh
# Builds the fuzz harnesses with clang and runs each for FUZZ_SECONDS
# seconds (default 60), one after the other. The corpus of each harness
# grows in $FUZZ_BUILD/corpus/<harness>; crashes, hangs, wrong results and
# memory findings go to $FUZZ_BUILD/findings/<harness>/ (inputs slower than
# 10 s are kept there too, as slow-unit-*, but are no finding). Ends with a
# table and exit status 1 when a harness found something.
set -e
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$repo/build-fuzz}
secs=${FUZZ_SECONDS:-60}

cmake -S "$repo/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
rm -rf "$build/seeds"
"$repo/fuzz/seed_corpus.sh" "$build/seeds"

# harness, longest input, seconds per input, dictionary
harnesses="fuzz_dimacs 4096 10 dimacs.dict
fuzz_numbers 1024 10 dimacs.dict
fuzz_kemvo_options 256 10 options.dict
fuzz_lunsk_options 256 10 options.dict
fuzz_kemvo_run 6000 60 dimacs.dict
fuzz_lunsk_run 6000 60 dimacs.dict
fuzz_solve_run 6000 60 dimacs.dict
fuzz_qdimacs 4096 10 dimacs.dict
fuzz_verify_result 1024 30 dimacs.dict
fuzz_capi 512 30 options.dict"

summary="$build/summary.txt"
printf '%-20s %8s %12s %9s\n' harness seconds executions findings >"$summary"
echo "$harnesses" | while read -r h max_len timeout dict; do
  corpus="$build/corpus/$h"
  findings="$build/findings/$h"
  rm -rf "$findings"  # each run reports its own findings
  mkdir -p "$corpus" "$findings" "$build/logs"
  echo "== $h: $secs s"
  "$build/$h" "$corpus" "$build/seeds/$h" -max_total_time="$secs" -max_len="$max_len" \
    -timeout="$timeout" -rss_limit_mb=4096 -close_fd_mask=3 -print_final_stats=1 \
    -dict="$repo/fuzz/$dict" -artifact_prefix="$findings/" >"$build/logs/$h.log" 2>&1 || true
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$h.log")
  n=$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)
  printf '%-20s %8s %12s %9s\n' "$h" "$secs" "${execs:-?}" "$n" >>"$summary"
  if [ "$n" -gt 0 ]; then
    echo "   findings in $findings (log: $build/logs/$h.log)"
    grep -E 'ERROR|runtime error|wrong run|child ended|SUMMARY' "$build/logs/$h.log" | head -5 || true
  fi
done
cat "$summary"
# Any finding fails the run.
[ "$(find "$build/findings" -type f ! -name 'slow-unit-*' | wc -l)" -eq 0 ]
