// Small movies for the per-file driver's tests, made by the ffmpeg command line, and ffprobe's
// view of what the driver wrote.
#pragma once

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace kelvo::test {

inline bool ffmpegMakes(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
  auto r = runProgram(args);
  return r && r->exitCode == 0;
}

// A raw DV stream of 720x480 29.97 (or 720x576 25) frames, 0.5 s, with a 48 kHz stereo tone
// when withSound, and the recording timecode tc in every frame's subcode ("01:02:03;29").
inline bool makeDvStream(const std::string& path, bool pal, bool withSound, const std::string& tc) {
  std::vector<std::string> args{
      "-f", "lavfi", "-i",
      pal ? "testsrc2=size=720x576:rate=25" : "testsrc2=size=720x480:rate=30000/1001"};
  if (withSound) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=r=48000:f=440", "-ac", "2"});
  args.insert(args.end(),
              {"-t", "0.5", "-c:v", "dvvideo", "-pix_fmt", pal ? "yuv420p" : "yuv411p"});
  if (!withSound) args.push_back("-an");
  if (!tc.empty()) args.insert(args.end(), {"-timecode", tc});
  args.insert(args.end(), {"-f", "dv", path});
  return ffmpegMakes(args);
}

// The same frames and sound in a QuickTime movie (the DV frames copied as they are).
inline bool makeDvMovie(const std::string& path, const std::string& scratchDv, bool pal,
                        bool withSound, const std::string& tc) {
  return makeDvStream(scratchDv, pal, withSound, tc) &&
         ffmpegMakes({"-i", scratchDv, "-c", "copy", path});
}

// ffprobe's fields of every stream, in stream order ("codec_type", "nb_frames", "tag:timecode",
// ...); empty when ffprobe could not read the file.
inline std::vector<std::map<std::string, std::string>> probeStreams(const std::string& path) {
  auto r = runProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                       "stream=codec_type,codec_name,codec_tag_string,profile,pix_fmt,r_frame_rate,"
                       "time_base,nb_read_frames,nb_frames,sample_rate,channels:"
                       "stream_tags=timecode",
                       "-of", "compact=p=0", path});
  std::vector<std::map<std::string, std::string>> streams;
  if (!r || r->exitCode != 0) return streams;
  std::istringstream lines(r->output);
  std::string line;
  while (std::getline(lines, line)) {
    std::map<std::string, std::string> fields;
    std::istringstream parts(line);
    std::string part;
    while (std::getline(parts, part, '|')) {
      const size_t eq = part.find('=');
      if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
    }
    if (!fields.empty()) streams.push_back(fields);
  }
  return streams;
}

// The first stream of a type ("video", "audio", "data"); empty when there is none.
inline std::map<std::string, std::string> streamOf(
    const std::vector<std::map<std::string, std::string>>& streams, const std::string& type) {
  for (const auto& s : streams) {
    auto it = s.find("codec_type");
    if (it != s.end() && it->second == type) return s;
  }
  return {};
}

}  // namespace kelvo::test
