// Crafted program streams: the video payloads handed out, the private-stream sub-streams with
// their kinds and tracks, the delay each track pays, LPCM's byte order, and damaged packets.
#include <gtest/gtest.h>

#include <map>

#include "containers/mpeg2/mpeg2_messages.h"
#include "containers/mpeg2/mpeg_audio_output.h"
#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "tests/containers/mpeg2/mpeg2_test_util.h"

namespace kelvo::test {
namespace {

// An MPEG-2 pack header: start code and 10 bytes (SCR, mux rate, no stuffing).
Bytes packHeader() { return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8}; }

struct RecordingAudio : MpegAudioOutput {
  std::vector<std::pair<int, int>> opened;  // track, kind
  std::map<int, Bytes> pcm;
  bool refuse = false;
  Bytes decoded;
  bool openTrack(int track, int kind) override {
    opened.emplace_back(track, kind);
    return !refuse;
  }
  void routePcm(int track, const uint8_t* data, size_t size) override {
    pcm[track].insert(pcm[track].end(), data, data + size);
  }
  // Stands in for the AC-3 decoder: the payload comes back as its "PCM".
  void decodeAc3(int, const uint8_t* data, size_t size, const uint8_t*& out, size_t& n) override {
    decoded.assign(data, data + size);
    out = decoded.data();
    n = decoded.size();
  }
};

struct PsRun {
  std::vector<Bytes> video;
  int64_t last = 0;
  MpegStreamState state;
};

// Reads a stream to its end (padded to whole blocks) and collects its video payloads.
PsRun readAll(Bytes stream, RecordingAudio* audio, bool processing = true) {
  stream.resize((stream.size() + kMpegBlockBytes - 1) / kMpegBlockBytes * kMpegBlockBytes, 0);
  MpegStreamReader reader;
  reader.openBytes(stream.data(), stream.size());
  PsRun run;
  run.state.streamForm = kMpegProgramStream;
  run.state.audioWithFrames = processing;
  run.state.processingActive = processing;
  run.state.firstVideoPtsKnown = processing;
  for (int guard = 0; guard < 1000; ++guard) {
    run.last = nextVideoPayload(reader, run.state, audio);
    if (run.last <= 0) break;
    run.video.emplace_back(reader.readPtr(), reader.endPtr());
  }
  return run;
}

Bytes subStream(uint8_t id, const Bytes& header, const Bytes& data) {
  Bytes b = {id};
  append(b, header);
  append(b, data);
  return b;
}

TEST(ProgramStream, HandsOutVideoPayloadsAndPassesOverTheRest) {
  Bytes s = packHeader();
  append(s, pesPacket(0xBB, Bytes(12, 0x01)));        // system header
  append(s, pesPacket(0xBF, Bytes(40, 0x00)));        // navigation data
  append(s, pesPacket(0xE0, {0, 0, 1, 0xB3, 1, 2}));  // no time stamp
  append(s, packHeader());
  append(s, pesPacket(0xBE, Bytes(30, 0xFF)));  // padding
  append(s, pesPacket(0xE0, {3, 4, 5}, 0x1000A0000ll));
  append(s, pesPacket(0xE1, {7, 7}));  // a second video stream is not ours
  append(s, pesPacket(0xE0, {6}, 12345));
  append(s, {0, 0, 1, 0xB9});  // program end code
  const PsRun run = readAll(s, nullptr);
  ASSERT_EQ(run.video.size(), 3u);
  EXPECT_EQ(run.video[0], (Bytes{0, 0, 1, 0xB3, 1, 2}));
  EXPECT_EQ(run.video[1], (Bytes{3, 4, 5}));
  EXPECT_EQ(run.video[2], (Bytes{6}));
  EXPECT_EQ(run.last, 0);
  // The first time stamp met, its top bit lost.
  EXPECT_TRUE(run.state.firstVideoPtsTaken);
  EXPECT_EQ(run.state.firstVideoPts, 0x000A0000u);
  EXPECT_EQ(run.state.audioKind, kMpegAudioNone);
}

TEST(ProgramStream, SubStreamsGiveTheirKindAndTrack) {
  const Bytes ac3Header = {1, 0, 1};
  const Bytes lpcmHeader = {1, 0, 1, 0, 0x01, 0x80};
  struct Case {
    const char* desc;
    uint8_t streamId;  // 0xBD, or an MPEG audio stream
    Bytes payload;
    int wantKind;
    int wantTrack;  // -1: nothing routed
    Bytes wantPcm;
  } cases[] = {
      {"AC-3 track 0",
       0xBD,
       subStream(0x80, ac3Header, {1, 2, 3, 4}),
       kMpegAudioAc3,
       0,
       {1, 2, 3, 4}},
      {"AC-3 track 3",
       0xBD,
       subStream(0x83, ac3Header, {5, 6, 7, 8}),
       kMpegAudioAc3,
       3,
       {5, 6, 7, 8}},
      {"AC-3 track 7",
       0xBD,
       subStream(0x87, ac3Header, {9, 9, 9, 9}),
       kMpegAudioAc3,
       7,
       {9, 9, 9, 9}},
      {"AC-3 without its header", 0xBD, Bytes{0x80, 1, 0}, kMpegAudioAc3, -1, {}},
      {"DTS 0x88", 0xBD, subStream(0x88, ac3Header, {1, 2}), kMpegAudioDts, -1, {}},
      {"DTS 0x8F", 0xBD, subStream(0x8F, ac3Header, {1, 2}), kMpegAudioDts, -1, {}},
      {"LPCM track 0, byte-swapped",
       0xBD,
       subStream(0xA0, lpcmHeader, {0x12, 0x34, 0x56, 0x78}),
       kMpegAudioLpcm,
       0,
       {0x34, 0x12, 0x78, 0x56}},
      {"LPCM track 3 is not taken",
       0xBD,
       subStream(0xA3, lpcmHeader, {1, 2, 3, 4}),
       kMpegAudioLpcm,
       -1,
       {}},
      {"LPCM without its header", 0xBD, Bytes{0xA0, 1, 0, 1}, kMpegAudioLpcm, -1, {}},
      {"sub-picture", 0xBD, subStream(0x20, {}, {1, 2, 3}), kMpegAudioNone, -1, {}},
      {"MPEG audio stream 0xC0", 0xC0, Bytes(16, 0xFF), kMpegAudioMpeg, -1, {}},
      {"MPEG audio stream 0xC7", 0xC7, Bytes(16, 0xFF), kMpegAudioMpeg, -1, {}},
      {"MPEG audio stream 0xC8 is another stream", 0xC8, Bytes(16, 0xFF), kMpegAudioNone, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    Bytes s = packHeader();
    append(s, pesPacket(0xE0, {0xAA}, 90000));
    append(s, pesPacket(c.streamId, c.payload, 90000));  // no delay
    append(s, pesPacket(0xE0, {0xBB}));
    RecordingAudio audio;
    const PsRun run = readAll(s, &audio);
    EXPECT_EQ(run.video.size(), 2u);
    EXPECT_EQ(run.state.audioKind, c.wantKind);
    if (c.wantTrack < 0) {
      EXPECT_TRUE(audio.pcm.empty());
      continue;
    }
    ASSERT_EQ(audio.opened.size(), 1u);
    EXPECT_EQ(audio.opened[0].first, c.wantTrack);
    EXPECT_EQ(audio.opened[0].second, c.wantKind);
    EXPECT_EQ(audio.pcm[c.wantTrack], c.wantPcm);
  }
  EXPECT_EQ(vobAudioWarning(kMpegAudioMpeg),
            std::string("Warning: Mp2 audio in VOB file not yet supported"));
  EXPECT_EQ(vobAudioWarning(kMpegAudioDts),
            std::string("Warning: DTS audio in VOB file not yet supported"));
  EXPECT_EQ(vobAudioWarning(kMpegAudioAc3), nullptr);
}

// An output that takes MPEG audio gets every MPEG audio packet (ids 0xC0-0xDF) with its header
// read, in either PES form; the video feed is the same as without it.
TEST(ProgramStream, MpegAudioGoesToAnOutputThatTakesIt) {
  struct MpegAudioTaker : RecordingAudio {
    struct Packet {
      int id;
      bool hasPts;
      uint32_t pts;
      Bytes payload;
    };
    std::vector<Packet> packets;
    bool takesMpegAudio() const override { return true; }
    void mpegAudioPacket(int id, const PesHeader& pes, const uint8_t* p, size_t n) override {
      packets.push_back({id, pes.hasPts, pes.pts, Bytes(p, p + n)});
    }
  };
  // An MPEG-1 PES packet: length, a stuffing byte, the buffer size and a time stamp.
  Bytes mpeg1 = {0, 0, 1, 0xC3, 0, 0, 0xFF, 0x40, 0x10};
  append(mpeg1, ptsBytes(4500));
  append(mpeg1, {0xFF, 0xFD, 1});
  mpeg1[5] = static_cast<uint8_t>(mpeg1.size() - 6);

  Bytes s = packHeader();
  append(s, pesPacket(0xE0, {0xAA}, 90000));
  append(s, pesPacket(0xC0, {0xFF, 0xFD, 0x10, 0x20}, 87300));
  append(s, pesPacket(0xE0, {0xBB}));
  append(s, pesPacket(0xC0, {0x30}));
  append(s, pesPacket(0xDF, {0x40, 0x41}, 100));
  append(s, mpeg1);
  append(s, pesPacket(0xE0, {0xCC}));
  MpegAudioTaker audio;
  const PsRun run = readAll(s, &audio);
  EXPECT_EQ(run.video, (std::vector<Bytes>{{0xAA}, {0xBB}, {0xCC}}));
  ASSERT_EQ(audio.packets.size(), 4u);
  EXPECT_EQ(audio.packets[0].id, 0xC0);
  EXPECT_TRUE(audio.packets[0].hasPts);
  EXPECT_EQ(audio.packets[0].pts, 87300u);
  EXPECT_EQ(audio.packets[0].payload, (Bytes{0xFF, 0xFD, 0x10, 0x20}));
  EXPECT_FALSE(audio.packets[1].hasPts);
  EXPECT_EQ(audio.packets[1].payload, Bytes{0x30});
  EXPECT_EQ(audio.packets[2].id, 0xDF);
  EXPECT_EQ(audio.packets[2].payload, (Bytes{0x40, 0x41}));
  EXPECT_EQ(audio.packets[3].id, 0xC3);
  EXPECT_TRUE(audio.packets[3].hasPts);
  EXPECT_EQ(audio.packets[3].pts, 4500u);
  EXPECT_EQ(audio.packets[3].payload, (Bytes{0xFF, 0xFD, 1}));
  EXPECT_EQ(run.state.audioKind, kMpegAudioMpeg);
  // An output that does not take it sees none, and the feed is the same.
  RecordingAudio plain;
  EXPECT_EQ(readAll(s, &plain).video, run.video);
}

TEST(ProgramStream, TracksPayTheirDelayAgainstTheFirstVideoTimeStamp) {
  const Bytes ac3Header = {1, 0, 1};
  const Bytes lpcmHeader = {1, 0, 1, 0, 0x01, 0x80};
  Bytes ramp(8000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 7 + 1);
  Bytes s = packHeader();
  append(s, pesPacket(0xE0, {0xAA}, 180000));
  // AC-3 track 1 starts 50 ms after the picture: 9600 bytes of silence come first.
  append(s, pesPacket(0xBD, subStream(0x81, ac3Header, {1, 2, 3, 4}), 180000 + 4500));
  append(s, pesPacket(0xBD, subStream(0x81, ac3Header, {5, 6, 7, 8}), 180000 + 5000));
  // LPCM track 0 starts 20 ms early: its first 3840 bytes are dropped, over two packets.
  append(s, pesPacket(0xBD, subStream(0xA0, lpcmHeader, Bytes(ramp.begin(), ramp.begin() + 3000)),
                      180000 - 1800));
  append(s, pesPacket(0xBD, subStream(0xA0, lpcmHeader, Bytes(ramp.begin() + 3000, ramp.end()))));
  append(s, pesPacket(0xE0, {0xBB}));
  RecordingAudio audio;
  const PsRun run = readAll(s, &audio);
  EXPECT_EQ(run.video.size(), 2u);

  Bytes want1(9600, 0);
  append(want1, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(audio.pcm[1], want1);

  Bytes swapped = ramp;
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  EXPECT_EQ(audio.pcm[0], Bytes(swapped.begin() + 3840, swapped.end()));
  EXPECT_EQ(run.state.trackDelay[0], 0);
  EXPECT_EQ(run.state.trackDelay[1], 0);
}

TEST(ProgramStream, LpcmKeepsItsSamplePairsOverOddPayloads) {
  const Bytes lpcmHeader = {1, 0, 1, 0, 0x01, 0x80};
  Bytes s = packHeader();
  append(s, pesPacket(0xE0, {0xAA}, 90000));
  append(s, pesPacket(0xBD, subStream(0xA0, lpcmHeader, {0x11, 0x22, 0x33}), 90000));
  append(s, pesPacket(0xBD, subStream(0xA0, lpcmHeader, {0x44, 0x55, 0x66, 0x77, 0x88})));
  append(s, pesPacket(0xBD, subStream(0xA0, lpcmHeader, {0x99})));
  append(s, pesPacket(0xE0, {0xBB}));
  RecordingAudio audio;
  readAll(s, &audio);
  EXPECT_EQ(audio.pcm[0], (Bytes{0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x88, 0x77}));
}

TEST(ProgramStream, TracksStartOnlyWhileProcessingWithAudioInTheFrames) {
  const Bytes ac3Header = {1, 0, 1};
  Bytes s = packHeader();
  append(s, pesPacket(0xBD, subStream(0x80, ac3Header, {1, 2, 3, 4}), 90000));  // before any video
  append(s, pesPacket(0xE0, {0xAA}, 90000));
  append(s, pesPacket(0xBD, subStream(0x80, ac3Header, {5, 6, 7, 8}), 90000));
  {
    RecordingAudio audio;
    const PsRun run = readAll(s, &audio, /*processing=*/false);
    EXPECT_TRUE(audio.opened.empty());
    EXPECT_EQ(run.state.audioKind, kMpegAudioAc3);  // still known, for the driver's warnings
  }
  {
    // While processing, the track starts once the first video time stamp is taken.
    RecordingAudio audio;
    readAll(s, &audio);
    ASSERT_EQ(audio.opened.size(), 1u);
    EXPECT_EQ(audio.pcm[0], (Bytes{5, 6, 7, 8}));
  }
  {
    // A track whose WAV file cannot be made ends the parse.
    RecordingAudio audio;
    audio.refuse = true;
    Bytes more = s;
    append(more, pesPacket(0xE0, {0xBB}));
    const PsRun run = readAll(more, &audio);
    EXPECT_EQ(run.last, kMpegTrackFileFailed);
    EXPECT_EQ(run.video.size(), 1u);
  }
}

TEST(ProgramStream, DamagedPacketsArePassedOver) {
  Bytes s = packHeader();
  // A header data length beyond its packet.
  append(s, {0, 0, 1, 0xE0, 0x00, 0x04, 0x80, 0x80, 0x40, 0x21});
  // A private stream with nothing behind its header, and one with a sub-stream id only.
  append(s, pesPacket(0xBD, {}));
  append(s, pesPacket(0xBD, {0x80}));
  append(s, pesPacket(0xE0, {1, 2, 3}, 90000));
  // A packet whose length runs past the end of the stream.
  append(s, {0, 0, 1, 0xE0, 0xFF, 0xFF, 0x80, 0x00, 0x00, 9, 9, 9});
  RecordingAudio audio;
  const PsRun run = readAll(s, &audio);
  ASSERT_EQ(run.video.size(), 1u);
  EXPECT_EQ(run.video[0], (Bytes{1, 2, 3}));
  EXPECT_EQ(run.last, 0);
  EXPECT_TRUE(audio.pcm.empty());
}

}  // namespace
}  // namespace kelvo::test
