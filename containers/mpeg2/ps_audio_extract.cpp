#include "containers/mpeg2/ps_audio_extract.h"

#include <cstdio>
#include <memory>

#include "containers/mpeg2/mpeg2_debug.h"
#include "containers/mpeg2/mpeg_audio_output.h"
#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"

namespace kelvo {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Takes the MPEG audio packets the walk meets: the first stream's payloads go to the output.
class MpegAudioCopy : public MpegAudioOutput {
 public:
  MpegAudioCopy(std::FILE* out, PsAudioResult& result) : out_(out), result_(result) {}

  bool openTrack(int, int) override { return true; }
  void routePcm(int, const uint8_t*, size_t) override {}
  bool takesMpegAudio() const override { return true; }

  void mpegAudioPacket(int streamId, const PesHeader& pes, const uint8_t* payload,
                       size_t size) override {
    if (result_.streamId == 0) {
      result_.streamId = streamId;
      ptsKnown_ = pes.hasPts;
      result_.firstAudioPts = pes.pts;
    }
    if (streamId != result_.streamId) {
      ++result_.otherStreams;
      return;
    }
    if (failed_ || size == 0) return;
    if (std::fwrite(payload, 1, size, out_) != size)
      failed_ = true;
    else
      result_.bytesOut += static_cast<int64_t>(size);
  }

  bool ptsKnown() const { return ptsKnown_; }
  bool failed() const { return failed_; }

 private:
  std::FILE* out_;
  PsAudioResult& result_;
  bool ptsKnown_ = false;
  bool failed_ = false;
};

}  // namespace

PsAudioResult extractPsAudio(const std::string& inputPath, const std::string& outputPath) {
  PsAudioResult result;
  MpegStreamReader reader;
  if (!reader.open(inputPath)) {
    mpeg2Debug("Could not open input file\n");
    return result;
  }
  File out(std::fopen(outputPath.c_str(), "wb"));
  if (!out) {
    mpeg2Debug("Could not open output file\n");
    result.status = PsAudioStatus::kOutputFailed;
    return result;
  }

  MpegStreamState state;
  state.streamForm = kMpegProgramStream;  // private-stream audio is only noted (not taken)
  MpegAudioCopy copy(out.get(), result);
  while (nextVideoPayload(reader, state, &copy) > 0) {
  }
  result.privateAudio = state.metAudio(kMpegAudioAc3) || state.metAudio(kMpegAudioLpcm);
  result.firstVideoPts = state.firstVideoPts;
  const bool videoPtsKnown = state.firstVideoPtsTaken;
  const bool closed = std::fclose(out.release()) == 0;

  result.delayMs = copy.ptsKnown() && videoPtsKnown
                       ? ptsDifferenceMs(result.firstVideoPts, result.firstAudioPts)
                       : 0;
  mpeg2Debug("MPEG audio stream 0x%02X, %d packets of other streams passed over\n", result.streamId,
             result.otherStreams);
  mpeg2Debug("First VideoPTS = %d, First AudioPTS = %d  / 90 msec\n",
             static_cast<int32_t>(result.firstVideoPts),
             static_cast<int32_t>(result.firstAudioPts));
  mpeg2Debug("Total bytes out = %lld\n", static_cast<long long>(result.bytesOut));
  mpeg2Debug("FirstVideoPTS-FirstAudioPTS = %d msec\n", result.delayMs);
  if (copy.failed() || !closed)
    result.status = PsAudioStatus::kOutputFailed;
  else if (result.streamId == 0)
    result.status = PsAudioStatus::kNoMpegAudio;
  else
    result.status = PsAudioStatus::kDone;
  return result;
}

}  // namespace kelvo
