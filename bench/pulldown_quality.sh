#!/usr/bin/env bash
# The pulldown removal's figures, ours beside ffmpeg's, on clips made by kelvo-pulldown-quality
# (a panned 23.976 test pattern telecined into 60i NTSC DV-AVI, 720x480, 48 kHz stereo PCM):
#
# 1. Time and peak memory (GNU time's maximum resident set size) on 10-second clips:
#      --set remove32=1   against  ffmpeg -i IN -vf fieldmatch,decimate -c:v dvvideo -c:a copy OUT
#      --set remove2332=1 against  ffmpeg -i IN -c copy OUT   (a stream copy, the floor for a job
#                                  that re-encodes nothing)
#    Best wall time of N runs of each (run alternately), the ratio and the peak memory.
# 2. On edited material (3:2 clips cut every 45 to 120 frames at random points of the cadence
#    and joined): film frames recovered, lost, repeated and combed by our 3:2 removal and by
#    ffmpeg's fieldmatch=order=bff:combmatch=full,decimate.
#
# Ours runs through kelvo-cli; while kelvo-cli cannot run 24P edits, through kelvo-pulldown-job
# when this build has it (the same loop without the per-file driver), else it is left out.
# Run after scripts/build.sh. Environment: BENCH_RUNS (N, default 5), BENCH_CPUS (a taskset list
# both sides are timed on, default: all), BENCH_EDITED_FRAMES (60i frames of the edited clip,
# default 600), BENCH_SEEDS (the cuts: one edited clip per seed, default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/bin
cli=$bin/kelvo-cli
job=$bin/kelvo-pulldown-job
quality=$bin/kelvo-pulldown-quality
runs=${BENCH_RUNS:-5}
edited_frames=${BENCH_EDITED_FRAMES:-600}
seeds=${BENCH_SEEDS:-7}
if [ ! -x /usr/bin/time ]; then
  echo "GNU time (/usr/bin/time) is missing: run scripts/install-deps.sh" >&2
  exit 1
fi
pin=()
if [ -n "${BENCH_CPUS:-}" ]; then pin=(taskset -c "$BENCH_CPUS"); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

c32=telecine:23:bff:0:300
c2332=telecine:2332:bff:0:300
"$quality" make "$c32" "$work/c32.avi" >/dev/null
"$quality" make "$c2332" "$work/c2332.avi" >/dev/null

# How ours runs an option on a clip: "cli", "job" or "none".
how_ours() {  # option input
  local out="$work/NEW$(basename "$2")"
  rm -f "$out"
  if "$cli" --quiet --set "$1=1" "$2" >/dev/null 2>&1 && [ -s "$out" ]; then
    echo cli
  elif [ -x "$job" ] && "$job" "$1" "$2" "$out" >/dev/null 2>&1 && [ -s "$out" ]; then
    echo job
  else
    echo none
  fi
}

# Sets cmd to the command that runs ours (option input) and out to the file it writes.
ours_cmd() {
  case $how in
    cli) cmd=("$cli" --quiet --set "$1=1" "$2"); out="$work/NEW$(basename "$2")" ;;
    job) cmd=("$job" "$1" "$2" "$work/ours.avi"); out="$work/ours.avi" ;;
  esac
}

# One run of a command: prints "wall-seconds peak-KiB".
timed() {
  local log=$work/time.log
  /usr/bin/time -f "%e %M" -o "$log" "${pin[@]}" "$@" >/dev/null 2>&1
  cat "$log"
}

# Best wall time of $runs runs of each side, alternately; prints both and the ratio.
pair() {  # name option input ffmpeg-args...
  local name=$1 option=$2 input=$3
  shift 3
  local kb="" km="" fb="" fm="" t m
  for _ in $(seq "$runs"); do
    if [ "$how" != none ]; then
      ours_cmd "$option" "$input"
      rm -f "$out"
      read -r t m < <(timed "${cmd[@]}")
      if [ -z "$kb" ] || [ "$(echo "$t < $kb" | bc)" = 1 ]; then kb=$t; km=$m; fi
    fi
    rm -f "$work/ff.avi"
    read -r t m < <(timed ffmpeg -nostdin -y -i "$input" "$@" "$work/ff.avi")
    if [ -z "$fb" ] || [ "$(echo "$t < $fb" | bc)" = 1 ]; then fb=$t; fm=$m; fi
  done
  if [ "$how" = none ]; then
    printf '  %-9s ours: not available in this build | ffmpeg %6.2fs %7s KiB\n' "$name" "$fb" "$fm"
  else
    printf '  %-9s ours (%s) %6.2fs %7s KiB | ffmpeg %6.2fs %7s KiB | ratio %s\n' "$name" "$how" \
      "$kb" "$km" "$fb" "$fm" "$(echo "scale=2; $kb / $fb" | bc)"
  fi
}

echo "time and peak memory, 10 s 60i DV-AVI, best of $runs, cpus ${BENCH_CPUS:-all}"
how=$(how_ours remove32 "$work/c32.avi")
pair "3:2" remove32 "$work/c32.avi" -vf fieldmatch,decimate -c:v dvvideo -c:a copy
how=$(how_ours remove2332 "$work/c2332.avi")
pair "2:3:3:2" remove2332 "$work/c2332.avi" -c copy

for seed in $seeds; do
  cedit=edited:23:bff:$edited_frames:$seed
  echo "edited material: $("$quality" make "$cedit" "$work/edited.avi")"
  # The clip's field order stated, and every match checked for combing: ffmpeg's best settings
  # for edited material.
  ffmpeg -nostdin -loglevel error -y -i "$work/edited.avi" \
    -vf fieldmatch=order=bff:combmatch=full,decimate -c:v dvvideo -c:a copy "$work/ff-edited.avi"
  echo "  ffmpeg fieldmatch=order=bff:combmatch=full,decimate:"
  "$quality" check "$cedit" "$work/ff-edited.avi" | sed 's/^/    /'
  how=$(how_ours remove32 "$work/edited.avi")
  if [ "$how" = none ]; then
    echo "  ours: not available in this build"
  else
    ours_cmd remove32 "$work/edited.avi"
    rm -f "$out"
    "${cmd[@]}" >/dev/null 2>&1
    echo "  ours ($how), 3:2 removal:"
    "$quality" check "$cedit" "$out" | sed 's/^/    /'
  fi
done
