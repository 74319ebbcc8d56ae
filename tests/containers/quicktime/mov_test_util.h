// Helpers of the movie writer's tests: DV frames made by the ffmpeg CLI, sound of known
// samples, ffprobe's view of one stream, and a walk over the atoms of a written file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/fourcc.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {

// The DV kinds the tests write.
enum class DvKind { kDv25Ntsc, kDv25Pal, kDv50Ntsc, kDvHd1080 };

struct DvKindInfo {
  FourCC codec;     // the engine's codec type
  const char* tag;  // the codec type the movie stores
  int width;        // the stored raster
  int height;
  size_t frameBytes;
  const char* pixelFormat;  // what ffmpeg's DV encoder takes for it
  const char* source;       // the ffmpeg test pattern
};

// clang-format off
inline DvKindInfo dvKindInfo(DvKind kind) {
  switch (kind) {
    case DvKind::kDv25Pal:
      return {FourCC("dvcp"), "dvcp", 720, 576, 144000, "yuv420p", "testsrc=size=720x576:rate=25"};
    case DvKind::kDv50Ntsc:
      return {FourCC("dv50"), "dv5n", 720, 480, 240000, "yuv422p",
              "testsrc=size=720x480:rate=30000/1001"};
    case DvKind::kDvHd1080:  // DVCPRO HD 1080i at its stored raster
      return {FourCC("AVd1"), "AVd1", 1280, 1080, 480000, "yuv422p",
              "testsrc=size=1280x1080:rate=30000/1001"};
    default:
      return {FourCC("dvc "), "dvc ", 720, 480, 120000, "yuv411p",
              "testsrc=size=720x480:rate=30000/1001"};
  }
}
// clang-format on

// count DV frames of a test pattern, split from an ffmpeg '-f dv' stream. Empty when ffmpeg
// cannot make them.
inline std::vector<std::string> makeDvFrames(const TempDir& dir, DvKind kind, int count) {
  const DvKindInfo info = dvKindInfo(kind);
  const std::string path = dir.file("frames.dv");
  auto r = runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", info.source, "-frames:v",
                       std::to_string(count), "-pix_fmt", info.pixelFormat, "-c:v", "dvvideo", "-f",
                       "dv", path});
  if (!r || r->exitCode != 0) return {};
  const std::string all = readFile(path);
  if (all.size() != info.frameBytes * static_cast<size_t>(count)) return {};
  std::vector<std::string> frames;
  for (int k = 0; k < count; ++k)
    frames.push_back(all.substr(k * info.frameBytes, info.frameBytes));
  return frames;
}

// frames stereo 16-bit sample frames whose values follow from their position, in the byte
// order of the sample format (little-endian unless bigEndian).
inline std::string makeSound(uint32_t first, uint32_t frames, bool bigEndian) {
  std::string out(frames * 4, '\0');
  for (uint32_t k = 0; k < frames * 2; ++k) {
    const uint16_t v = static_cast<uint16_t>((first * 2 + k) * 37u + 11u);
    auto* p = reinterpret_cast<uint8_t*>(&out[k * 2]);
    if (bigEndian)
      writeBE16(p, v);
    else
      writeLE16(p, v);
  }
  return out;
}

// ffprobe's key=value lines for one stream ("v:0", "a:0", ...), frames counted.
inline std::map<std::string, std::string> probeStream(const std::string& path,
                                                      const std::string& stream) {
  std::map<std::string, std::string> values;
  auto r = runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream,
                       "-show_entries",
                       "stream=codec_name,codec_tag_string,time_base,r_frame_rate,avg_frame_rate,"
                       "nb_read_frames,sample_rate,channels,duration_ts,field_order,width,height:"
                       "stream_tags=timecode",
                       "-of", "default=noprint_wrappers=1", path});
  if (!r || r->exitCode != 0) return values;
  std::istringstream lines(r->output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// The stream's packets copied out by ffmpeg in the given raw format ("rawvideo", "s16le").
inline std::string copiedStream(const std::string& path, const std::string& stream,
                                const std::string& format) {
  auto r = runProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:" + stream, "-c", "copy",
                       "-f", format, "-"});
  return r && r->exitCode == 0 ? r->output : "ffmpeg failed";
}

// One atom of a file: where its payload starts and how long it is.
struct AtomSpan {
  uint64_t payload = 0;
  uint64_t size = 0;
};

// The atoms of a file found by a path of types ("moov/trak/mdia/mdhd"), in file order. Inside
// 'stsd' the walk starts after the entry count, and inside an entry after the 78 bytes of a
// video description, where its extension atoms are.
inline std::vector<AtomSpan> findAtoms(const std::string& file, const std::string& path) {
  std::vector<AtomSpan> found;
  std::vector<std::string> parts;
  std::istringstream in(path);
  for (std::string p; std::getline(in, p, '/');) parts.push_back(p);
  struct Frame {
    uint64_t begin, end;
    size_t depth;
  };
  std::vector<Frame> stack = {{0, file.size(), 0}};
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    std::vector<Frame> children;
    for (uint64_t pos = f.begin; pos + 8 <= f.end;) {
      const auto* p = reinterpret_cast<const uint8_t*>(file.data() + pos);
      uint64_t size = readBE32(p);
      uint64_t header = 8;
      if (size == 1) {
        size = readBE64(p + 8);
        header = 16;
      }
      if (size < header || pos + size > f.end) break;
      if (file.compare(pos + 4, 4, parts[f.depth]) == 0) {
        if (f.depth + 1 == parts.size()) {
          found.push_back({pos + header, size - header});
        } else {
          uint64_t skip = 0;
          if (parts[f.depth] == "stsd") skip = 8;
          if (f.depth > 0 && parts[f.depth - 1] == "stsd") skip = 78;
          children.push_back({pos + header + skip, pos + size, f.depth + 1});
        }
      }
      pos += size;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return found;
}

inline uint32_t be32At(const std::string& file, uint64_t pos) {
  return readBE32(reinterpret_cast<const uint8_t*>(file.data() + pos));
}

}  // namespace kelvo::test
