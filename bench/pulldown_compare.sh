#!/usr/bin/env bash
# Times the 24P editing loop against ffmpeg on 10-second 60i NTSC DV-AVIs (720x480, 48 kHz stereo
# PCM) made from a 23.976 test pattern with 3:2 and with 2:3:3:2 pulldown:
#
#   3:2 removal        against  ffmpeg -i IN -vf fieldmatch,decimate -c:v dvvideo -c:a copy OUT
#   2:3:3:2 removal    against  ffmpeg -i IN -c copy OUT   (a stream copy: the floor for a job that
#                               re-encodes nothing)
#
# The job runs through kelvo-cli when it can run 24P edits, else through kelvo-pulldown-job (the
# same loop without the per-file driver). Prints the best wall time of N runs of each, their
# ratio and the peak memory. Run after scripts/build.sh.
#
# Environment: BENCH_RUNS (N, default 5), BENCH_CPUS (a taskset list for both, default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/bin/kelvo-cli
job=build/bin/kelvo-pulldown-job
runs=${BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=()
if [ -n "${BENCH_CPUS:-}" ]; then pin=(taskset -c "$BENCH_CPUS"); fi

make_clip() {  # pattern output
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" \
    -f lavfi -i "sine=frequency=1000:sample_rate=48000" \
    -t 10 -vf "telecine=first_field=bottom:pattern=$1,setsar=8/9" \
    -c:v dvvideo -pix_fmt yuv411p -c:a pcm_s16le -ac 2 "$2"
}
make_clip 23 "$work/c32.avi"
make_clip 2332 "$work/c2332.avi"

# The command that runs one of our edits: kelvo-cli when its driver takes it.
ours() {  # option input
  local out="$work/NEW$(basename "$2")"
  if "$cli" --quiet --set "$1=1" "$2" >/dev/null 2>&1 && [ -s "$out" ]; then
    echo "cli"
  else
    echo "job"
  fi
  rm -f "$out"
}


# Wall seconds and peak resident KiB of one run.
measure() {
  rm -f "$work"/NEW*.avi "$work/ours.avi" "$work/ff.avi"
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc) $(cat "$work/rss")"
}

compare() {  # label option input ffmpeg-args...
  local label=$1 option=$2 input=$3
  shift 3
  local how cmd
  how=$(ours "$option" "$input")
  if [ "$how" = cli ]; then
    cmd=("${pin[@]}" "$cli" --quiet --set "$option=1" "$input")
  else
    cmd=("${pin[@]}" "$job" "$option" "$input" "$work/ours.avi")
  fi
  local kb="" km=0 fb="" fm=0 r t m
  for _ in $(seq "$runs"); do
    # Alternate the two so a change in the machine's load falls on both.
    read -r t m < <(measure "${cmd[@]}")
    if [ -z "$kb" ] || [ "$(echo "$t < $kb" | bc)" = 1 ]; then kb=$t; fi
    [ "$m" -gt "$km" ] && km=$m
    read -r t m < <(measure "${pin[@]}" ffmpeg -nostdin -hide_banner -loglevel error -y -i "$input" "$@" "$work/ff.avi")
    if [ -z "$fb" ] || [ "$(echo "$t < $fb" | bc)" = 1 ]; then fb=$t; fi
    [ "$m" -gt "$fm" ] && fm=$m
  done
  r=$(echo "scale=2; $kb / $fb" | bc)
  printf '%s (ours through %s, best of %s)\n  ours   %6.3f s  peak %6d KiB\n  ffmpeg %6.3f s  peak %6d KiB\n  ratio  %s\n' \
    "$label" "$how" "$runs" "$kb" "$km" "$fb" "$fm" "$r"
}

compare "3:2 removal vs fieldmatch,decimate + DV encode" remove32 "$work/c32.avi" \
  -vf fieldmatch,decimate -c:v dvvideo -c:a copy
compare "2:3:3:2 removal DV to DV vs stream copy" remove2332 "$work/c2332.avi" -c copy
