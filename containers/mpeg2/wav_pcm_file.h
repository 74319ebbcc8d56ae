// One WAV file of 16-bit stereo 48000 Hz PCM, written under a staging name and named when
// finished (see StagedFile): a run that fails or stops half-way leaves no WAV behind.
#pragma once

#include <cstdint>
#include <string>

#include "containers/mpeg2/pcm_sink.h"
#include "containers/mpeg2/staged_file.h"

namespace kelvo {

class WavPcmFile : public PcmSink {
 public:
  // Starts the file to become path and writes its header. Returns 0 or an errno.
  int open(const std::string& path);
  bool takePcm(const uint8_t* data, size_t size) override;
  // Writes the sizes and names the file. Returns 0 or an errno (EFBIG when the data passed
  // what a WAV header counts); on failure nothing is left under the name.
  int finish(bool* replaced = nullptr);
  // Gives the file up.
  void drop() { file_.drop(); }
  bool isOpen() const { return file_.isOpen(); }
  uint64_t dataBytes() const { return dataBytes_; }

 private:
  StagedFile file_;
  uint64_t dataBytes_ = 0;
  bool tooLong_ = false;
};

}  // namespace kelvo
