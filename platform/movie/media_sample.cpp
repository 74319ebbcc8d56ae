// GetMediaSample: one picture, or a run of sound sample frames, read by media time.
#include <algorithm>

#include "platform/movie/dv_stream_sound.h"
#include "platform/movie/media_tables.h"
#include "platform/movie/movie_file.h"

namespace kelvo {

namespace {

// Makes room for size bytes of the file at pos; the buffer only ever grows. A stretch that
// reaches past the end of the file (a truncated movie, or a damaged table) is refused before
// anything is allocated for it.
int reserveBytes(std::vector<uint8_t>& buffer, int64_t pos, size_t size, int64_t fileSize) {
  if (pos < 0 || static_cast<int64_t>(size) > fileSize - pos) return kErrFile;
  if (buffer.size() >= size) return kNoErr;
  buffer.resize(size);
  return kNoErr;
}

}  // namespace

int Media::readCodedSample(int64_t decodeIndex, std::vector<uint8_t>& buffer, size_t& size) {
  size = 0;
  const auto& video = tables_->video;
  if (decodeIndex < 0 || decodeIndex >= static_cast<int64_t>(video.size())) return kErrEndOfData;
  const movie_detail::VideoEntry& e = video[static_cast<size_t>(decodeIndex)];
  int err = reserveBytes(buffer, e.pos, e.size, tables_->fileSize);
  if (err == kNoErr) err = readAt(e.pos, e.size, buffer.data());
  if (err == kNoErr) size = e.size;
  return err;
}

int Media::GetMediaSample(int64_t t, int64_t maxSamples, std::vector<uint8_t>& buffer,
                          MediaSample& sample) {
  sample = MediaSample{};
  if (t < 0) return kErrBadParam;
  movie_detail::MediaTables& m = *tables_;
  // DV frames carry unlocked sound too, whose count the frames decide, not the duration.
  if (m.dvSound)
    return maxSamples > 0 ? m.dvSound->read(t, maxSamples, buffer, sample) : kErrBadParam;
  if (t >= m.duration) return kErrEndOfData;

  if (m.type == MediaType::Video) {
    const int64_t k = sampleIndexAt(t);
    const int64_t d = m.decodeOfDisplay[static_cast<size_t>(k)];
    size_t size = 0;
    const int err = readCodedSample(d, buffer, size);
    if (err != kNoErr) return err;
    const int64_t next = k + 1 < static_cast<int64_t>(m.displayTime.size())
                             ? m.displayTime[static_cast<size_t>(k + 1)]
                             : m.duration;
    sample.size = size;
    sample.sampleIndex = k;
    sample.sampleTime = m.displayTime[static_cast<size_t>(k)];
    sample.duration = next - sample.sampleTime;
    sample.numSamples = 1;
    sample.keyFrame = m.video[static_cast<size_t>(d)].key;
    m.image.dataSize = size;
    return kNoErr;
  }

  if (m.type != MediaType::Sound) return kErrFormat;
  if (maxSamples <= 0) return kErrBadParam;

  const auto& runs = m.runs;
  // The run holding sample frame t.
  auto it =
      std::upper_bound(runs.begin(), runs.end(), t,
                       [](int64_t f, const movie_detail::SoundRun& r) { return f < r.firstFrame; });
  if (it == runs.begin()) return kErrEndOfData;
  size_t ri = static_cast<size_t>(it - runs.begin()) - 1;

  if (m.sound.compressed) {
    // A compressed sound is read a packet at a time, from the packet that holds t.
    const movie_detail::SoundRun& r = runs[ri];
    int err = reserveBytes(buffer, r.pos, r.size, m.fileSize);
    if (err == kNoErr) err = readAt(r.pos, r.size, buffer.data());
    if (err != kNoErr) return err;
    sample.size = r.size;
    sample.sampleIndex = sample.sampleTime = r.firstFrame;
    sample.duration = sample.numSamples = r.frames;
    return kNoErr;
  }

  const int64_t bpf = m.sound.bytesPerFrame;
  // No more than the file could hold, whatever a damaged table claims.
  const int64_t frames = std::min({maxSamples, m.soundFrames - t, m.fileSize / bpf});
  if (frames <= 0) return kErrFile;
  if (buffer.size() < static_cast<size_t>(frames * bpf))
    buffer.resize(static_cast<size_t>(frames * bpf));
  int err = kNoErr;
  int64_t done = 0;
  while (done < frames && ri < runs.size()) {
    const movie_detail::SoundRun& r = runs[ri];
    const int64_t from = t + done - r.firstFrame;
    const int64_t take = std::min(frames - done, r.frames - from);
    err = readAt(r.pos + from * bpf, static_cast<size_t>(take * bpf), buffer.data() + done * bpf);
    if (err != kNoErr) break;
    done += take;
    ++ri;
  }
  // Sound cut short by damage still delivers what was read before it.
  if (done == 0) return err != kNoErr ? err : kErrEndOfData;
  sample.size = static_cast<size_t>(done * bpf);
  sample.sampleIndex = sample.sampleTime = t;
  sample.duration = sample.numSamples = done;
  return kNoErr;
}

}  // namespace kelvo
