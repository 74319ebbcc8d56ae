#include "tests/support/p2_clips.h"

#include <filesystem>

#include "tests/support/mxf_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

std::string rateText(uint32_t num, uint32_t den) {
  return std::to_string(num) + "/" + std::to_string(den);
}

// Samples of 48 kHz sound in frames frames of the clip.
int64_t soundSamples(const P2ClipSpec& s) {
  return static_cast<int64_t>(s.frames) * 48000 * s.rateDen / s.rateNum;
}

bool run(const std::vector<std::string>& args, std::string* output, std::string& why) {
  auto r = runProgram(args);
  if (!r || r->exitCode != 0) {
    why = "ffmpeg failed:";
    for (const auto& a : args) why += " " + a;
    return false;
  }
  if (output) *output = std::move(r->output);
  return true;
}

std::vector<std::string> ffmpeg() { return {"ffmpeg", "-nostdin", "-v", "error", "-y"}; }

// The encoder's input: the source scaled to the coded raster.
std::vector<std::string> encode(const P2ClipSpec& s) {
  auto a = ffmpeg();
  for (const char* arg : {"-f", "lavfi", "-i"}) a.push_back(arg);
  a.push_back(s.source);
  a.push_back("-frames:v");
  a.push_back(std::to_string(s.frames));
  a.push_back("-vf");
  a.push_back(std::string("scale=") + s.coded);
  for (const char* arg : {"-c:v", "dvvideo", "-pix_fmt"}) a.push_back(arg);
  a.push_back(s.pixelFormat);
  return a;
}

// The sound of a 525- or 625-line DV25 stream of the clip's frame count, lent to the clip's
// frames: its frames and its sound as ffmpeg decodes it.
bool lendingStream(const P2ClipSpec& s, const std::string& dir, std::string& frames,
                   std::string& sound, std::string& why) {
  const bool pal = s.rateNum == 25 * s.rateDen;
  const std::string path = dir + "/lend.dv";
  auto a = ffmpeg();
  // The muxer needs sound for every frame it writes: the stream runs longer than the clip and
  // is cut to the clip's frames afterwards.
  const double seconds = static_cast<double>(s.frames) * s.rateDen / s.rateNum + 0.5;
  const std::string picture = std::string("testsrc=size=") + (pal ? "720x576" : "720x480") +
                              ":rate=" + rateText(s.rateNum, s.rateDen) +
                              ":duration=" + std::to_string(seconds);
  for (const std::string& arg :
       {std::string("-f"), std::string("lavfi"), std::string("-i"), picture, std::string("-f"),
        std::string("lavfi"), std::string("-i"),
        std::string("aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=48000:d=") +
            std::to_string(seconds + 1),
        std::string("-c:v"), std::string("dvvideo"), std::string("-pix_fmt"),
        std::string(pal ? "yuv420p" : "yuv411p"), std::string("-ac"), std::string("2"),
        std::string("-ar"), std::string("48000"), std::string("-f"), std::string("dv"), path})
    a.push_back(arg);
  if (!run(a, nullptr, why)) return false;
  const size_t frameBytes = pal ? 144000 : 120000;
  frames = readFile(path).substr(0, frameBytes * static_cast<size_t>(s.frames));
  if (frames.size() != frameBytes * static_cast<size_t>(s.frames)) {
    why = "ffmpeg made too few DV frames";
    return false;
  }
  writeFile(path, frames);
  const bool ok = run({"ffmpeg", "-nostdin", "-v", "error", "-f", "dv", "-i", path, "-map",
                       "0:a:0", "-c:a", "pcm_s16le", "-f", "s16le", "-"},
                      &sound, why);
  std::filesystem::remove(path);
  return ok;
}

// A mono tone of the clip's length as an OP-Atom file with a camera's keys, and its samples.
bool audioFile(const P2ClipSpec& s, const char* tone, const std::string& path, std::string& pcm,
               std::string& why) {
  const std::string graph = std::string("aevalsrc=") + tone + ":s=48000,atrim=end_sample=" +
                            std::to_string(soundSamples(s));
  auto a = ffmpeg();
  for (const std::string& arg : {std::string("-f"), std::string("lavfi"), std::string("-i"), graph,
                                 std::string("-c:a"), std::string("pcm_s16le")})
    a.push_back(arg);
  auto raw = a;
  for (const char* arg : {"-f", "s16le", "-"}) raw.push_back(arg);
  if (!run(raw, &pcm, why)) return false;
  // The file's sound edit units are the clip's frames, so nothing pads its end.
  for (const std::string& arg : {std::string("-mxf_audio_edit_rate"), rateText(s.rateNum, s.rateDen),
                                 std::string("-f"), std::string("mxf_opatom"), path})
    a.push_back(arg);
  if (!run(a, nullptr, why)) return false;
  std::string bytes = readFile(path);
  if (!rewriteToCameraSoundKeys(bytes, s.rateNum, s.rateDen, s.frames)) {
    why = "no sound element in " + path;
    return false;
  }
  writeFile(path, bytes);
  return true;
}

}  // namespace

const std::vector<P2ClipSpec>& p2ClipKinds() {
  static const std::vector<P2ClipSpec> kinds = {
      {"DvNtsc60i", "testsrc2=size=720x480:rate=30000/1001", "720x480", "yuv411p", 720, 480,
       30000, 1001, 10, 120000, 5, P2Sound::InFrames},
      // 23.976 pictures spread over 60i with 2:3:3:2 pulldown, as a 24PN camera records them.
      {"DvNtsc24pn", "testsrc2=size=720x480:rate=24000/1001,telecine=pattern=2332", "720x480",
       "yuv411p", 720, 480, 30000, 1001, 10, 120000, 5, P2Sound::InFrames},
      {"DvPal", "testsrc2=size=720x576:rate=25", "720x576", "yuv420p", 720, 576, 25, 1, 10,
       144000, 6, P2Sound::InFrames},
      {"Dvcpro50Ntsc", "testsrc2=size=720x480:rate=30000/1001", "720x480", "yuv422p", 720, 480,
       30000, 1001, 10, 240000, 8, P2Sound::AudioFiles},
      {"DvcproHd720p50", "testsrc2=size=1280x720:rate=50", "960x720", "yuv422p", 1280, 720, 50, 1,
       10, 288000, 4, P2Sound::AudioFiles},
      {"DvcproHd1080i60", "testsrc2=size=1920x1080:rate=30000/1001", "1280x1080", "yuv422p", 1920,
       1080, 30000, 1001, 5, 480000, 1, P2Sound::InFrames},
      {"Dvcpro50Pal", "testsrc2=size=720x576:rate=25", "720x576", "yuv422p", 720, 576, 25, 1, 10,
       288000, 7, P2Sound::AudioFiles},
      {"DvcproHd1080i50", "testsrc2=size=1920x1080:rate=25", "1440x1080", "yuv422p", 1920, 1080,
       25, 1, 5, 576000, 3, P2Sound::InFrames},
  };
  return kinds;
}

bool makeP2Clip(const P2ClipSpec& s, const std::string& root, const std::string& clip,
                P2AudioPlace place, P2Clip& out, std::string& why) {
  out = P2Clip{};
  namespace fs = std::filesystem;
  const fs::path video = fs::path(root) / "CONTENTS" / "VIDEO";
  const fs::path audio = fs::path(root) / "CONTENTS" / "AUDIO";
  fs::create_directories(video);
  out.videoPath = (video / (clip + ".MXF")).string();

  // The pictures the clip is made from, as the reader hands them.
  auto pictures = ffmpeg();
  for (const char* arg : {"-f", "lavfi", "-i"}) pictures.push_back(arg);
  pictures.push_back(s.source);
  for (const std::string& arg : {std::string("-frames:v"), std::to_string(s.frames),
                                 std::string("-vf"), std::string("vflip"), std::string("-pix_fmt"),
                                 std::string("bgr24"), std::string("-f"), std::string("rawvideo"),
                                 std::string("-")})
    pictures.push_back(arg);
  if (!run(pictures, &out.pictures, why)) return false;

  auto mxf = encode(s);
  for (const std::string& arg : {std::string("-f"), std::string("mxf_opatom"), out.videoPath})
    mxf.push_back(arg);
  if (!run(mxf, nullptr, why)) return false;
  std::string bytes = readFile(out.videoPath);
  if (!rewriteToCameraDvKey(bytes)) {
    why = "no DV element in " + out.videoPath;
    return false;
  }
  const size_t essence = cameraDvEssenceOffset(bytes);
  const size_t essenceBytes = static_cast<size_t>(s.frameBytes) * s.frames;
  if (essence == std::string::npos || essence + essenceBytes > bytes.size()) {
    why = "essence of " + out.videoPath + " is not " + std::to_string(s.frames) + " frames";
    return false;
  }

  if (s.sound == P2Sound::InFrames) {
    // The audio blocks of a DV25 stream's frames go into each frame's first channel, as a
    // camera records them (the encoder leaves them empty).
    std::string lent;
    if (!lendingStream(s, root, lent, out.sound, why)) return false;
    const size_t lentBytes = lent.size() / static_cast<size_t>(s.frames);
    const int sequences = lentBytes == 144000 ? 12 : 10;
    for (int f = 0; f < s.frames; ++f)
      for (int seq = 0; seq < sequences; ++seq)
        for (int k = 0; k < 9; ++k) {
          const size_t within = static_cast<size_t>(seq) * 12000 + 480 + k * 1280;
          bytes.replace(essence + f * s.frameBytes + within, 80,
                        lent.substr(f * lentBytes + within, 80));
        }
  }
  writeFile(out.videoPath, bytes);
  out.storedFrames = bytes.substr(essence, essenceBytes);

  if (s.sound == P2Sound::AudioFiles && place != P2AudioPlace::Missing) {
    const fs::path folder = place == P2AudioPlace::AudioFolder ? audio : video;
    fs::create_directories(folder);
    std::string left, right;
    const std::string first = (folder / (clip + "00.MXF")).string();
    const std::string second = (folder / (clip + "01.MXF")).string();
    if (!audioFile(s, "0.5*sin(2*PI*440*t)", first, left, why) ||
        !audioFile(s, "0.3*sin(2*PI*660*t)", second, right, why))
      return false;
    out.audioPaths = {first, second};
    out.sound.resize(left.size() * 2);
    for (size_t i = 0; i + 1 < left.size(); i += 2) {
      out.sound[2 * i] = left[i];
      out.sound[2 * i + 1] = left[i + 1];
      out.sound[2 * i + 2] = right[i];
      out.sound[2 * i + 3] = right[i + 1];
    }
  }
  return true;
}

}  // namespace kelvo::test
