#include "platform/movie/compression_choices.h"

#include "platform/movie/image_codec.h"

namespace kelvo {
namespace {

struct Candidate {
  FourCC type;
  const char* name;
  int width, height;  // a size the codec takes, for asking whether it has an encoder
};

constexpr Candidate kCandidates[] = {
    {kCodecDvNtsc, "DV - NTSC", 720, 480},
    {kCodecDvPal, "DV - PAL", 720, 576},
    {kCodecDv50, "DVCPRO50", 720, 480},
    {FourCC("apco"), "Apple ProRes 422 Proxy", 720, 480},
    {FourCC("apcs"), "Apple ProRes 422 LT", 720, 480},
    {FourCC("apcn"), "Apple ProRes 422", 720, 480},
    {FourCC("apch"), "Apple ProRes 422 HQ", 720, 480},
    {FourCC("ap4h"), "Apple ProRes 4444", 720, 480},
    {FourCC("jpeg"), "Photo - JPEG", 720, 480},
    {FourCC("mjpa"), "Motion JPEG A", 720, 480},
    {FourCC("raw "), "None", 720, 480},
};

}  // namespace

std::vector<CompressionChoice> listCompressionChoices() {
  std::vector<CompressionChoice> out;
  for (const Candidate& c : kCandidates) {
    size_t size = 0;
    if (GetMaxCompressionSize(c.type, c.width, c.height, kCodecNormalQuality, size) == 0)
      out.push_back({c.type, c.name});
  }
  return out;
}

}  // namespace kelvo
