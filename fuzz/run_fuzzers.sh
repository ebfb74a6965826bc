#!/usr/bin/env bash
# Fuzzes every target of the fuzz build for a while, two at a time (the machine has 2 cores).
#   fuzz/run_fuzzers.sh [seconds per target, default 180] [target...]
# Needs `cmake --preset fuzz && cmake --build --preset fuzz`. Starts from the checked-in corpus;
# what a run learns stays in build/fuzz/work/<target> (merge the useful part into fuzz/corpus by
# hand with -merge=1), findings land in build/fuzz/findings/<target>/, logs in build/fuzz/logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
seconds=${1:-180}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(csv_backwards strip_tags percent_decode_scan base64_decode utf8_decode aes_decrypt
           json_answer formatting driver)
fi
mkdir -p "$build/logs"

fuzz_one() {
  local name=$1
  local work=$build/work/$name findings=$build/findings/$name
  mkdir -p "$work" "$findings"
  local options=(-max_total_time="$seconds" -artifact_prefix="$findings/" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048)
  [[ -f $root/fuzz/$name.dict ]] && options+=(-dict="$root/fuzz/$name.dict")
  "$build/fuzz/fuzz_$name" "${options[@]}" "$work" "$root/fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1 \
    && echo "$name: no finding in ${seconds}s" \
    || echo "$name: FINDING, see $build/logs/$name.log and $findings/"
}

running=0
for name in "${targets[@]}"; do
  fuzz_one "$name" &
  if (( ++running == 2 )); then
    wait -n
    running=1
  fi
done
wait
