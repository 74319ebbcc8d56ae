// An AVI file as the playback thread plays it, through our AVI reader: uncompressed frames are
// shown as they are stored, compressed ones through the compressor interface's decompressor,
// DV frames through the platform's DV decoder (the movie-controller stand-in's DV-AVI).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "core/fourcc.h"
#include "platform/movie/image_codec.h"
#include "platform/vfw/vfw_codec.h"
#include "viewer/playback_source.h"

namespace kelvo {

// Results of AviPlaybackSource::open, each with its message.
enum class AviPlaybackOpen {
  Ok,
  CannotRead,    // the reader refused the file (its own message was shown when it was opened)
  NoMemory,      // "Could not allocate memory for AVI playback"
  NoCodec,       // "Could not find codec \"%s\" installed for this AVI"
};

class AviPlaybackSource : public PlaybackSource {
 public:
  explicit AviPlaybackSource(std::string path) : path_(std::move(path)) {}
  ~AviPlaybackSource() override;

  // Scans the file for its frame count and size, makes the buffers and, for a compressed file,
  // checks that a decompressor opens (and closes it again: the thread opens its own). The file
  // is closed again afterwards.
  AviPlaybackOpen open();
  // The stream's handler code as text (for the missing-codec message).
  std::string handlerText() const;

  int frameCount() const override { return frameCount_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  uint32_t rate() const override { return rate_; }
  uint32_t scale() const override { return scale_; }
  bool begin() override;
  ShowResult showFrame(int k, bool still, PlaybackPicture& picture) override;
  bool soundForFrame(int k, PlaybackSound& sound) override;
  bool soundFormat(int& rateHz, int& channels) const override;
  void end() override;

 private:
  enum class Kind { Uncompressed, Compressed, Dv };

  std::string path_;
  AviSource reader_;
  Kind kind_ = Kind::Uncompressed;
  FourCC handler_;
  VfwFormat format_;
  FourCC dvType_;
  int frameCount_ = 0, width_ = 0, height_ = 0, bitCount_ = 24;
  uint32_t rate_ = 0, scale_ = 0;
  std::vector<uint8_t> data_;     // the frame's stored bytes
  std::vector<uint8_t> display_;  // the decoded picture
  // Frames read one after another from the start come with the sound chunks the reader passes
  // on the way (16-bit PCM only); a frame reached by a seek has none.
  struct SoundSink : AviAudioSink {
    std::vector<uint8_t> pcm;
    bool audioChunk(FourCC, const uint8_t* data, size_t size) override {
      pcm.insert(pcm.end(), data, data + size);
      return true;
    }
  } sound_;
  int nextInOrder_ = -1;  // the frame a plain read delivers next; -1 after a seek
  int soundFrame_ = -1;   // the frame whose sound sound_ holds
  int soundRate_ = 0, soundChannels_ = 0;
  VfwDecompressor vfw_;
  ImageDecompressor dv_;
  bool begun_ = false;
};

}  // namespace kelvo
