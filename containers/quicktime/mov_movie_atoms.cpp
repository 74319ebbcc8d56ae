#include "containers/quicktime/mov_movie_atoms.h"

#include <algorithm>
#include <string>

#include "containers/quicktime/mov_sample_descriptions.h"

namespace kelvo {

namespace {

// Track header flags.
constexpr uint32_t kTrackEnabled = 1, kTrackInMovie = 2, kTrackInPreview = 4;

bool fits32(uint64_t v) { return v <= UINT32_MAX; }

// Version 1 headers carry 64-bit times and durations; version 0 is used when they fit.
void timesAndDuration(MovAtomBuffer& out, bool wide, uint64_t duration, int32_t timeScale,
                      bool scaleBeforeDuration) {
  if (wide) {
    out.u64(0);  // creation and modification times: left 0, so that one job gives one file
    out.u64(0);
  } else {
    out.u32(0);
    out.u32(0);
  }
  if (scaleBeforeDuration) out.u32(static_cast<uint32_t>(timeScale));
  if (wide)
    out.u64(duration);
  else
    out.u32(static_cast<uint32_t>(duration));
}

uint64_t trackDuration(const MovTrack& t, int32_t movieTimeScale) {
  return rescaleDuration(t.samples.duration(), t.timeScale, movieTimeScale);
}

void writeMovieHeader(MovAtomBuffer& out, int32_t timeScale, uint64_t duration,
                      uint32_t nextTrackId) {
  const bool wide = !fits32(duration);
  const size_t m = out.beginFull(FourCC("mvhd"), wide ? 1 : 0, 0);
  timesAndDuration(out, wide, duration, timeScale, true);
  out.fixed32(1);  // preferred rate
  out.fixed16(1);  // preferred volume
  out.zeros(10);
  out.unityMatrix();
  out.zeros(24);  // preview, poster, selection and current times
  out.u32(nextTrackId);
  out.end(m);
}

void writeTrackHeader(MovAtomBuffer& out, const MovTrack& t, uint64_t duration) {
  const bool wide = !fits32(duration);
  uint32_t flags = kTrackInMovie | kTrackInPreview;
  if (t.mediaType != FourCC("tmcd")) flags |= kTrackEnabled;  // the timecode track stays off
  const size_t m = out.beginFull(FourCC("tkhd"), wide ? 1 : 0, flags);
  if (wide) {
    out.u64(0);
    out.u64(0);
  } else {
    out.u32(0);
    out.u32(0);
  }
  out.u32(t.id);
  out.u32(0);
  if (wide)
    out.u64(duration);
  else
    out.u32(static_cast<uint32_t>(duration));
  out.zeros(8);
  out.u16(0);  // layer
  out.u16(0);  // alternate group
  out.fixed16(t.mediaType == FourCC("soun") ? 1 : 0);
  out.u16(0);
  out.unityMatrix();
  uint32_t width = 0, height = 0;
  if (t.mediaType == FourCC("vide")) {
    width = static_cast<uint32_t>(t.video.trackWidth > 0 ? t.video.trackWidth : t.video.width);
    height = static_cast<uint32_t>(t.video.trackHeight > 0 ? t.video.trackHeight : t.video.height);
  } else if (t.mediaType == FourCC("tmcd")) {
    width = t.tcWidth;
    height = 20;
  }
  out.u32(width << 16);
  out.u32(height << 16);
  out.end(m);
}

void writeEditList(MovAtomBuffer& out, uint64_t duration) {
  const size_t e = out.begin(FourCC("edts"));
  const bool wide = !fits32(duration);
  const size_t l = out.beginFull(FourCC("elst"), wide ? 1 : 0, 0);
  out.u32(1);
  if (wide) {
    out.u64(duration);
    out.u64(0);
  } else {
    out.u32(static_cast<uint32_t>(duration));
    out.u32(0);  // media time 0
  }
  out.fixed32(1);  // rate 1.0
  out.end(l);
  out.end(e);
}

void writeHandler(MovAtomBuffer& out, FourCC componentType, FourCC subtype,
                  const std::string& name) {
  const size_t m = out.beginFull(FourCC("hdlr"), 0, 0);
  out.fourcc(componentType);
  out.fourcc(subtype);
  out.fourcc(FourCC("appl"));
  out.u32(0);  // flags
  out.u32(0);  // flags mask
  out.pascalString(name, 255);
  out.end(m);
}

void writeMediaHeader(MovAtomBuffer& out, const MovTrack& t) {
  const uint64_t duration = t.samples.duration();
  const bool wide = !fits32(duration);
  const size_t m = out.beginFull(FourCC("mdhd"), wide ? 1 : 0, 0);
  timesAndDuration(out, wide, duration, t.timeScale, true);
  out.u16(0);  // language
  out.u16(0);  // quality
  out.end(m);
}

void writeMediaInfoHeader(MovAtomBuffer& out, const MovTrack& t) {
  if (t.mediaType == FourCC("vide")) {
    const size_t m = out.beginFull(FourCC("vmhd"), 0, 1);
    out.u16(0x40);  // graphics mode: dither copy
    for (int i = 0; i < 3; ++i) out.u16(0x8000);
    out.end(m);
  } else if (t.mediaType == FourCC("soun")) {
    const size_t m = out.beginFull(FourCC("smhd"), 0, 0);
    out.u16(0);  // balance
    out.u16(0);
    out.end(m);
  } else {
    const size_t g = out.begin(FourCC("gmhd"));
    const size_t i = out.beginFull(FourCC("gmin"), 0, 0);
    out.u16(0x40);
    for (int k = 0; k < 3; ++k) out.u16(0x8000);
    out.u16(0);  // balance
    out.u16(0);
    out.end(i);
    const size_t tc = out.begin(FourCC("tmcd"));
    const size_t tcmi = out.beginFull(FourCC("tcmi"), 0, 0);
    out.u16(0);   // text font: the default
    out.u16(0);   // text face
    out.u16(12);  // text size
    out.u16(0);
    for (int k = 0; k < 3; ++k) out.u16(0xFFFF);  // text colour
    for (int k = 0; k < 3; ++k) out.u16(0);       // background colour
    out.pascalString("", 0);                      // font name
    out.end(tcmi);
    out.end(tc);
    out.end(g);
  }
}

void writeDataInformation(MovAtomBuffer& out) {
  const size_t d = out.begin(FourCC("dinf"));
  const size_t r = out.beginFull(FourCC("dref"), 0, 0);
  out.u32(1);
  const size_t a = out.beginFull(FourCC("alis"), 0, 1);  // flag 1: the data is in this file
  out.end(a);
  out.end(r);
  out.end(d);
}

void writeSampleTable(MovAtomBuffer& out, const MovTrack& t, bool largeOffsets) {
  const size_t s = out.begin(FourCC("stbl"));
  const size_t d = out.beginFull(FourCC("stsd"), 0, 0);
  out.u32(1);
  if (t.mediaType == FourCC("vide"))
    writeVideoDescription(out, t.video);
  else if (t.mediaType == FourCC("soun"))
    writeSoundDescription(out, t.sound);
  else
    writeTimecodeDescription(out, t);
  out.end(d);
  t.samples.write(out, largeOffsets);
  out.end(s);
}

const char* handlerName(FourCC mediaType) {
  if (mediaType == FourCC("vide")) return "Video Media Handler";
  if (mediaType == FourCC("soun")) return "Sound Media Handler";
  return "Time Code Media Handler";
}

void writeTrack(MovAtomBuffer& out, const MovTrack& t, int32_t movieTimeScale, bool largeOffsets) {
  const uint64_t duration = trackDuration(t, movieTimeScale);
  const size_t trak = out.begin(FourCC("trak"));
  writeTrackHeader(out, t, duration);
  if (t.timecodeTrackId != 0) {
    const size_t tref = out.begin(FourCC("tref"));
    const size_t tmcd = out.begin(FourCC("tmcd"));
    out.u32(t.timecodeTrackId);
    out.end(tmcd);
    out.end(tref);
  }
  writeEditList(out, duration);
  const size_t mdia = out.begin(FourCC("mdia"));
  writeMediaHeader(out, t);
  writeHandler(out, FourCC("mhlr"), t.mediaType, handlerName(t.mediaType));
  const size_t minf = out.begin(FourCC("minf"));
  writeMediaInfoHeader(out, t);
  writeHandler(out, FourCC("dhlr"), FourCC("alis"), "Alias Data Handler");
  writeDataInformation(out);
  writeSampleTable(out, t, largeOffsets);
  out.end(minf);
  out.end(mdia);
  out.end(trak);
}

}  // namespace

uint64_t rescaleDuration(uint64_t duration, int32_t from, int32_t to) {
  if (from <= 0 || to <= 0) return 0;
  const unsigned __int128 scaled =
      static_cast<unsigned __int128>(duration) * static_cast<uint32_t>(to) +
      static_cast<uint32_t>(from) / 2;
  return static_cast<uint64_t>(scaled / static_cast<uint32_t>(from));
}

void writeMovieAtom(MovAtomBuffer& out, int32_t movieTimeScale, const std::vector<MovTrack>& tracks,
                    bool largeOffsets) {
  uint64_t duration = 0;
  uint32_t lastId = 0;
  for (const MovTrack& t : tracks) {
    duration = std::max(duration, trackDuration(t, movieTimeScale));
    lastId = std::max(lastId, t.id);
  }
  const size_t moov = out.begin(FourCC("moov"));
  writeMovieHeader(out, movieTimeScale, duration, lastId + 1);
  for (const MovTrack& t : tracks) {
    // A sound track that never got a sample is left out: readers make up a length for it.
    if (t.mediaType == FourCC("soun") && t.samples.empty()) continue;
    writeTrack(out, t, movieTimeScale, largeOffsets);
  }
  out.end(moov);
}

}  // namespace kelvo
