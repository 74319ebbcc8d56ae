// Crafted transport streams: the video feed (PES headers taken out, damaged and foreign packets
// skipped) and the audio pre-processor (its work file, its delay and its lines).
#include <gtest/gtest.h>
#include <unistd.h>

#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/ts_audio_extract.h"
#include "containers/mpeg2/ts_packet.h"
#include "tests/containers/mpeg2/mpeg2_test_util.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

Bytes ramp(size_t n, int seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed);
  return b;
}

// A stream with video and audio PES packets on the camera PIDs, and the damaged and foreign
// packets a feed must pass over. esVideo and esAudio receive the elementary streams.
Bytes cameraStream(Bytes& esVideo, Bytes& esAudio, int64_t videoPts, int64_t audioPts) {
  Bytes s;
  int cv = 0, ca = 0, c0 = 0;
  append(s, tsPacket(0x0000, Bytes(184, 0x00), {false, true, 1, -1, 0, c0++}));  // a table
  // Audio before its first PES start is not taken.
  append(s, tsPacket(0x814, ramp(184, 99), {false, false, 1, -1, 0, ca++}));
  for (int k = 0; k < 3; ++k) {
    const Bytes v = ramp(300 + 100 * k, k);
    const Bytes a = ramp(200 + 10 * k, 50 + k);
    append(esVideo, v);
    append(esAudio, a);
    append(s,
           tsCarry(0x810, pesPacket(0xE0, v, k == 0 ? videoPts : videoPts + 3003 * k, true), cv));
    append(s, tsCarry(0x814, pesPacket(0xC0, a, k == 0 ? audioPts : audioPts + 2160 * k), ca));
    // Damaged packets on both PIDs contribute nothing.
    append(s, tsPacket(0x810, ramp(184, 7), {true, false, 1, -1, 0, cv}));
    append(s, tsPacket(0x814, ramp(184, 8), {true, true, 1, -1, 0, ca}));
    append(s, tsPacket(0x810, ramp(184, 9), {false, false, 3, 200, 0, cv}));  // oversize field
    append(s, tsPacket(0x814, ramp(184, 9), {false, false, 0, -1, 0, ca}));   // no payload
    append(s, tsPacket(0x810, {}, {false, false, 2, -1, 0x10, cv}));          // field only
    append(s, tsPacket(0x1FFF, Bytes(184, 0xFF)));                            // null packet
  }
  return s;
}

TEST(TransportStream, VideoFeedIsTheElementaryStream) {
  Bytes esVideo, esAudio;
  Bytes s = {0x00, 0x47};  // a stray byte and a false sync in front
  append(s, cameraStream(esVideo, esAudio, 0x1000000FFll, 100));
  s.resize((s.size() / kMpegBlockBytes + 1) * kMpegBlockBytes, 0);
  MpegStreamReader reader;
  reader.openBytes(s.data(), s.size());
  MpegStreamState state;
  ASSERT_TRUE(detectTransportStream(reader, state));
  DebugCapture debug;
  Bytes got;
  int64_t n;
  while ((n = nextVideoPayload(reader, state, nullptr)) > 0)
    got.insert(got.end(), reader.readPtr(), reader.endPtr());
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got, esVideo);
  EXPECT_TRUE(state.firstVideoPtsTaken);
  EXPECT_EQ(state.firstVideoPts, 0x000000FFu);
  EXPECT_EQ(debug.count("Header size exceeds packet size\n"), 3);
}

struct Extracted {
  TsAudioResult result;
  std::string bytes;
  std::vector<std::string> lines;
};

Extracted extract(const TempDir& dir, const Bytes& stream, const std::string& oldOutput = "") {
  writeFile(dir.file("in.ts"), std::string(stream.begin(), stream.end()));
  if (!oldOutput.empty()) writeFile(dir.file("temp.mp2"), oldOutput);
  DebugCapture debug;
  Extracted e;
  e.result = extractTsAudio(dir.file("in.ts"), dir.file("temp.mp2"));
  e.bytes = readFile(dir.file("temp.mp2"));
  e.lines = debug.lines;
  return e;
}

TEST(TransportStreamAudio, WritesTheAudioStreamAndMeasuresTheDelay) {
  TempDir dir;
  Bytes esVideo, esAudio;
  const Bytes s = cameraStream(esVideo, esAudio, 180000, 171000);
  // An old, longer file of the name does not leave its tail behind.
  const Extracted e = extract(dir, s, std::string(100000, 'x'));
  EXPECT_EQ(e.result.status, TsAudioStatus::kDone);
  EXPECT_EQ(e.result.delayMs, 100);
  EXPECT_EQ(e.result.firstVideoPts, 180000u);
  EXPECT_EQ(e.result.firstAudioPts, 171000u);
  EXPECT_EQ(e.bytes, std::string(esAudio.begin(), esAudio.end()));
  EXPECT_EQ(e.result.bytesOut, static_cast<int64_t>(esAudio.size()));
  const std::vector<std::string> tail(e.lines.end() - 3, e.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "First VideoPTS = 180000, First AudioPTS = 171000  / 90 msec\n",
                      "Total bytes out = " + std::to_string(esAudio.size()) + "\n",
                      "FirstVideoPTS-FirstAudioPTS = 100 msec\n"}));
}

TEST(TransportStreamAudio, DelayCases) {
  struct Case {
    const char* desc;
    int64_t videoPts, audioPts;
    int want;
  } cases[] = {
      {"audio first", 180000, 171000, 100},
      {"video first", 171000, 180000, -100},
      {"one tick short of a millisecond", 179, 0, 1},
      {"video past the 33rd bit", (1ll << 32) + 4500, (1ll << 32) - 4500, 100},
      {"across the wrap of the counter", 4500, (1ll << 33) - 4500, 100},
      {"no video time stamp", -1, 171000, 0},
      {"no audio time stamp", 180000, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    TempDir dir;
    Bytes esVideo, esAudio;
    const Extracted e = extract(dir, cameraStream(esVideo, esAudio, c.videoPts, c.audioPts));
    EXPECT_EQ(e.result.status, TsAudioStatus::kDone);
    EXPECT_EQ(e.result.delayMs, c.want);
  }
}

TEST(TransportStreamAudio, AudioStartsAtARandomAccessPointToo) {
  TempDir dir;
  Bytes s;
  int ca = 0;
  const Bytes a = ramp(150, 3);
  // A start marked only by the random access indicator, its header cut over two packets.
  const Bytes pes = pesPacket(0xC0, a, 171000);
  append(s,
         tsPacket(0x814, Bytes(pes.begin(), pes.begin() + 6), {false, false, 3, 177, 0x40, ca++}));
  append(s, tsPacket(0x814, Bytes(pes.begin() + 6, pes.end()), {false, false, 3, -1, 0, ca++}));
  append(s, tsCarry(0x810, pesPacket(0xE0, {1, 2, 3}, 180000), ca));
  append(s, tsCarry(0x810, pesPacket(0xE0, {1, 2, 3}, 180000), ca));
  const Extracted e = extract(dir, s);
  EXPECT_EQ(e.result.status, TsAudioStatus::kDone);
  EXPECT_EQ(e.bytes, std::string(a.begin(), a.end()));
  EXPECT_EQ(e.result.delayMs, 100);
}

TEST(TransportStreamAudio, RefusesWhatItCannotRead) {
  TempDir dir;
  {
    DebugCapture debug;
    const TsAudioResult r = extractTsAudio(dir.file("missing.ts"), dir.file("temp.mp2"));
    EXPECT_EQ(r.status, TsAudioStatus::kNotTransport);
    EXPECT_EQ(debug.count("Could not open input file\n"), 1);
  }
  {
    // A program stream is no transport stream.
    writeFile(dir.file("in.mpg"), std::string("\x00\x00\x01\xBA", 4) + std::string(4000, 'a'));
    EXPECT_EQ(extractTsAudio(dir.file("in.mpg"), dir.file("temp.mp2")).status,
              TsAudioStatus::kNotTransport);
  }
  {
    Bytes esVideo, esAudio;
    const Bytes s = cameraStream(esVideo, esAudio, 180000, 171000);
    writeFile(dir.file("in.ts"), std::string(s.begin(), s.end()));
    DebugCapture debug;
    const TsAudioResult r = extractTsAudio(dir.file("in.ts"), dir.file("no-folder/temp.mp2"));
    EXPECT_EQ(r.status, TsAudioStatus::kOutputFailed);
    EXPECT_EQ(debug.count("Could not open output file\n"), 1);
  }
  if (::access("/dev/full", W_OK) == 0) {
    // A full disk: the sound is not whole, and the result says so.
    const TsAudioResult r = extractTsAudio(dir.file("in.ts"), "/dev/full");
    EXPECT_EQ(r.status, TsAudioStatus::kOutputFailed);
  }
}

}  // namespace
}  // namespace kelvo::test
