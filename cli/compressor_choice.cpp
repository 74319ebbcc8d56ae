#include "cli/compressor_choice.h"

#include <cstdlib>
#include <vector>

#include "platform/movie/image_codec.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo::cli {
namespace {

// A QuickTime codec type the command line names.
struct MovieCodecName {
  const char* name;  // as typed (a type ending in a space is typed without it)
  FourCC type;
  const char* label;
  int width, height;  // a frame size the codec takes, to ask whether this build encodes it
};

constexpr MovieCodecName kMovieCodecs[] = {
    {"dvc", FourCC("dvc "), "DV NTSC (720x480)", 720, 480},
    {"dvcp", FourCC("dvcp"), "DV PAL (720x576)", 720, 576},
    {"dv50", FourCC("dv50"), "DVCPRO50 (720x480 or 720x576)", 720, 480},
    {"apco", FourCC("apco"), "ProRes 422 Proxy", 720, 480},
    {"apcs", FourCC("apcs"), "ProRes 422 LT", 720, 480},
    {"apcn", FourCC("apcn"), "ProRes 422", 720, 480},
    {"apch", FourCC("apch"), "ProRes 422 HQ", 720, 480},
    {"ap4h", FourCC("ap4h"), "ProRes 4444", 720, 480},
    {"avc1", FourCC("avc1"), "H.264", 720, 480},
    {"mjpa", FourCC("mjpa"), "Motion JPEG A", 720, 480},
    {"raw", FourCC("raw "), "uncompressed RGB", 720, 480},
};

bool movieCodecAvailable(const MovieCodecName& c) {
  size_t bytes = 0;
  return GetMaxCompressionSize(c.type, c.width, c.height, kCodecNormalQuality, bytes) == 0;
}

const MovieCodecName* findMovieCodec(const std::string& name) {
  for (const MovieCodecName& c : kMovieCodecs) {
    if (name == c.name || name == c.type.str()) return &c;
  }
  return nullptr;
}

bool lowerEquals(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return i == a.size() && !b[i];
}

// The AVI handler a name gives; false when it names none.
bool aviHandlerOf(const std::string& name, FourCC& handler) {
  if (lowerEquals(name, "full")) {
    handler = FourCC();
    return true;
  }
  if (name.size() != 4) return false;
  for (const char* known : {"dvsd", "ffv1", "hfyu", "mjpg"}) {
    if (lowerEquals(name, known)) {
      handler = FourCC(name[0], name[1], name[2], name[3]);
      return true;
    }
  }
  return false;
}

std::string namesText() {
  std::string text = "AVI: dvsd, FFV1, HFYU, MJPG, full; QuickTime:";
  for (const MovieCodecName& c : kMovieCodecs) text += std::string(" ") + c.name + ",";
  text.pop_back();
  return text;
}

}  // namespace

bool parseCompressor(const std::string& text, CompressorChoice& out, std::string& error) {
  out = CompressorChoice{};
  const size_t colon = text.find(':');
  const std::string name = text.substr(0, colon);
  if (const MovieCodecName* c = findMovieCodec(name)) {
    if (!movieCodecAvailable(*c)) {
      error = "--compressor " + name + ": this build has no " + c->label + " encoder";
      return false;
    }
    out.forAvi = false;
    out.code = c->type;
    out.quality = kCodecNormalQuality;
  } else if (FourCC handler; aviHandlerOf(name, handler)) {
    if (!handler.isZero() && findAviEncoder(handler) == nullptr) {
      error = "--compressor " + name + ": this build has no such AVI encoder";
      return false;
    }
    out.forAvi = true;
    out.code = handler.isZero() ? FourCC() : findAviEncoder(handler)->handler;
  } else {
    error = "--compressor \"" + name + "\" names no compressor (" + namesText() + ")";
    return false;
  }
  if (colon == std::string::npos) return true;
  const std::string q = text.substr(colon + 1);
  char* end = nullptr;
  const long v = q.empty() ? -1 : std::strtol(q.c_str(), &end, 10);
  const long most = out.forAvi ? 10000 : 1023;
  if (q.empty() || *end != '\0' || v < 0 || v > most) {
    error = "--compressor " + text + ": the quality is a whole number from 0 to " +
            std::to_string(most);
    return false;
  }
  out.haveQuality = true;
  out.quality = static_cast<int>(v);
  return true;
}

bool applyCompressor(const CompressorChoice& choice, ProcessingOptions& options,
                     UserCompressor& aviCompressor, StandardCompressionSettings& movieSettings,
                     bool& movieSettingsNamed, std::string& error) {
  const bool movieOutput = options.alwaysMakeQuickTime != 0;
  if (choice.forAvi && movieOutput) {
    error =
        "--compressor names an AVI compressor, but alwaysMakeQuickTime=1 makes QuickTime "
        "movies (which take: dvc, dvcp, dv50, apco, apcs, apcn, apch, ap4h, avc1, mjpa, raw)";
    return false;
  }
  if (!choice.forAvi && !movieOutput) {
    error =
        "--compressor names a QuickTime codec, but the output is an AVI file (add --set "
        "alwaysMakeQuickTime=1, or name dvsd, FFV1, HFYU, MJPG or full)";
    return false;
  }
  options.userSelectsCompression = 1;
  if (choice.forAvi) {
    aviCompressor.handler = choice.code;
    aviCompressor.quality = choice.quality;
  } else {
    movieSettings = StandardCompressionSettings{};
    movieSettings.codecType = choice.code;
    movieSettings.quality = choice.quality;
    movieSettingsNamed = true;
  }
  return true;
}

std::string compressorListText() {
  std::string text = "AVI output (--compressor HANDLER[:QUALITY 0-10000]):\n";
  for (const VfwEncoderInfo& e : listAviEncoders()) {
    text +=
        "  " + (e.handler.isZero() ? std::string("full") : e.handler.str()) + "  " + e.name + "\n";
  }
  text +=
      "QuickTime output, with --set alwaysMakeQuickTime=1 (--compressor TYPE[:QUALITY 0-1023]):\n";
  for (const MovieCodecName& c : kMovieCodecs) {
    if (!movieCodecAvailable(c)) continue;
    std::string name = c.name;
    name.resize(6, ' ');
    text += "  " + name + c.label + "\n";
  }
  return text;
}

}  // namespace kelvo::cli
