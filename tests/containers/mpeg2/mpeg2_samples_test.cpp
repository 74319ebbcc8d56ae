// The shared sample streams (real muxers' files) read to their end without a fault: the form
// each is taken for, the kind of audio the driver is told about, and, where ffmpeg is there to
// say, the same video elementary stream as ffmpeg's.
#include <gtest/gtest.h>

#include <cctype>

#include "containers/mpeg2/mpeg2_messages.h"
#include "containers/mpeg2/mpeg_audio_output.h"
#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/ts_audio_extract.h"
#include "containers/mpeg2/ts_packet.h"
#include "tests/containers/mpeg2/mpeg2_test_util.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

struct CountingAudio : MpegAudioOutput {
  int opened = 0;
  size_t ac3Bytes = 0;
  bool openTrack(int, int) override {
    ++opened;
    return true;
  }
  void routePcm(int, const uint8_t*, size_t) override {}
  void decodeAc3(int, const uint8_t*, size_t size, const uint8_t*& pcm, size_t& n) override {
    ac3Bytes += size;
    pcm = nullptr;
    n = 0;
  }
};

struct SampleCase {
  const char* name;
  int wantForm;
  int wantKind;
  int wantTracks;          // tracks started while processing
  bool wantVideo;          // the feed gives video
  bool compareWithFfmpeg;  // ffmpeg's elementary stream is ours (the file ends on a whole block)
};

const SampleCase kSamples[] = {
    {"gomediainfo_gen_sample.vob", kMpegProgramStream, kMpegAudioMpeg, 0, true, true},
    {"gomediainfo_gen_sample_ac3.vob", kMpegProgramStream, kMpegAudioAc3, 1, true, true},
    {"filescraper_video_MP2P_valid__mpeg2_mp3.mpg", kMpegProgramStream, kMpegAudioMpeg, 0, true,
     true},
    // Damaged sub-stream headers: read through without a fault.
    {"filescraper_video_MP2P_invalid__mpeg2_ac3.mpg", kMpegProgramStream, -1, -1, true, false},
    // Video and sound on PIDs 0x100 and 0x101, not the camera's: a transport stream with
    // nothing on the PIDs read.
    {"filescraper_video_MP2T_valid__mpeg2_mp3.ts", kMpegTransportStream, kMpegAudioNone, 0, false,
     false},
};

class Mpeg2Samples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(Mpeg2Samples, ReadToTheEndWithTheirOutcome) {
  const SampleCase& c = GetParam();
  KELVO_SKIP_WITHOUT_SAMPLE(c.name);
  const std::string path = test::samplePath(c.name);
  MpegStreamReader reader;
  ASSERT_TRUE(reader.open(path));
  MpegStreamState state;
  if (!detectTransportStream(reader, state)) {
    uint8_t head[4] = {};
    reader.peekAt(0, head, 4);
    if (head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0xBA)
      state.streamForm = kMpegProgramStream;
  }
  EXPECT_EQ(state.streamForm, c.wantForm);
  reader.seekTo(0);
  state.audioWithFrames = state.processingActive = state.firstVideoPtsKnown = true;
  CountingAudio audio;
  std::string video;
  int64_t n;
  while ((n = nextVideoPayload(reader, state, &audio)) > 0)
    video.append(reinterpret_cast<const char*>(reader.readPtr()), static_cast<size_t>(n));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(!video.empty(), c.wantVideo);
  if (c.wantKind >= 0) {
    EXPECT_EQ(state.audioKind, c.wantKind);
  }
  if (c.wantTracks >= 0) {
    EXPECT_EQ(audio.opened, c.wantTracks);
  }
  if (c.wantKind == kMpegAudioMpeg) {
    EXPECT_NE(vobAudioWarning(state.audioKind), nullptr);
  }
  if (c.wantKind == kMpegAudioAc3) {
    EXPECT_GT(audio.ac3Bytes, 0u);
  }

  if (c.wantForm == kMpegTransportStream) {
    TempDir dir;
    const TsAudioResult r = extractTsAudio(path, dir.file("temp.mp2"));
    EXPECT_EQ(r.status, TsAudioStatus::kDone);
    EXPECT_FALSE(r.audioFound);
    EXPECT_EQ(r.bytesOut, 0);
    EXPECT_EQ(r.delayMs, 0);
  }
  if (c.compareWithFfmpeg && programOnPath("ffmpeg") && reader.size() % 2048 == 0) {
    auto r = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-c",
                         "copy", "-f", "mpeg2video", "-"});
    ASSERT_TRUE(r && r->exitCode == 0);
    EXPECT_TRUE(video == r->output)
        << "video bytes differ: " << video.size() << " against " << r->output.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Shared, Mpeg2Samples, ::testing::ValuesIn(kSamples), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

}  // namespace
}  // namespace kelvo::test
