// MPEG-2 streams made by the ffmpeg CLI for the worker and processing tests, made once per test
// program in one scratch folder, padded to whole 2048-byte blocks so the block reader sees all
// of them; and ffmpeg's own decode of a stream as the reference for frame count and order.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "containers/mpeg2/mpeg_stream_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {

inline bool runFfmpeg(std::vector<std::string> args) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = runProgram(argv);
  return r && r->exitCode == 0;
}

inline void padFileToBlocks(const std::string& path) {
  std::string bytes = readFile(path);
  bytes.resize((bytes.size() + kMpegBlockBytes - 1) / kMpegBlockBytes * kMpegBlockBytes, '\0');
  writeFile(path, bytes);
}

// The luma planes of every frame ffmpeg decodes from path, in display order.
inline std::vector<std::string> ffmpegLumaFrames(const std::string& path, int width, int height) {
  auto r = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-f",
                       "rawvideo", "-pix_fmt", "yuv420p", "-"});
  std::vector<std::string> frames;
  if (!r || r->exitCode != 0) return frames;
  // The decoder's own planes, without conversion; the luma plane leads each frame.
  const size_t size = static_cast<size_t>(width) * height;
  const size_t frame = size * 3 / 2;
  for (size_t at = 0; at + frame <= r->output.size(); at += frame)
    frames.push_back(r->output.substr(at, size));
  return frames;
}

enum class TestStream {
  kElementary,   // 720x480 interlaced at 29.97, 15 frames, I/P/B
  kHdvTs,        // 1440x1080 interlaced at 25 with MP2 sound on the camera PIDs, 1 s
  kDvdAc3,       // 720x480 program stream with AC-3 sound, 1 s
  kDvdLpcm,      // 720x480 program stream with LPCM sound, 1 s
  kProgressive,  // 720x480 progressive at 29.97 (the coding of a soft-telecined stream)
  kSdTs,         // 720x480 interlaced at 29.97 with MP2 sound on the camera PIDs, 1 s
  kSdTsMono,     // the same with mono MP2 sound
  kDvdMp2,       // 720x480 DVD program stream (MPEG-2 packs) with stereo MP2 on stream 0xC0, 1 s
  kMpeg1PsMp2,   // MPEG-1 system stream (MPEG-1 packs and PES headers) with mono MP2, 1 s
  // 33 pictures (1.1 s), so a group mode drops the last three: kDvdAc3 and kDvdLpcm made longer
  kDvdAc3Partial,
  kDvdLpcmPartial,
};

// The path of a stream (made on first use); empty when ffmpeg could not make it.
inline std::string testStream(TestStream which) {
  static std::unique_ptr<TempDir> dir;
  static std::map<TestStream, std::string> made;
  if (auto it = made.find(which); it != made.end()) return it->second;
  if (!programOnPath("ffmpeg")) return {};
  if (!dir) dir = std::make_unique<TempDir>();
  const std::vector<std::string> sd = {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001"};
  const std::vector<std::string> interlaced = {"-c:v", "mpeg2video", "-flags", "+ilme+ildct",
                                               "-top", "1",          "-g",     "6",
                                               "-bf",  "2",          "-b:v",   "4M"};
  std::vector<std::string> args;
  std::string path;
  auto add = [&](std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
  };
  switch (which) {
    case TestStream::kElementary:
      path = dir->file("clip.m2v");
      add(sd);
      add({"-frames:v", "15"});
      add(interlaced);
      add({"-f", "mpeg2video", path});
      break;
    case TestStream::kHdvTs:
      path = dir->file("clip.m2t");
      add({"-f", "lavfi", "-i", "testsrc=size=1440x1080:rate=25", "-f", "lavfi", "-i",
           "sine=frequency=1000:sample_rate=48000", "-t", "1"});
      add(interlaced);
      add({"-aspect", "16:9", "-c:a", "mp2", "-ac", "2", "-b:a", "384k", "-f", "mpegts",
           "-streamid", "0:0x810", "-streamid", "1:0x814", path});
      break;
    case TestStream::kDvdAc3:
    case TestStream::kDvdLpcm:
    case TestStream::kDvdAc3Partial:
    case TestStream::kDvdLpcmPartial: {
      const bool ac3 = which == TestStream::kDvdAc3 || which == TestStream::kDvdAc3Partial;
      const bool partial =
          which == TestStream::kDvdAc3Partial || which == TestStream::kDvdLpcmPartial;
      path = dir->file(std::string(ac3 ? "ac3" : "lpcm") + (partial ? "-33" : "") + ".vob");
      add(sd);
      add({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
           partial ? "1.1" : "1"});
      add(interlaced);
      if (ac3) {
        add({"-c:a", "ac3", "-b:a", "192k"});
      } else {
        add({"-c:a", "pcm_s16be", "-ac", "2"});
      }
      add({"-f", "dvd", path});
      break;
    }
    case TestStream::kSdTs:
    case TestStream::kSdTsMono:
      path = dir->file(which == TestStream::kSdTs ? "sd.m2t" : "mono.m2t");
      add(sd);
      add({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000", "-t", "1"});
      add(interlaced);
      add({"-c:a", "mp2", "-ac", which == TestStream::kSdTs ? "2" : "1", "-b:a",
           which == TestStream::kSdTs ? "384k" : "192k", "-f", "mpegts", "-streamid", "0:0x810",
           "-streamid", "1:0x814", path});
      break;
    case TestStream::kDvdMp2:
    case TestStream::kMpeg1PsMp2:
      path = dir->file(which == TestStream::kDvdMp2 ? "mp2.vob" : "mp2.mpg");
      add(sd);
      add({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1"});
      add(interlaced);
      add({"-c:a", "mp2", "-ac", which == TestStream::kDvdMp2 ? "2" : "1", "-b:a", "192k", "-f",
           which == TestStream::kDvdMp2 ? "vob" : "mpeg", path});
      break;
    case TestStream::kProgressive:
      path = dir->file("progressive.m2v");
      add(sd);
      add({"-frames:v", "12", "-c:v", "mpeg2video", "-g", "6", "-bf", "0", "-b:v", "4M", "-f",
           "mpeg2video", path});
      break;
  }
  if (!runFfmpeg(args)) path.clear();
  if (!path.empty()) padFileToBlocks(path);
  made[which] = path;
  return path;
}

}  // namespace kelvo::test
