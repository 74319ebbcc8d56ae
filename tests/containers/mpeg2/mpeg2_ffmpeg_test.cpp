// Streams made by the ffmpeg CLI, an independent muxer: an HDV-like transport stream (1440x1080
// MPEG-2 on PID 0x810, MPEG audio on 0x814), DVD-like program streams with AC-3 or MPEG audio,
// and a bare video elementary stream. The bytes we take out must be the elementary streams
// ffmpeg itself takes out of them.
#include <gtest/gtest.h>

#include "containers/mpeg2/mpeg_audio_output.h"
#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/pes_header.h"
#include "containers/mpeg2/ps_audio_extract.h"
#include "containers/mpeg2/ts_audio_extract.h"
#include "containers/mpeg2/ts_packet.h"
#include "tests/containers/mpeg2/mpeg2_test_util.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

// Runs ffmpeg with the arguments; true when it made its output.
bool ffmpeg(std::vector<std::string> args) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = runProgram(argv);
  return r && r->exitCode == 0;
}

// One stream of a file as ffmpeg copies it out in the given raw format.
std::string ffmpegStream(const std::string& path, const std::string& map,
                         const std::string& format) {
  auto r = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", map, "-c", "copy",
                       "-f", format, "-"});
  return r && r->exitCode == 0 ? r->output : std::string();
}

// Pads a file with zeros to whole 2048-byte blocks, so the block reader sees all of it.
void padToBlocks(const std::string& path) {
  std::string bytes = readFile(path);
  bytes.resize((bytes.size() + kMpegBlockBytes - 1) / kMpegBlockBytes * kMpegBlockBytes, '\0');
  writeFile(path, bytes);
}

// Collects the private-stream payloads the demultiplexer hands to the AC-3 decoder.
struct Ac3Recorder : MpegAudioOutput {
  std::string ac3;
  int opened = 0;
  bool openTrack(int, int) override {
    ++opened;
    return true;
  }
  void routePcm(int, const uint8_t*, size_t) override {}
  void decodeAc3(int track, const uint8_t* data, size_t size, const uint8_t*& pcm,
                 size_t& n) override {
    if (track == 0) ac3.append(reinterpret_cast<const char*>(data), size);
    pcm = nullptr;
    n = 0;
  }
};

struct Fed {
  std::string video;
  MpegStreamState state;
  int payloads = 0;
};

// Opens path as the worker does (detection, then a restart at byte 0; a pack start code marks a
// program stream) and feeds every video payload.
Fed feedVideo(const std::string& path, MpegAudioOutput* audio = nullptr) {
  Fed fed;
  MpegStreamReader reader;
  EXPECT_TRUE(reader.open(path));
  if (!detectTransportStream(reader, fed.state)) {
    uint8_t head[4] = {};
    reader.peekAt(0, head, 4);
    if (head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0xBA)
      fed.state.streamForm = kMpegProgramStream;
  }
  reader.seekTo(0);
  fed.state.audioWithFrames = fed.state.processingActive = fed.state.firstVideoPtsKnown = true;
  int64_t n;
  while ((n = nextVideoPayload(reader, fed.state, audio)) > 0) {
    fed.video.append(reinterpret_cast<const char*>(reader.readPtr()), static_cast<size_t>(n));
    ++fed.payloads;
  }
  EXPECT_EQ(n, 0);
  return fed;
}

class Mpeg2FromFfmpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  }
  TempDir dir;
};

TEST_F(Mpeg2FromFfmpeg, HdvTransportStream) {
  const std::string ts = dir.file("hdv.ts");
  ASSERT_TRUE(ffmpeg({"-f",        "lavfi",   "-i",        "testsrc=size=1440x1080:rate=25",
                      "-f",        "lavfi",   "-i",        "sine=r=48000:f=440",
                      "-t",        "0.4",     "-c:v",      "mpeg2video",
                      "-b:v",      "3M",      "-g",        "5",
                      "-c:a",      "mp2",     "-b:a",      "192k",
                      "-ac",       "2",       "-f",        "mpegts",
                      "-streamid", "0:0x810", "-streamid", "1:0x814",
                      ts}));
  const std::string wantVideo = ffmpegStream(ts, "0:v", "mpeg2video");
  const std::string wantAudio = ffmpegStream(ts, "0:a", "mp2");
  ASSERT_GT(wantVideo.size(), 10000u);
  ASSERT_GT(wantAudio.size(), 1000u);

  // The audio pre-processor reads to the last whole packet.
  DebugCapture debug;
  const TsAudioResult r = extractTsAudio(ts, dir.file("temp.mp2"));
  EXPECT_EQ(r.status, TsAudioStatus::kDone);
  EXPECT_TRUE(r.audioFound);
  EXPECT_TRUE(r.videoFound);
  EXPECT_TRUE(readFile(dir.file("temp.mp2")) == wantAudio) << "audio bytes differ";
  EXPECT_EQ(r.bytesOut, static_cast<int64_t>(wantAudio.size()));
  EXPECT_EQ(debug.count("Found MPEG2TS! (stream flag 2)\n"), 1);
  // ffmpeg starts both streams near the same time; the delay is that of its time stamps.
  EXPECT_EQ(r.delayMs, ptsDifferenceMs(r.firstVideoPts, r.firstAudioPts));
  EXPECT_LT(std::abs(r.delayMs), 200);

  // The video feed: without the final partial block a prefix, with whole blocks all of it.
  const Fed cut = feedVideo(ts);
  EXPECT_EQ(cut.state.streamForm, kMpegTransportStream);
  EXPECT_GT(cut.video.size(), wantVideo.size() - kMpegBlockBytes);
  EXPECT_TRUE(wantVideo.compare(0, cut.video.size(), cut.video) == 0) << "video is no prefix";
  padToBlocks(ts);
  const Fed whole = feedVideo(ts);
  EXPECT_TRUE(whole.video == wantVideo)
      << "video bytes differ: " << whole.video.size() << " against " << wantVideo.size();
  EXPECT_TRUE(whole.state.firstVideoPtsTaken);
  EXPECT_EQ(whole.state.firstVideoPts, r.firstVideoPts);
}

TEST_F(Mpeg2FromFfmpeg, DvdProgramStreamWithAc3) {
  const std::string vob = dir.file("dvd.vob");
  ASSERT_TRUE(ffmpeg({"-f",   "lavfi", "-i",   "testsrc=size=720x480:rate=30000/1001",
                      "-f",   "lavfi", "-i",   "sine=r=48000",
                      "-t",   "0.5",   "-c:v", "mpeg2video",
                      "-b:v", "2M",    "-c:a", "ac3",
                      "-b:a", "192k",  "-ac",  "2",
                      "-f",   "dvd",   vob}));
  const std::string wantVideo = ffmpegStream(vob, "0:v", "mpeg2video");
  const std::string wantAudio = ffmpegStream(vob, "0:a", "ac3");
  ASSERT_GT(wantVideo.size(), 10000u);
  ASSERT_GT(wantAudio.size(), 1000u);
  Ac3Recorder audio;
  const Fed fed = feedVideo(vob, &audio);
  EXPECT_EQ(fed.state.streamForm, kMpegProgramStream);
  EXPECT_TRUE(fed.video == wantVideo)
      << "video bytes differ: " << fed.video.size() << " against " << wantVideo.size();
  EXPECT_EQ(fed.state.audioKind, kMpegAudioAc3);
  EXPECT_EQ(audio.opened, 1);
  EXPECT_TRUE(audio.ac3 == wantAudio)
      << "AC-3 bytes differ: " << audio.ac3.size() << " against " << wantAudio.size();
}

TEST_F(Mpeg2FromFfmpeg, DvdProgramStreamWithMpegAudio) {
  const std::string vob = dir.file("dvd.vob");
  ASSERT_TRUE(ffmpeg({"-f",   "lavfi", "-i",   "testsrc=size=720x480:rate=30000/1001",
                      "-f",   "lavfi", "-i",   "sine=r=48000",
                      "-t",   "0.5",   "-c:v", "mpeg2video",
                      "-b:v", "2M",    "-c:a", "mp2",
                      "-ac",  "2",     "-f",   "dvd",
                      vob}));
  const std::string wantVideo = ffmpegStream(vob, "0:v", "mpeg2video");
  Ac3Recorder audio;
  const Fed fed = feedVideo(vob, &audio);
  EXPECT_TRUE(fed.video == wantVideo) << "video bytes differ";
  EXPECT_EQ(fed.state.audioKind, kMpegAudioMpeg);  // the driver warns of it
  EXPECT_EQ(audio.opened, 0);
}

// The time stamp of a stream's first packet as ffprobe reads it (in 1/90,000 s).
int64_t firstPacketPts(const std::string& path, const std::string& stream) {
  auto r = runProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                       "packet=pts", "-read_intervals", "%+#1", "-of", "default=nw=1:nk=1", path});
  return r && r->exitCode == 0 && !r->output.empty() ? std::atoll(r->output.c_str()) : -1;
}

// The audio pre-processor of program streams on streams of both pack forms: it copies out the
// MPEG audio ffmpeg itself copies out, the first stream only, and measures the delay of the
// streams' first time stamps. Private-stream audio beside it is noted.
TEST_F(Mpeg2FromFfmpeg, ProgramStreamMpegAudioIsCopiedOut) {
  if (!programOnPath("ffprobe")) GTEST_SKIP() << "ffprobe is not available";
  struct Case {
    const char* name;
    std::vector<std::string> audio;  // inputs and maps after the video input
    const char* format;
    bool privateAudio;
    bool otherStreams;
  };
  const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=r=48000:f=440"};
  const Case cases[] = {
      {"dvd stereo MP2",
       {"-map", "0:v", "-map", "1:a", "-c:a", "mp2", "-ac", "2"},
       "vob",
       false,
       false},
      {"MPEG-1 packs, mono MP2",
       {"-map", "0:v", "-map", "1:a", "-c:a", "mp2", "-ac", "1"},
       "mpeg",
       false,
       false},
      {"two MP2 streams",
       {"-map", "0:v", "-map", "1:a", "-map", "1:a", "-c:a", "mp2", "-ac", "2"},
       "vob",
       false,
       true},
      {"AC-3 and MP2",
       {"-map", "0:v", "-map", "1:a", "-map", "1:a", "-c:a:0", "mp2", "-c:a:1", "ac3", "-ac", "2"},
       "vob",
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ps = dir.file("audio.mpg");
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001"};
    args.insert(args.end(), tone.begin(), tone.end());
    args.insert(args.end(), c.audio.begin(), c.audio.end());
    for (const char* a : {"-t", "0.6", "-c:v", "mpeg2video", "-b:v", "2M", "-f"}) args.push_back(a);
    args.push_back(c.format);
    args.push_back(ps);
    ASSERT_TRUE(ffmpeg(args));
    padToBlocks(ps);
    const std::string want = ffmpegStream(ps, "0:a:0", "mp2");
    ASSERT_GT(want.size(), 1000u);

    DebugCapture debug;
    const PsAudioResult r = extractPsAudio(ps, dir.file("temp.mp2"));
    EXPECT_EQ(r.status, PsAudioStatus::kDone);
    EXPECT_EQ(r.streamId, 0xC0);
    EXPECT_EQ(r.privateAudio, c.privateAudio);
    EXPECT_EQ(r.otherStreams > 0, c.otherStreams);
    EXPECT_TRUE(readFile(dir.file("temp.mp2")) == want)
        << "audio bytes differ: " << r.bytesOut << " against " << want.size();
    EXPECT_EQ(r.bytesOut, static_cast<int64_t>(want.size()));
    const int64_t videoPts = firstPacketPts(ps, "v:0");
    const int64_t audioPts = firstPacketPts(ps, "a:0");
    EXPECT_EQ(r.firstVideoPts, static_cast<uint32_t>(videoPts));
    EXPECT_EQ(r.firstAudioPts, static_cast<uint32_t>(audioPts));
    EXPECT_EQ(r.delayMs, static_cast<int>((videoPts - audioPts) / 90));
    EXPECT_EQ(debug.count("FirstVideoPTS-FirstAudioPTS = " + std::to_string(r.delayMs) + " msec\n"),
              1);
  }
}

// Streams without MPEG audio, and inputs that cannot be read or written.
TEST_F(Mpeg2FromFfmpeg, ProgramStreamWithoutMpegAudio) {
  const std::string vob = dir.file("ac3.vob");
  ASSERT_TRUE(
      ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-f", "lavfi", "-i",
              "sine=r=48000", "-t", "0.3", "-c:v", "mpeg2video", "-c:a", "ac3", "-f", "dvd", vob}));
  PsAudioResult r = extractPsAudio(vob, dir.file("temp.mp2"));
  EXPECT_EQ(r.status, PsAudioStatus::kNoMpegAudio);
  EXPECT_TRUE(r.privateAudio);
  EXPECT_EQ(r.bytesOut, 0);
  r = extractPsAudio(dir.file("absent.vob"), dir.file("temp.mp2"));
  EXPECT_EQ(r.status, PsAudioStatus::kNoMpegAudio);
  r = extractPsAudio(vob, dir.file("no/such/folder/temp.mp2"));
  EXPECT_EQ(r.status, PsAudioStatus::kOutputFailed);
}

TEST_F(Mpeg2FromFfmpeg, ElementaryStreamIsReadAsItIs) {
  const std::string es = dir.file("clip.m2v");
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x480:rate=25", "-t", "0.3", "-c:v",
                      "mpeg2video", "-f", "mpeg2video", es}));
  padToBlocks(es);
  const std::string bytes = readFile(es);
  const Fed fed = feedVideo(es);
  EXPECT_EQ(fed.state.streamForm, kMpegElementaryStream);
  EXPECT_TRUE(fed.video == bytes);
  EXPECT_EQ(fed.payloads, static_cast<int>(bytes.size() / kMpegBlockBytes));
}

}  // namespace
}  // namespace kelvo::test
