// The destinations of a program stream's audio tracks: tracks 1 to 7 each get a WAV file
// "<base>-Track<n>.wav" (base: the source path without its extension), track 0 goes to the
// output movie's sound (a PcmSink the owner gives, or nowhere). AC-3 payloads go to the AC-3
// decoder the owner gives; without one AC-3 tracks stay silent. LPCM arrives as PCM already.
//
// The WAV files appear under their names at finish(), each only when it is whole; a failure to
// write one (a full disk) is kept and reported there, not lost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "containers/mpeg2/mpeg_audio_output.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/pcm_sink.h"
#include "containers/mpeg2/wav_pcm_file.h"

namespace kelvo {

class WavTrackOutput : public MpegAudioOutput {
 public:
  WavTrackOutput(std::string basePath, PcmSink* movieSound, MpegAc3Decoder* ac3)
      : basePath_(std::move(basePath)), movieSound_(movieSound), ac3_(ac3) {}

  // "<base>-Track<n>.wav".
  static std::string trackPath(const std::string& basePath, int track);
  // The base of a source's track files: its path without the extension, so they lie beside it.
  static std::string basePathFor(const std::string& sourcePath);

  bool openTrack(int track, int audioKind) override;
  void routePcm(int track, const uint8_t* data, size_t size) override {
    routeDecodedAudio(data, size, track);
  }
  void decodeAc3(int track, const uint8_t* data, size_t size, const uint8_t*& pcm,
                 size_t& pcmBytes) override;

  // Hands PCM to the track's destination and returns the bytes passed to it so far; a call with
  // 0 bytes returns that count and starts it again at 0.
  int64_t routeDecodedAudio(const uint8_t* data, size_t size, int track);

  // Finishes and names every WAV file. Returns 0 or the errno of the first track that failed
  // (including a refusal of the movie's sound); the files of the others are named all the same.
  int finish();
  // The first failure so far (0: none).
  int error() const { return error_; }
  // A track file replaced a file of its name from an earlier run.
  bool replacedAny() const { return replacedAny_; }

 private:
  void fail(int error) {
    if (error_ == 0) error_ = error;
  }

  std::string basePath_;
  PcmSink* movieSound_;
  MpegAc3Decoder* ac3_;
  std::unique_ptr<WavPcmFile> files_[kMpegAudioTracks];
  bool refused_[kMpegAudioTracks] = {};
  int64_t counts_[kMpegAudioTracks] = {};
  int error_ = 0;
  bool replacedAny_ = false;
};

}  // namespace kelvo
