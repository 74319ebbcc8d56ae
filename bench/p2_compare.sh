#!/usr/bin/env bash
# Times kelvo-cli on 10-second P2 clips (made by kelvo-make-p2-clip as the tests make theirs)
# against ffmpeg doing the same work on the same file:
#
#   DVCPRO HD 1080i (29.97, 1920x1080 pictures, no sound), deinterlaced
#     into an uncompressed AVI   against  ffmpeg -i IN -vf yadif,scale=1920:1080
#                                           -c:v rawvideo -pix_fmt bgr24 OUT.avi
#     into a movie (DVCPRO HD)   against  ffmpeg -i IN -vf yadif,scale=1280:1080
#                                           -c:v dvvideo -pix_fmt yuv422p OUT.mov
#   DV 24PN (2:3:3:2 in 60i, sound in the frames), 2:3:3:2 removal into DV-AVI
#                                against  ffmpeg -i IN -c copy OUT.avi (a stream copy: the floor
#                                           for a job that re-encodes nothing)
#
# Prints the best wall time of N runs of each (the two alternate, so a change in the machine's
# load falls on both), their ratio (ours / ffmpeg) and the peak memory. Run after
# scripts/build.sh. Environment: BENCH_RUNS (N, default 5), BENCH_CPUS (a taskset list for
# both, default: all), BENCH_FRAMES (clip length, default 300).
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$PWD/build/bin/kelvo-cli
maker=$PWD/build/bin/kelvo-make-p2-clip
runs=${BENCH_RUNS:-5}
frames=${BENCH_FRAMES:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=()
if [ -n "${BENCH_CPUS:-}" ]; then pin=(taskset -c "$BENCH_CPUS"); fi
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"

hd=$("$maker" DvcproHd1080i60 "$frames" "$work/card" 0001HD)
pn=$("$maker" DvNtsc24pn "$frames" "$work/card" 0002PN)
videos=$(dirname "$hd")

# Wall seconds and peak resident KiB of one run.
measure() {
  rm -f "$videos"/NEW* "$work"/ff.*
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc) $(cat "$work/rss")"
}

compare() {  # label input ending "kelvo-cli options" ffmpeg-args...
  local label=$1 input=$2 ending=$3 options=$4
  shift 4
  local ours=("${pin[@]}" "$cli" --quiet)
  for o in $options; do ours+=(--set "$o"); done
  ours+=("$input")
  # Both must make their output, or the times say nothing.
  "${ours[@]}" >/dev/null 2>&1
  local out="$videos/NEW$(basename "${input%.*}").$ending"
  [ -s "$out" ] || { echo "$label: kelvo-cli made no output" >&2; exit 1; }
  local kb="" km=0 fb="" fm=0 r t m
  for _ in $(seq "$runs"); do
    read -r t m < <(measure "${ours[@]}")
    if [ -z "$kb" ] || [ "$(echo "$t < $kb" | bc)" = 1 ]; then kb=$t; fi
    [ "$m" -gt "$km" ] && km=$m
    read -r t m < <(measure "${pin[@]}" ffmpeg -nostdin -hide_banner -loglevel error -y \
      -i "$input" "$@" "$work/ff.$ending")
    if [ -z "$fb" ] || [ "$(echo "$t < $fb" | bc)" = 1 ]; then fb=$t; fi
    [ "$m" -gt "$fm" ] && fm=$m
  done
  r=$(echo "scale=2; $kb / $fb" | bc)
  printf '%s (best of %s)\n  ours   %6.3f s  peak %7d KiB\n  ffmpeg %6.3f s  peak %7d KiB\n  ratio  %s\n' \
    "$label" "$runs" "$kb" "$km" "$fb" "$fm" "$r"
}

compare "DVCPRO HD 1080i deinterlaced, uncompressed AVI vs yadif + bgr24" "$hd" avi \
  "deinterlace=1" -vf yadif,scale=1920:1080 -c:v rawvideo -pix_fmt bgr24 -an
compare "DVCPRO HD 1080i deinterlaced, movie vs yadif + DVCPRO HD encode" "$hd" mov \
  "deinterlace=1 alwaysMakeQuickTime=1" -vf yadif,scale=1280:1080 -c:v dvvideo \
  -pix_fmt yuv422p -an
compare "DV 24PN 2:3:3:2 removal into DV-AVI vs stream copy" "$pn" avi \
  "remove2332=1" -c copy
