#!/usr/bin/env bash
# Times whole kelvo-cli jobs against ffmpeg on the same 10-second 60i NTSC DV-AVI (720x480, 48 kHz
# stereo PCM). Run after scripts/build.sh.
#
# 1. The deinterlace job against the bare transcode `ffmpeg -i IN -c:v dvvideo -c:a copy OUT`
#    (decode and encode only: the codec cost, this job's floor), on the same processors for both:
#    4 cores (taskset -c 0-3) and 1 core (taskset -c 0). Prints the best wall time of N runs of
#    each and their ratio.
# 2. Whole jobs against the nearest ffmpeg filter chain on all processors: wall time, peak memory
#    and the ratio.
#
# Environment: BENCH_RUNS (N, default 7), BENCH_CPU_SETS (default "0-3 0").
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/bin/kelvo-cli
runs=${BENCH_RUNS:-7}
cpu_sets=${BENCH_CPU_SETS:-"0-3 0"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

src="$work/clip.avi"
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=720x480:rate=60000/1001" \
  -f lavfi -i "sine=frequency=1000:sample_rate=48000" \
  -t 10 -vf "interlace=scan=bff,setsar=8/9" \
  -c:v dvvideo -pix_fmt yuv411p -c:a pcm_s16le -ac 2 "$src"

# Wall seconds of one run of a command (outputs removed first, so every run writes anew).
wall() {
  rm -f "$work/NEWclip.avi" "$work/ff.avi"
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

# Best wall seconds of $runs runs.
best_wall() {
  local b="" t
  for _ in $(seq "$runs"); do
    t=$(wall "$@")
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

ratio() { echo "scale=2; $1 / $2" | bc; }

echo "deinterlace job against the bare transcode (best of $runs)"
if command -v taskset >/dev/null; then
  for cpus in $cpu_sets; do
    if ! taskset -c "$cpus" true 2>/dev/null; then
      echo "  cpus $cpus: not available here"
      continue
    fi
    # Alternate the two so a change in the machine's load falls on both.
    kb="" fb=""
    for _ in $(seq "$runs"); do
      k=$(wall taskset -c "$cpus" "$cli" --quiet --set deinterlace=1 "$src")
      f=$(wall taskset -c "$cpus" ffmpeg -nostdin -y -i "$src" -c:v dvvideo -c:a copy "$work/ff.avi")
      if [ -z "$kb" ] || [ "$(echo "$k < $kb" | bc)" = 1 ]; then kb=$k; fi
      if [ -z "$fb" ] || [ "$(echo "$f < $fb" | bc)" = 1 ]; then fb=$f; fi
    done
    printf '  cpus %-5s kelvo %6.3fs | ffmpeg -c:v dvvideo %6.3fs | ratio %s\n' "$cpus" "$kb" "$fb" \
      "$(ratio "$kb" "$fb")"
  done
else
  echo "  taskset is not installed (util-linux): skipped"
fi

# Runs a command and prints "seconds peak-KiB" (the best of $runs by wall time).
measure() {
  local b="" bm="?" t m log="$work/time.log"
  for _ in $(seq "$runs"); do
    rm -f "$work/NEWclip.avi" "$work/ff.avi"
    if [ -x /usr/bin/time ]; then
      local start end
      start=$(date +%s.%N)
      /usr/bin/time -f "%M" -o "$log" "$@" >/dev/null 2>&1
      end=$(date +%s.%N)
      t=$(echo "$end - $start" | bc)
      m=$(cat "$log")
    else
      t=$(wall "$@")
      m="?"
    fi
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; bm=$m; fi
  done
  echo "$b $bm"
}

run_pair() {
  local name=$1; shift
  local kelvo_opts=() ff_filter=""
  while [ "$1" != "--" ]; do kelvo_opts+=("$1"); shift; done
  shift
  ff_filter=$1
  local k f
  k=$(measure "$cli" --quiet "${kelvo_opts[@]}" "$src")
  f=$(measure ffmpeg -nostdin -y -i "$src" -vf "$ff_filter" -c:v dvvideo -c:a copy "$work/ff.avi")
  printf '  %-14s kelvo %6.3fs %8s KiB | ffmpeg %6.3fs %8s KiB | ratio %s\n' "$name" \
    "${k%% *}" "${k##* }" "${f%% *}" "${f##* }" "$(ratio "${k%% *}" "${f%% *}")"
}

echo "whole jobs against the nearest ffmpeg filter chain, all processors (best of $runs)"
run_pair deinterlace --set deinterlace=1 -- "yadif=mode=send_frame"
run_pair deint+grain --set deinterlace=1 --set addGrain=1 -- "yadif=mode=send_frame,noise=alls=8:allf=t"
