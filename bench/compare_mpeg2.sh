#!/usr/bin/env bash
# Times one MPEG-2 job against ffmpeg on the same 10-second HDV-like transport stream
# (1440x1080 interlaced MPEG-2 at 29.97 on PID 0x810, MPEG audio layer II on PID 0x814):
# deinterlaced and brought down to NTSC DV-AVI with its sound as 16-bit PCM. ffmpeg's nearest
# job is `-vf yadif=mode=send_frame,scale=720:480 -c:v dvvideo -pix_fmt yuv411p -ar 48000
# -c:a pcm_s16le` (the pixel format named so that both write DV25, not DVCPRO50). Prints the
# best wall time of N runs of each, their ratio and each one's peak memory.
# Run after scripts/build.sh. Environment: BENCH_RUNS (N, default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
job=build/bin/kelvo-mpeg2-job
runs=${BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

src="$work/clip.m2t"
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=1440x1080:rate=60000/1001" \
  -f lavfi -i "sine=frequency=1000:sample_rate=48000" -t 10 \
  -vf "interlace=scan=tff" -c:v mpeg2video -flags +ilme+ildct -top 1 -g 15 -bf 2 \
  -b:v 25M -maxrate 25M -bufsize 9M -aspect 16:9 \
  -c:a mp2 -ac 2 -b:a 384k -f mpegts -streamid 0:0x810 -streamid 1:0x814 "$src"

# Wall seconds and peak resident kilobytes of one run, as "seconds kilobytes".
measure() {
  rm -f "$work/kelvo.avi" "$work/ff.avi"
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1
  cat "$work/time.txt"
}

best() {
  local b="" m="" t k
  for _ in $(seq "$runs"); do
    read -r t k < <(measure "$@")
    if [ -z "$b" ] || (( $(echo "$t < $b" | bc) )); then b=$t; fi
    if [ -z "$m" ] || (( k > m )); then m=$k; fi
  done
  echo "$b $m"
}

read -r kt km < <(best "$job" "$src" "$work/kelvo.avi" deinterlace=1 resizeEnabled=1 \
  resizeWidth=720 resizeHeight=480)
read -r ft fm < <(best ffmpeg -nostdin -v error -y -i "$src" \
  -vf yadif=mode=send_frame,scale=720:480 -c:v dvvideo -pix_fmt yuv411p -ar 48000 \
  -c:a pcm_s16le "$work/ff.avi")
printf 'kelvo  %6.2f s  %7d KB peak\n' "$kt" "$km"
printf 'ffmpeg %6.2f s  %7d KB peak\n' "$ft" "$fm"
printf 'ratio  %6.2f\n' "$(echo "$kt / $ft" | bc -l)"
