#include "containers/mpeg2/wav_track_output.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "containers/mpeg2/mpeg2_debug.h"

namespace kelvo {

std::string WavTrackOutput::trackPath(const std::string& basePath, int track) {
  char tail[32];
  std::snprintf(tail, sizeof tail, "-Track%d.wav", track);
  return basePath + tail;
}

std::string WavTrackOutput::basePathFor(const std::string& sourcePath) {
  return std::filesystem::path(sourcePath).replace_extension().string();
}

bool WavTrackOutput::openTrack(int track, int /*audioKind*/) {
  if (track < 0 || track >= kMpegAudioTracks) return false;
  if (track == 0) return true;  // the movie's sound
  auto file = std::make_unique<WavPcmFile>();
  const std::string path = trackPath(basePath_, track);
  const int error = file->open(path);
  if (error != 0) {
    mpeg2Debug("Cannot create %s, errno %d\n", path.c_str(), error);
    fail(error);
    return false;
  }
  files_[track] = std::move(file);
  return true;
}

void WavTrackOutput::decodeAc3(int track, const uint8_t* data, size_t size, const uint8_t*& pcm,
                               size_t& pcmBytes) {
  pcm = nullptr;
  pcmBytes = 0;
  if (ac3_ != nullptr) ac3_->decode(track, data, size, pcm, pcmBytes);
}

int64_t WavTrackOutput::routeDecodedAudio(const uint8_t* data, size_t size, int track) {
  if (track < 0 || track >= kMpegAudioTracks) return 0;
  if (size == 0) {
    const int64_t count = counts_[track];
    counts_[track] = 0;
    return count;
  }
  if (!refused_[track]) {
    PcmSink* sink = track == 0 ? movieSound_ : files_[track].get();
    if (sink != nullptr && !sink->takePcm(data, size)) {
      refused_[track] = true;
      fail(track == 0 ? EIO : ENOSPC);
    }
  }
  counts_[track] += static_cast<int64_t>(size);
  return counts_[track];
}

int WavTrackOutput::finish() {
  for (int t = 1; t < kMpegAudioTracks; ++t) {
    if (!files_[t]) continue;
    bool replaced = false;
    const int error = files_[t]->finish(&replaced);
    if (error != 0) {
      mpeg2Debug("Cannot write %s, errno %d\n", trackPath(basePath_, t).c_str(), error);
      fail(error);
    }
    if (replaced) mpeg2Debug("Replaced %s\n", trackPath(basePath_, t).c_str());
    replacedAny_ = replacedAny_ || replaced;
    files_[t].reset();
  }
  return error_;
}

}  // namespace kelvo
