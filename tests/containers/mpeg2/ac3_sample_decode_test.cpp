// The AC-3 track of a shared DVD sample, taken out by the demultiplexer and decoded: as much
// 48000 Hz stereo sound as ffmpeg's decode of the same track, without a damaged frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "containers/mpeg2/mpeg_ac3_tracks.h"
#include "containers/mpeg2/mpeg_audio_output.h"
#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "core/result_codes.h"
#include "platform/decoders/ac3_decoder.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"

namespace kelvo::test {
namespace {

// Decodes every AC-3 payload as the demultiplexer hands it over, keeping the PCM.
struct DecodingAudio : MpegAudioOutput {
  MpegAc3Tracks dec;
  int track = -1;
  std::vector<uint8_t> pcm;
  bool openTrack(int, int) override { return true; }
  void routePcm(int, const uint8_t*, size_t) override {}
  void decodeAc3(int t, const uint8_t* data, size_t size, const uint8_t*& out, size_t& n) override {
    track = t;
    dec.decode(t, data, size, out, n);
    pcm.insert(pcm.end(), out, out + n);
  }
};

TEST(Mpeg2Ac3Sample, DemultiplexedTrackDecodesLikeFfmpeg) {
  const char* name = "gomediainfo_gen_sample_ac3.vob";
  KELVO_SKIP_WITHOUT_SAMPLE(name);
  const std::string path = samplePath(name);
  MpegStreamReader reader;
  ASSERT_TRUE(reader.open(path));
  MpegStreamState state;
  state.streamForm = kMpegProgramStream;
  state.audioWithFrames = state.processingActive = state.firstVideoPtsKnown = true;
  DecodingAudio audio;
  while (nextVideoPayload(reader, state, &audio) > 0) {
  }
  const uint8_t* out = nullptr;
  size_t n = 0;
  ASSERT_GE(audio.track, 0);
  audio.dec.flush(audio.track, out, n);
  audio.pcm.insert(audio.pcm.end(), out, out + n);
  EXPECT_EQ(audio.dec.error(), kNoErr);
  EXPECT_EQ(audio.dec.damagedFrames(audio.track), 0u);
  ASSERT_FALSE(audio.pcm.empty());

  if (!programOnPath("ffmpeg")) return;
  auto r = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-f",
                       "s16le", "-ac", "2", "-ar", "48000", "-"});
  ASSERT_TRUE(r && r->exitCode == 0);
  const long ours = static_cast<long>(audio.pcm.size() / Ac3Decoder::kBytesPerSample);
  const long theirs = static_cast<long>(r->output.size() / Ac3Decoder::kBytesPerSample);
  EXPECT_LE(std::labs(ours - theirs), 1536) << ours << " vs " << theirs;
}

// Tracks out of range and tracks that never got a payload give no sound and no failure.
TEST(MpegAc3Tracks, TracksOutOfRangeOrUnusedGiveNothing) {
  MpegAc3Tracks tracks;
  const uint8_t bytes[4] = {0x0B, 0x77, 0, 0};
  const uint8_t* pcm = bytes;
  size_t n = 1;
  for (int track : {-1, kMpegAudioTracks}) {
    tracks.decode(track, bytes, sizeof bytes, pcm, n);
    EXPECT_EQ(n, 0u);
  }
  tracks.flush(3, pcm, n);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(tracks.damagedFrames(3), 0u);
  EXPECT_EQ(tracks.error(), kNoErr);
}

}  // namespace
}  // namespace kelvo::test
