// Fixture makers for the mode-loop tests: runs the ffmpeg tools without a shell and builds small
// AVI inputs with them.
#pragma once

#include <algorithm>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "containers/avi/avi_reader.h"
#include "containers/avi/avi_writer.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "filters/frame_store.h"
#include "modes/avi_movie_reader.h"
#include "modes/avi_movie_writer.h"
#include "modes/mode_context.h"
#include "options/processing_options.h"
#include "tests/support/run_program.h"

namespace kelvo::test {

// True when both ffmpeg and ffprobe can be run.
inline bool haveFfmpeg() { return programOnPath("ffmpeg") && programOnPath("ffprobe"); }

// Runs ffmpeg (quiet, overwriting) with args; true on success.
inline bool runFfmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = runProgram(argv);
  return r && r->exitCode == 0;
}

// Every video frame of path as ffmpeg decodes it: top-down B, G, R rows back to back (empty on
// failure). A picture in one known orientation, whatever way the file stores its rows.
// With a width and height, the pictures are scaled to that size first.
inline std::string ffmpegPictures(const std::string& path, int width = 0, int height = 0) {
  std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                "-i",     path,           "-map",      "0:v"};
  if (width > 0 && height > 0)
    argv.insert(argv.end(), {"-vf", "scale=" + std::to_string(width) + ":" + std::to_string(height)});
  argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
  const auto r = runProgram(argv);
  return r && r->exitCode == 0 ? r->output : std::string();
}

// Runs ffprobe with args and returns what it printed (empty on failure).
inline std::string runFfprobe(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ffprobe", "-v", "error"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = runProgram(argv);
  return r && r->exitCode == 0 ? r->output : std::string();
}

// An interlaced moving test pattern with a tone, as DV-AVI (NTSC 720x480 or PAL 720x576).
inline bool makeDvAvi(const std::string& path, double seconds, bool pal = false) {
  const std::string size = pal ? "720x576" : "720x480";
  const std::string fieldRate = pal ? "50" : "60000/1001";
  return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=" + fieldRate,
                    "-f", "lavfi", "-i", "sine=r=48000:f=440", "-t", std::to_string(seconds),
                    "-vf", "tinterlace=mode=interleave_top", "-c:v", "dvvideo", "-pix_fmt",
                    pal ? "yuv420p" : "yuv411p", "-c:a", "pcm_s16le", "-ac", "2", path});
}

// A short AVI with the given video codec (rawvideo bgr24, ffv1, mjpeg, ...) and a tone.
inline bool makeCodecAvi(const std::string& path, const std::string& codec, const std::string& size,
                         int frames, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=30000/1001",
                                "-f", "lavfi", "-i", "sine=r=48000:f=440", "-frames:v",
                                std::to_string(frames), "-shortest", "-c:v", codec};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"-c:a", "pcm_s16le", "-ac", "2", path});
  return runFfmpeg(args);
}

// The engine's records for one job, with a message sink that keeps every message.
struct ModeJob {
  ProcessingOptions options;
  JobState job;
  SourceKind source;
  FrameStore frames;
  AviSource avi;
  AviWriter writer;
  AviMovieReader reader{avi};
  AviMovieWriter movieWriter{writer};
  RecordingSink sink;
  ModeContext ctx{options, job, source, frames, reader, movieWriter, {}, {}, {}, {}, {}, {}, {}, {}, {}};

  ModeJob(const std::string& moviePath, const std::string& folder) {
    installMessageSink(&sink);
    bindMessageJobState(&job);
    ctx.moviePath = moviePath;
    ctx.sourceDirectory = folder + "/";
    // The job loop names the file; a single job's name beside the source unless a test says.
    ctx.outputPath = folder + "/newmovie.avi";
    ctx.tapeName = ctx.outputPath;
  }
  ~ModeJob() {
    installMessageSink(nullptr);
    bindMessageJobState(nullptr);
  }
  // Every message shown, errors and notices alike, one per line.
  std::string messages() const {
    std::string all;
    for (const auto& e : sink.entries) all += (e.isError ? "error: " : "notice: ") + e.text + "\n";
    return all;
  }
};

// What our own reader finds in an AVI file: its geometry, its frames and its audio bytes.
struct AviContents {
  int openResult = -1;
  uint32_t frameCount = 0, width = 0, height = 0;
  bool isDv = false, isUncompressed = false;
  FourCC compression;
  std::vector<std::vector<uint8_t>> frames;  // every frame payload, in order
  std::vector<uint8_t> audio;                // every audio chunk payload, in file order
};

// Reads every frame and every audio byte of path with the AVI reader.
inline AviContents readAviContents(const std::string& path) {
  struct Collect : AviAudioSink {
    std::vector<uint8_t>* out;
    bool audioChunk(FourCC, const uint8_t* data, size_t size) override {
      out->insert(out->end(), data, data + size);
      return true;
    }
  };
  AviContents c;
  AviSource src;
  uint32_t frames = 0;
  int cont = 0;
  c.openResult = src.openAviSource(path, frames, cont);
  if (c.openResult != 0) return c;
  c.frameCount = frames;
  c.width = src.width();
  c.height = src.height();
  c.isDv = src.isDv();
  c.isUncompressed = src.isUncompressed();
  c.compression = src.compression();
  Collect collect;
  collect.out = &c.audio;
  std::vector<uint8_t> buf(kFrameBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const int64_t n = src.readAviFrame(buf.data(), buf.size(), &collect);
    if (n <= 0) break;
    c.frames.emplace_back(buf.begin(), buf.begin() + n);
  }
  src.transferAviAudio(collect);
  return c;
}

// The sound of an output whose last group was completed from repeated frames: the source's own
// sound unchanged, then silence up to the end of pictures frames of frameDuration units of
// timeScale at soundRate (16-bit stereo); a source sound that reaches that far is left alone.
inline ::testing::AssertionResult isSoundThenSilence(const std::vector<uint8_t>& made,
                                                     const std::vector<uint8_t>& source,
                                                     int64_t pictures, int64_t timeScale,
                                                     int64_t frameDuration, int64_t soundRate) {
  const int64_t frames = (pictures * frameDuration * soundRate + timeScale / 2) / timeScale;
  const size_t expected = std::max(source.size(), static_cast<size_t>(frames) * 4);
  if (made.size() != expected)
    return ::testing::AssertionFailure()
           << made.size() << " sound bytes, expected " << expected << " (source " << source.size()
           << ")";
  if (!std::equal(source.begin(), source.end(), made.begin()))
    return ::testing::AssertionFailure() << "the source's sound is not the output's start";
  if (std::any_of(made.begin() + static_cast<std::ptrdiff_t>(source.size()), made.end(),
                  [](uint8_t b) { return b != 0; }))
    return ::testing::AssertionFailure() << "the sound behind the source's is not silence";
  return ::testing::AssertionSuccess();
}

}  // namespace kelvo::test
