// An MXF clip as a MovieReader: the video file's frames, each with its sound, for the loops.
//
// DV25 clips (format codes 5 and 6) hand their frames as stored, so the loops decode them as DV
// or pass them through unchanged. DVCPRO HD and DVCPRO50 clips hand pictures: each frame is
// decoded by the clip's decoder (modes/mxf_frame_decoder.h) into a bottom-up 24-bit BGR bitmap,
// unless passSamples asks for the stored frames (a loop that writes them unchanged, and decodes
// the ones it changes through decodeSample).
//
// The sound goes with each frame as 16-bit stereo 48 kHz PCM blocks: taken out of the DV frame
// itself, or read from the clip's two mono audio files (modes/mxf_sound.h), the files being
// opened into source() by the caller after open. A clip whose frames carry no sound and whose
// files are missing is silent: its format says 0 channels.
#pragma once

#include <cstdint>
#include <string>

#include "containers/mxf/mxf_reader.h"
#include "modes/movie_reader.h"
#include "modes/mxf_frame_decoder.h"
#include "modes/mxf_sound.h"
#include "options/processing_options.h"

namespace kelvo {

// The rate / scale of an edit rate: exactly 25 gives 2500/100, exactly 50 gives 5000/100, any
// other rate r gives round(r x 1001)/1001 (30000/1001 for 29.97). rate 0 for a rate below 1.
void mxfRateAndScale(float editRate, uint32_t& rate, uint32_t& scale);

class MxfMovieReader : public MovieReader {
 public:
  // Opens the video file and sets up its decoder. An empty result, or the refusal, which has
  // been shown already (as an error) when it is the reader's own.
  std::string open(const std::string& path) override;
  // Refuses a clip whose video file, or an audio file its sound comes from, is cut short; with
  // salvage its whole frames are kept instead (modes/mxf_source_checks.h). Call it once the
  // audio files are open and setSoundFromAudioFiles is set.
  std::string check(bool salvage) override;
  // Closes the video file, the audio files and the decoder.
  void close() override;
  int64_t frameCount() const override { return src_.duration; }
  const MovieFormat& format() const override { return format_; }
  // Any k may be read; its sound goes with it.
  SampleRead readSample(int64_t k, uint8_t* buffer, size_t capacity,
                        MovieSoundSink* sound) override;
  // The audio files' sound that lies behind the last frame's share.
  bool transferRemainingSound(MovieSoundSink& sound) override;

  // The clip's format code (0 before a successful open).
  int formatCode() const { return src_.formatCode; }
  // The reader's clip state; the caller opens the audio files into it.
  MxfSource& source() { return src_; }
  // Sound is read from the audio files (true) or from the DV frames (false). Set by the caller
  // when it has looked for the files; format().sound follows.
  void setSoundFromAudioFiles(bool fromFiles);
  bool soundFromAudioFiles() const { return soundFromFiles_; }

  // Hand DVCPRO HD and DVCPRO50 frames as stored (codec Compressed, handler the clip's codec
  // type), not decoded. DV25 frames are always handed as stored.
  void passSamples(bool pass);
  // For a loop that works on top-down RGB images: DVCPRO HD and DVCPRO50 frames are handed as
  // stored while format() still describes the decoded pictures, and the loop decodes each with
  // decodeToImage, sparing the bottom-up BGR stage. Off again after close; passSamples wins.
  void handFramesForImages(bool on) { framesForImages_ = on; }
  bool handsFramesForImages() const { return framesForImages_ && decodes_ && !passSamples_; }
  // Decodes a stored frame of this clip into image (format() width x height, top-down Rgb24).
  int decodeToImage(const uint8_t* sample, size_t size, const Image& image) {
    return decoder_.decodeToImage(sample, size, image);
  }
  // Decodes a stored frame of this clip into dst (format() width x height, bottom-up BGR).
  int decodeSample(const uint8_t* sample, size_t size, uint8_t* dst, int field = 0);

  // The start timecode in frame 0's subcode (the frame number scaled to 24 when the options
  // convert 30-frame video to 24P); found is false when the frame carries none.
  MxfTimecode startTimecode(const ProcessingOptions& options);

 private:
  void publishFormat();
  // Hands frame k's sound (frame holds its stored bytes) to sink; false when refused or unread.
  bool handFrameSound(int64_t k, const uint8_t* frame, size_t size, MovieSoundSink& sink);

  MxfSource src_;
  MxfFrameDecoder decoder_;
  MovieFormat format_;
  bool decodes_ = false;        // non-DV25 frames are decoded for the loops
  bool passSamples_ = false;
  bool framesForImages_ = false;
  bool soundFromFiles_ = false;
  bool framesHaveSound_ = false;  // frame 0 carries DV sound
  bool salvaged_ = false;         // check kept only the whole frames of a cut clip
  bool firstFrameLabelled_ = false;  // frame 0 carries a source-control pack, which says:
  DisplayAspect firstAspect_;        //   the display aspect
  bool firstInterlaced_ = true;      //   and whether the fields are interlaced
  uint8_t soundIn_[kMxfMaxFrameSamples * 4];
  uint8_t soundOut_[kMxfMaxFrameSamples * 4 * 2];
};

}  // namespace kelvo
