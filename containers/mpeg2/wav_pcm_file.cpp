#include "containers/mpeg2/wav_pcm_file.h"

#include <cerrno>

#include "containers/mpeg2/wav_file.h"

namespace kelvo {

int WavPcmFile::open(const std::string& path) {
  dataBytes_ = 0;
  tooLong_ = false;
  const int error = file_.open(path);
  if (error != 0) return error;
  writeWavHeader(file_);
  return file_.ok() ? 0 : file_.error();
}

bool WavPcmFile::takePcm(const uint8_t* data, size_t size) {
  if (!file_.isOpen() || !file_.ok() || tooLong_) return false;
  if (dataBytes_ + size > kWavMaxDataBytes) {
    tooLong_ = true;
    return false;
  }
  file_.append(data, size);
  dataBytes_ += size;
  return file_.ok();
}

int WavPcmFile::finish(bool* replaced) {
  if (!file_.isOpen()) return EBADF;
  if (tooLong_) {
    file_.drop();
    return EFBIG;
  }
  finishWav(file_, static_cast<uint32_t>(dataBytes_));
  return file_.commit(replaced);
}

}  // namespace kelvo
