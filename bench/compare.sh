#!/usr/bin/env bash
# Times whole kelvo-cli jobs against the nearest ffmpeg command on the same 10-second 60i NTSC
# DV-AVI, and prints wall time, peak memory and the ratio. Run after scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/bin/kelvo-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

src="$work/clip.avi"
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=720x480:rate=60000/1001" \
  -f lavfi -i "sine=frequency=1000:sample_rate=48000" \
  -t 10 -vf "interlace=scan=bff,setsar=8/9" \
  -c:v dvvideo -pix_fmt yuv411p -c:a pcm_s16le -ac 2 "$src"

# Runs a command and prints "seconds peak-KiB".
measure() {
  local log="$work/time.log"
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%e %M" -o "$log" "$@" >/dev/null 2>&1
    cat "$log"
  else
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$(echo "$end - $start" | bc) ?"
  fi
}

best() {  # best of three runs: "seconds peak-KiB"
  local b="" line
  for _ in 1 2 3; do
    line=$(measure "$@")
    if [ -z "$b" ] || [ "$(echo "${line%% *} < ${b%% *}" | bc)" = 1 ]; then b=$line; fi
  done
  echo "$b"
}

run_pair() {
  local name=$1; shift
  local kelvo_opts=() ff_filter=""
  while [ "$1" != "--" ]; do kelvo_opts+=("$1"); shift; done
  shift
  ff_filter=$1
  rm -f "$work/NEWclip.avi"
  local k f
  k=$(best "$cli" --quiet "${kelvo_opts[@]}" "$src")
  f=$(best ffmpeg -nostdin -y -i "$src" -vf "$ff_filter" -c:v dvvideo -c:a copy "$work/ff.avi")
  printf '%-14s kelvo %6ss %8s KiB | ffmpeg %6ss %8s KiB | ratio %s\n' "$name" \
    "${k%% *}" "${k##* }" "${f%% *}" "${f##* }" "$(echo "scale=2; ${k%% *} / ${f%% *}" | bc)"
}

run_pair deinterlace --set deinterlace=1 -- "yadif=mode=send_frame"
run_pair deint+grain --set deinterlace=1 --set addGrain=1 -- "yadif=mode=send_frame,noise=alls=8:allf=t"
