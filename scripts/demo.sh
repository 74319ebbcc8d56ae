#!/usr/bin/env bash
# Builds the project, makes a 10-second 60i NTSC DV-AVI with sound, and deinterlaces it with a
# film look (grain) through kelvo-cli. Prints where the result is and what it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

demo=out/demo
mkdir -p "$demo"
sample="$demo/sample60i.avi"
# 60 pictures a second woven two by two into 29.97 interlaced frames, lower field first, as NTSC
# DV carries them; a 1 kHz tone at 48 kHz as 16-bit stereo sound.
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=720x480:rate=60000/1001" \
  -f lavfi -i "sine=frequency=1000:sample_rate=48000" \
  -t 10 -vf "interlace=scan=bff,setsar=8/9" \
  -c:v dvvideo -pix_fmt yuv411p -c:a pcm_s16le -ac 2 "$sample"
echo "sample: $sample"

rm -f "$demo/NEWsample60i.avi"
build/bin/kelvo-cli --set deinterlace=1 --set addGrain=1 "$sample"

result="$demo/NEWsample60i.avi"
echo
echo "result: $result"
ffprobe -v error -count_frames \
  -show_entries stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels \
  -of compact=p=0 "$result"
