#include "containers/quicktime/mov_sample_descriptions.h"

#include <cstring>
#include <string>

namespace kelvo {

namespace {

bool is625(const MovVideoFormat& f) { return f.height > 500 && f.height <= 576; }

// What the compressor name field says when the caller names no compressor.
std::string defaultCompressorName(const MovVideoFormat& f) {
  const FourCC c = f.codec;
  if (c == FourCC("dvc ")) return "DV - NTSC";
  if (c == FourCC("dvcp")) return "DV - PAL";
  if (c == FourCC("dv50")) return is625(f) ? "DVCPRO50 - PAL" : "DVCPRO50 - NTSC";
  if (c == FourCC("AVd1")) return "Avid DV";
  if (c == FourCC("dvhp") || c == FourCC("dvh5") || c == FourCC("dvh6")) return "DVCPRO HD";
  return {};
}

}  // namespace

FourCC storedVideoCodec(const MovVideoFormat& format) {
  if (format.codec == FourCC("dv50")) return is625(format) ? FourCC("dv5p") : FourCC("dv5n");
  return format.codec;
}

void setDvPictureGeometry(MovVideoFormat& format, bool wide) {
  const bool pal = is625(format);
  // Rec. 601 sampling: the 704-pixel active line spans the 4:3 or 16:9 picture.
  if (pal) {
    format.pixelAspectH = wide ? 118 : 59;
    format.pixelAspectV = wide ? 81 : 54;
  } else {
    format.pixelAspectH = wide ? 40 : 10;
    format.pixelAspectV = wide ? 33 : 11;
  }
  format.cleanAperture = {704, static_cast<uint32_t>(format.height), 0, 0};
}

void writeVideoDescription(MovAtomBuffer& out, const MovVideoFormat& format) {
  const size_t m = out.begin(storedVideoCodec(format));
  out.zeros(6);
  out.u16(1);  // data reference 1: this file
  out.u16(0);  // version
  out.u16(0);  // revision
  out.fourcc(FourCC("appl"));
  out.u32(0);      // temporal quality
  out.u32(0x3FF);  // spatial quality: the quality the frames were encoded at
  out.u16(static_cast<uint16_t>(format.width));
  out.u16(static_cast<uint16_t>(format.height));
  out.fixed32(72);  // resolution, dots per inch
  out.fixed32(72);
  out.u32(0);  // data size
  out.u16(1);  // frames per sample
  out.pascalString(
      format.compressorName.empty() ? defaultCompressorName(format) : format.compressorName, 31,
      32);
  out.u16(24);      // depth
  out.u16(0xFFFF);  // no colour table

  if (format.fieldOrder != MovFieldOrder::kUnknown) {
    const size_t f = out.begin(FourCC("fiel"));
    switch (format.fieldOrder) {
      case MovFieldOrder::kProgressive:
        out.u8(1);
        out.u8(0);
        break;
      case MovFieldOrder::kUpperFirst:  // interleaved, the first line's field early
        out.u8(2);
        out.u8(9);
        break;
      default:  // interleaved, the first line's field late
        out.u8(2);
        out.u8(14);
        break;
    }
    out.end(f);
  }
  if (format.pixelAspectH != 0 && format.pixelAspectV != 0) {
    const size_t p = out.begin(FourCC("pasp"));
    out.u32(format.pixelAspectH);
    out.u32(format.pixelAspectV);
    out.end(p);
  }
  const MovCleanAperture& a = format.cleanAperture;
  if (a.width != 0 && a.height != 0) {
    const size_t c = out.begin(FourCC("clap"));
    out.u32(a.width);
    out.u32(1);
    out.u32(a.height);
    out.u32(1);
    out.u32(static_cast<uint32_t>(a.horizontalOffset));
    out.u32(1);
    out.u32(static_cast<uint32_t>(a.verticalOffset));
    out.u32(1);
    out.end(c);
  }
  out.end(m);
}

void writeSoundDescription(MovAtomBuffer& out, const MovSoundFormat& format) {
  const size_t m = out.begin(format.format);
  out.zeros(6);
  out.u16(1);  // data reference 1
  if (format.format == FourCC("lpcm")) {
    // Version 2: the layout is stated in full, the rate as a 64-bit float.
    out.u16(2);
    out.u16(0);       // revision
    out.u32(0);       // vendor
    out.u16(3);       // always 3
    out.u16(16);      // always 16
    out.u16(0xFFFE);  // always -2
    out.u16(0);       // always 0
    out.u32(0x10000); // always 65536
    out.u32(72);      // size of the version 2 structure
    double rate = format.sampleRate;
    uint64_t bits = 0;
    std::memcpy(&bits, &rate, sizeof bits);
    out.u64(bits);
    out.u32(static_cast<uint32_t>(format.channels));
    out.u32(0x7F000000);
    out.u32(static_cast<uint32_t>(format.bitsPerSample));
    out.u32(format.lpcmFlags);
    out.u32(static_cast<uint32_t>(format.channels * format.bitsPerSample / 8));  // bytes per packet
    out.u32(1);  // sample frames per packet
    out.end(m);
    return;
  }
  out.u16(0);  // version 0: uncompressed samples, sizes from the fields below
  out.u16(0);  // revision
  out.u32(0);  // vendor
  out.u16(static_cast<uint16_t>(format.channels));
  out.u16(static_cast<uint16_t>(format.bitsPerSample));
  out.u16(0);  // compression id
  out.u16(0);  // packet size
  out.u32(format.sampleRate << 16);
  out.end(m);
}

void writeTimecodeDescription(MovAtomBuffer& out, const MovTrack& track) {
  const size_t m = out.begin(FourCC("tmcd"));
  out.zeros(6);
  out.u16(1);  // data reference 1
  out.u32(0);  // reserved
  out.u32(track.tcFlags);
  out.u32(static_cast<uint32_t>(track.tcTimeScale));
  out.u32(static_cast<uint32_t>(track.tcFrameDuration));
  out.u8(static_cast<uint8_t>(track.tcFramesPerSecond));
  out.u8(0);
  // The source reference: a user-data item 'name' holding an empty name.
  const size_t n = out.begin(FourCC("name"));
  out.u16(0);  // text length
  out.u16(0);  // language
  out.end(n);
  out.end(m);
}

}  // namespace kelvo
