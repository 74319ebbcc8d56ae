#include "tests/pulldown_quality/telecine_fixture.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/run_program.h"

namespace kelvo::pulldown {

std::string filmSourceGraph() {
  // scroll pans 3.6 pixels right and 1.9 down per film frame, the whole picture.
  return "testsrc2=size=720x480:rate=24000/1001,scroll=horizontal=0.005:vertical=0.004";
}

namespace {

// select's expression keeping the frames of the segments.
std::string selectExpression(const std::vector<Segment>& segments) {
  std::string e;
  for (const Segment& s : segments) {
    if (!e.empty()) e += "+";
    e += "between(n\\," + std::to_string(s.begin) + "\\," + std::to_string(s.end - 1) + ")";
  }
  return e;
}

}  // namespace

std::string clipExtension(const Telecine& telecine) {
  return telecine.topFieldFirst ? ".mov" : ".avi";
}

std::vector<std::string> clipArgs(const Telecine& telecine, const std::vector<Segment>& segments,
                                  const std::string& path) {
  // The trim ends the endless source after the last segment, without which ffmpeg would read it
  // for ever once select drops every frame.
  int frames = 0;
  for (const Segment& s : segments) frames += s.end - s.begin;
  const std::string order = telecine.topFieldFirst ? "top" : "bottom";
  const std::string video =
      filmSourceGraph() + ",telecine=first_field=" + order + ":pattern=" + telecine.pattern +
      ",trim=end_frame=" + std::to_string(segments.empty() ? 0 : segments.back().end) +
      ",select='" + selectExpression(segments) +
      "',setpts=N/FRAME_RATE/TB,setfield=" + (telecine.topFieldFirst ? "tff" : "bff") +
      ",setsar=8/9";
  // 48,000 x 1001 / 30,000 = 1601.6 sample frames per 60i frame.
  const std::string seconds = std::to_string(frames * 1001.0 / 30000.0);
  std::vector<std::string> args{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
                                "sine=frequency=1000:sample_rate=48000:duration=" + seconds};
  if (telecine.topFieldFirst) {
    args.insert(args.end(), {"-c:v", "rawvideo", "-pix_fmt", "uyvy422", "-tag:v", "2vuy", "-field_order", "tt",
                             "-f", "mov"});
  } else {
    args.insert(args.end(),
                {"-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-flags", "+ilme+ildct", "-top", "0", "-f", "avi"});
  }
  args.insert(args.end(), {"-c:a", "pcm_s16le", "-ac", "2", path});
  return args;
}

namespace {

bool runFfmpeg(std::vector<std::string> args, const std::string& path) {
  args.insert(args.begin(), "ffmpeg");
  const auto r = test::runProgram(args);
  return r && r->exitCode == 0 && std::filesystem::exists(path);
}

}  // namespace

bool makeTelecinedClip(const Telecine& telecine, int skip, int frames, const std::string& path) {
  return runFfmpeg(clipArgs(telecine, {{skip, skip + frames}}, path), path);
}

bool makeEditedClip(const Telecine& telecine, const std::vector<Segment>& segments,
                    const std::string& path) {
  return runFfmpeg(clipArgs(telecine, segments, path), path);
}

std::string mpeg2Extension(Mpeg2Form form) {
  switch (form) {
    case Mpeg2Form::kTransport:
      return ".m2t";
    case Mpeg2Form::kProgram:
      return ".vob";
    case Mpeg2Form::kElementary:
      break;
  }
  return ".m2v";
}

bool makeTelecinedMpeg2(const Telecine& telecine, Mpeg2Form form, int frames,
                        const std::string& path) {
  // The DV clip's inputs and filters, then MPEG-2 coding in place of DV's.
  std::vector<std::string> args = clipArgs(telecine, {{0, frames}}, path);
  const auto codec = std::find(args.begin(), args.end(), "-c:v");
  args.erase(codec, args.end());
  args.insert(args.end(), {"-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top",
                           telecine.topFieldFirst ? "1" : "0", "-b:v", "8M", "-maxrate", "9M",
                           "-bufsize", "1835k"});
  switch (form) {
    case Mpeg2Form::kTransport:
      args.insert(args.end(), {"-c:a", "mp2", "-ac", "2", "-b:a", "384k", "-f", "mpegts",
                               "-streamid", "0:0x810", "-streamid", "1:0x814"});
      break;
    case Mpeg2Form::kProgram:
      args.insert(args.end(), {"-c:a", "ac3", "-ac", "2", "-b:a", "192k", "-f", "dvd"});
      break;
    case Mpeg2Form::kElementary:
      args.insert(args.end(), {"-an", "-f", "mpeg2video"});
      break;
  }
  args.push_back(path);
  return runFfmpeg(args, path);
}

}  // namespace kelvo::pulldown
