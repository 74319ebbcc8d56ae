#include "app/process_movie_mxf.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/messages.h"
#include "modes/mxf_sound.h"

namespace kelvo {
namespace {

bool isSeparator(char c) { return c == '/'; }

// The path with its extension (from the last "." of the file name) replaced by ending.
std::string withEnding(const std::string& path, const char* ending) {
  size_t nameStart = 0;
  for (size_t i = path.size(); i > 0; --i)
    if (isSeparator(path[i - 1])) {
      nameStart = i;
      break;
    }
  const size_t dot = path.rfind('.');
  const size_t cut = dot != std::string::npos && dot >= nameStart ? dot : path.size();
  return path.substr(0, cut) + ending;
}

// The path with the five characters after its second-to-last separator (the clip's "VIDEO"
// folder) replaced by "AUDIO"; empty when the path has no such folder.
std::string inAudioFolder(const std::string& path) {
  int seen = 0;
  for (size_t i = path.size(); i > 0; --i) {
    if (!isSeparator(path[i - 1])) continue;
    if (++seen < 2) continue;
    const size_t at = i;  // just after the second-to-last separator
    if (path.size() < at + 5) return {};
    std::string out = path;
    out.replace(at, 5, "AUDIO");
    return out;
  }
  return {};
}

// A printf-style text with one %s filled with path.
std::string withPath(const char* format, const std::string& path) {
  const int n = std::snprintf(nullptr, 0, format, path.c_str());
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::snprintf(text.data(), text.size() + 1, format, path.c_str());
  return text;
}

void closeAudioFiles(MxfSource& src) {
  while (src.audioFileCount > 0) closeMxfAudio(src);
}

// Opens base's "00.MXF" and "01.MXF" as the two audio files; true when both are audio files.
bool openPair(MxfSource& src, const std::string& base) {
  closeAudioFiles(src);
  MxfOpenInfo info;
  for (const char* ending : {"00.MXF", "01.MXF"}) {
    if (openMxf(src, withEnding(base, ending), info, MxfOpenPurpose::kAudio) != kMxfAudioFile) {
      closeAudioFiles(src);
      return false;
    }
  }
  return true;
}

bool convertsTo24p(const ProcessingOptions& o) {
  return o.convert60iTo24p || o.remove2332 || o.remove32;
}

FourCC codecTypeOf(int formatCode) {
  switch (formatCode) {
    case kMxfFormatDvPal:
      return FourCC("dvcp");
    case kMxfFormatDvNtsc:
      return FourCC("dvc ");
    case kMxfFormatDv50Pal:
    case kMxfFormatDv50Ntsc:
      return FourCC("dv50");
    default:
      return FourCC("AVd1");
  }
}

}  // namespace

bool findMxfAudioFiles(MxfSource& src, const std::string& videoPath, std::string& besidePath) {
  besidePath = withEnding(videoPath, "00.MXF");
  const std::string audioFolder = inAudioFolder(videoPath);
  if (!audioFolder.empty() && openPair(src, audioFolder)) return true;
  if (openPair(src, videoPath)) return true;
  return false;
}

int prepareMxfSource(MxfMovieReader& reader, const std::string& moviePath,
                     const ProcessingOptions& options, JobState& job,
                     StandardCompressionSettings& movieCompression, const MxfDriverHooks& hooks,
                     MxfEntryPlan& plan) {
  plan = MxfEntryPlan{};
  // 1. No MPEG-2 decoding may run while the clip is read.
  if (hooks.mpeg2ThreadRunning)
    while (hooks.mpeg2ThreadRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // 2. The reader and the decoder of the clip's kind (their messages are shown).
  if (!reader.open(moviePath).empty()) return 0;
  plan.formatCode = reader.formatCode();

  // 3. and 4. The sound is 2-channel 48 kHz 16-bit; the timing comes from the edit rate.
  const MovieFormat& format = reader.format();
  plan.rate = format.rate;
  plan.scale = format.scale;
  if (plan.rate == 0 || plan.scale == 0) {
    errorBox("MXF clip states no usable edit rate: " + moviePath);
    reader.close();
    return 0;
  }
  job.outputTimeScale = static_cast<int>(plan.rate);
  job.outputFrameDuration = static_cast<int>(plan.scale);

  // 5. A 24P conversion of a clip that is not 60i is allowed, with a warning.
  if (convertsTo24p(options) && job.outputTimeScale != 30000) noticeBox(kTextMxfNon60i);

  // 6. The output codec follows the clip's kind; a DV resize target overrides it.
  job.outputCodecType = codecTypeOf(plan.formatCode);
  if (options.resizeEnabled && !options.userSelectsCompression) {
    if (options.resizeWidth == 720 && options.resizeHeight == 576)
      job.outputCodecType = FourCC("dvcp");
    else if (options.resizeWidth == 720 && options.resizeHeight == 480)
      job.outputCodecType = FourCC("dvc ");
  }

  // 7. The first entry of a movie output with user compression takes its settings.
  if (job.batchIndex < 2 && !job.outputIsAvi && options.userSelectsCompression &&
      hooks.chooseCompression && !hooks.chooseCompression(movieCompression)) {
    job.stopRequest = 1;
    reader.close();
    return 0;
  }

  // 8. The audio files of the kinds that keep their sound there.
  plan.soundFromAudioFiles = mxfSoundFromAudioFiles(plan.formatCode, job.outputTimeScale);
  if (plan.soundFromAudioFiles) {
    std::string beside;
    plan.audioFilesFound = findMxfAudioFiles(reader.source(), moviePath, beside);
    if (!plan.audioFilesFound) noticeBox(withPath(kTextMxfAudioMissingFormat, beside));
  }
  reader.setSoundFromAudioFiles(plan.soundFromAudioFiles);

  // 9. A clip whose files are cut short is refused, or with salvage kept to its whole frames.
  const std::string refusal = reader.check(job.salvageDamaged != 0);
  if (!refusal.empty()) {
    errorBox(refusal);
    reader.close();
    return 0;
  }
  plan.hasSound = reader.format().sound.channels > 0;
  // The other kinds keep their sound in the frames' audio blocks; a clip recorded without sound
  // has none there, and its output is as silent as one whose audio files are missing.
  if (!plan.soundFromAudioFiles && !plan.hasSound)
    noticeBox(withPath(kTextMxfFramesSilentFormat, moviePath));
  plan.startTimecode = reader.startTimecode(options);
  return 1;
}

bool mxfDvcpro50AviOutput(const MxfEntryPlan& plan, const ProcessingOptions& options,
                          JobState& job, MovieOutputSpec& spec, AviOutputSetup& output) {
  if (!job.outputIsAvi || options.userSelectsCompression) return false;
  if (plan.formatCode != kMxfFormatDv50Pal && plan.formatCode != kMxfFormatDv50Ntsc) return false;
  const bool pal = plan.formatCode == kMxfFormatDv50Pal;
  spec.form = MovieOutputForm::Compressed;
  spec.width = 720;
  spec.height = pal ? 576 : 480;
  spec.compression = FourCC("dv50");
  spec.planes = 1;
  spec.bitCount = 24;
  spec.imageSize = pal ? 288000 : 240000;
  spec.extraData.clear();
  spec.codecType = FourCC("dv50");
  output.form = AviOutputForm::DvAvi;
  output.codecType = FourCC("dv50");
  output.width = spec.width;
  output.height = spec.height;
  job.defaultDvAvi = 0;
  job.uncompressedAviOutput = 0;
  return true;
}

void finishMxfSource(MxfMovieReader& reader) { reader.close(); }

}  // namespace kelvo
