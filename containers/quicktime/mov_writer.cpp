#include "containers/quicktime/mov_writer.h"

#include <algorithm>

#include "containers/quicktime/mov_atom_buffer.h"
#include "containers/quicktime/mov_movie_atoms.h"
#include "core/output_file.h"
#include "core/byte_order.h"
#include "core/result_codes.h"

namespace kelvo {

namespace {

// Timecode definition flags.
constexpr uint32_t kTimecodeDropFrame = 1, kTimecode24HourMax = 2;

// The file starts with a file type atom, then an 8-byte 'wide' atom that the media data
// atom's header grows into when its size needs 64 bits, then that header.
void writeFileStart(OutputFile& file) {
  MovAtomBuffer start;
  const size_t ftyp = start.begin(FourCC("ftyp"));
  start.fourcc(FourCC("qt  "));
  start.u32(0x20050300);
  start.fourcc(FourCC("qt  "));
  start.end(ftyp);
  start.end(start.begin(FourCC("wide")));
  start.end(start.begin(FourCC("mdat")));  // its size is patched when the movie is stored
  file.append(start.data().data(), start.size());
}

constexpr int64_t kFileStartSize = 20;  // the 'ftyp' atom; 'wide' follows

}  // namespace

std::unique_ptr<MovWriter> MovWriter::createMovieFile(const std::string& path,
                                                      int32_t movieTimeScale, int* result,
                                                      const MovWriterOptions& options) {
  int ignored = 0;
  if (!result) result = &ignored;
  if (movieTimeScale < 1) {
    *result = kErrBadParam;
    return nullptr;
  }
  auto file = OutputFile::create(path);
  if (!file) {
    *result = kErrFile;
    return nullptr;
  }
  writeFileStart(*file);
  if (!file->good()) {
    *result = kErrFile;
    return nullptr;
  }
  *result = kNoErr;
  return std::unique_ptr<MovWriter>(new MovWriter(std::move(file), movieTimeScale, options));
}

MovWriter::MovWriter(std::unique_ptr<OutputFile> file, int32_t movieTimeScale,
                     const MovWriterOptions& options)
    : file_(std::move(file)), movieTimeScale_(movieTimeScale), options_(options) {
  mdatStart_ = kFileStartSize;
  tracks_.reserve(4);
}

MovWriter::~MovWriter() = default;

int MovWriter::newTrack(FourCC mediaType, int32_t timeScale, TrackId* track) {
  if (closed_) return kErrBadParam;
  if (!file_->good()) return kErrFile;
  if (timeScale < 1 || !track) return kErrBadParam;
  MovTrack t;
  t.mediaType = mediaType;
  t.id = static_cast<uint32_t>(tracks_.size()) + 1;
  t.timeScale = timeScale;
  tracks_.push_back(std::move(t));
  *track = static_cast<TrackId>(tracks_.size()) - 1;
  return kNoErr;
}

int MovWriter::newVideoTrack(const MovVideoFormat& format, int32_t mediaTimeScale, TrackId* track) {
  if (format.width < 1 || format.height < 1 || format.width > 0xFFFF || format.height > 0xFFFF)
    return kErrBadParam;
  int r = newTrack(FourCC("vide"), mediaTimeScale, track);
  if (r == kNoErr) tracks_.back().video = format;
  return r;
}

namespace {

// The sound layouts a sound track can hold.
bool validSoundFormat(const MovSoundFormat& f) {
  if (f.channels < 1 || f.channels > 0xFFFF || f.sampleRate < 1) return false;
  const int bits = f.bitsPerSample;
  if (f.format == FourCC("lpcm")) {
    // Packed samples only: each sample frame is channels x bits / 8 bytes.
    if ((f.lpcmFlags & kMovLpcmPacked) == 0) return false;
    if (bits < 8 || bits > 64 || bits % 8 != 0 || f.sampleRate > INT32_MAX) return false;
    return (f.lpcmFlags & kMovLpcmFloat) == 0 || bits == 32 || bits == 64;
  }
  // The other descriptions hold the rate as 16.16 fixed point.
  if (f.sampleRate > 0xFFFF) return false;
  if (f.format == FourCC("raw ")) return bits == 8;
  if (f.format == FourCC("sowt") || f.format == FourCC("twos"))
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
  return false;
}

}  // namespace

int MovWriter::newSoundTrack(const MovSoundFormat& format, TrackId* track) {
  if (!validSoundFormat(format)) return kErrBadParam;
  int r = newTrack(FourCC("soun"), static_cast<int32_t>(format.sampleRate), track);
  if (r == kNoErr) tracks_.back().sound = format;
  return r;
}

int MovWriter::addMediaSample(TrackId track, const void* data, size_t size, uint32_t duration,
                              uint32_t sampleCount, bool sync) {
  if (closed_ || track < 0 || static_cast<size_t>(track) >= tracks_.size()) return kErrBadParam;
  if (!file_->good()) return kErrFile;
  MovTrack& t = tracks_[static_cast<size_t>(track)];
  if (t.mediaType == FourCC("tmcd")) return kErrBadParam;  // its one sample is the writer's
  if (sampleCount == 0 || size == 0 || !data || size % sampleCount != 0) return kErrBadParam;
  const uint64_t bytesEach = size / sampleCount;
  if (bytesEach > UINT32_MAX) return kErrBadParam;
  if (t.mediaType == FourCC("soun")) {
    const uint64_t frameBytes =
        static_cast<uint64_t>(t.sound.channels) * static_cast<uint64_t>(t.sound.bitsPerSample / 8);
    if (bytesEach != frameBytes) return kErrBadParam;
  }
  const int64_t offset = file_->position();
  if (!file_->append(data, size)) return kErrFile;
  t.samples.addChunk(static_cast<uint64_t>(offset), sampleCount, static_cast<uint32_t>(bytesEach),
                     duration, sync);
  return kNoErr;
}

int MovWriter::addTimecodeTrack(TrackId videoTrack, int32_t timeScale, int32_t frameDuration,
                                const MovTimecode& start) {
  if (closed_ || videoTrack < 0 || static_cast<size_t>(videoTrack) >= tracks_.size())
    return kErrBadParam;
  if (tracks_[static_cast<size_t>(videoTrack)].mediaType != FourCC("vide") || tcSampleTrack_ >= 0)
    return kErrBadParam;
  const int fps = timecodeFramesPerSecond(timeScale, frameDuration);
  if (fps < 1 || fps > 255) return kErrBadParam;
  const uint32_t videoWidth =
      static_cast<uint32_t>(std::max(tracks_[static_cast<size_t>(videoTrack)].video.trackWidth,
                                     tracks_[static_cast<size_t>(videoTrack)].video.width));

  TrackId tc = -1;
  int r = newTrack(FourCC("tmcd"), movieTimeScale_, &tc);
  if (r != kNoErr) return r;
  MovTrack& t = tracks_.back();
  t.tcTimeScale = timeScale;
  t.tcFrameDuration = frameDuration;
  t.tcFramesPerSecond = fps;
  t.tcFlags = (start.dropFrame ? kTimecodeDropFrame : 0) | kTimecode24HourMax;
  t.tcWidth = videoWidth;
  tracks_[static_cast<size_t>(videoTrack)].timecodeTrackId = t.id;

  // The one sample: the start frame number, big-endian. Its duration, the movie's, is known
  // when the movie is stored.
  uint8_t sample[4];
  writeBE32(sample, static_cast<uint32_t>(timecodeToFrameNumber(start, fps)));
  tcSampleOffset_ = file_->position();
  tcSampleTrack_ = tc;
  if (!file_->append(sample, sizeof sample)) return kErrFile;
  return kNoErr;
}

uint64_t MovWriter::mediaDuration(TrackId track) const {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return 0;
  return tracks_[static_cast<size_t>(track)].samples.duration();
}

uint64_t MovWriter::movieDuration() const {
  uint64_t d = 0;
  for (const MovTrack& t : tracks_)
    if (t.mediaType != FourCC("tmcd"))
      d = std::max(d, rescaleDuration(t.samples.duration(), t.timeScale, movieTimeScale_));
  return d;
}

bool MovWriter::finishMediaData() {
  // mdat runs from its header to the end of the samples.
  const int64_t end = file_->position();
  const uint64_t headerPos = static_cast<uint64_t>(mdatStart_) + 8;
  const uint64_t size = static_cast<uint64_t>(end) - headerPos;
  uint8_t header[16];
  if (size <= options_.largeOffsetLimit && size <= UINT32_MAX) {
    writeBE32(header, static_cast<uint32_t>(size));
    return file_->patch(static_cast<int64_t>(headerPos), header, 4);
  }
  // A 64-bit size: the header takes the place of the 'wide' atom and covers it.
  writeBE32(header, 1);
  std::copy_n("mdat", 4, header + 4);
  const uint64_t wideSize = static_cast<uint64_t>(end) - static_cast<uint64_t>(mdatStart_);
  writeBE32(header + 8, static_cast<uint32_t>(wideSize >> 32));
  writeBE32(header + 12, static_cast<uint32_t>(wideSize));
  return file_->patch(mdatStart_, header, sizeof header);
}

int MovWriter::addMovieResource() {
  if (closed_) return kErrBadParam;
  closed_ = true;
  if (!file_->good()) {
    file_->close();
    return kErrFile;
  }
  if (tcSampleTrack_ >= 0) {
    const uint64_t d = movieDuration();
    tracks_[static_cast<size_t>(tcSampleTrack_)].samples.addChunk(
        static_cast<uint64_t>(tcSampleOffset_), 1, 4,
        static_cast<uint32_t>(std::min<uint64_t>(d, UINT32_MAX)), true);
  }
  bool largeOffsets = false;
  for (const MovTrack& t : tracks_)
    largeOffsets = largeOffsets || t.samples.needsLargeOffsets(
                                       std::min<uint64_t>(options_.largeOffsetLimit, UINT32_MAX));
  bool ok = finishMediaData();
  MovAtomBuffer moov;
  writeMovieAtom(moov, movieTimeScale_, tracks_, largeOffsets);
  ok = file_->append(moov.data().data(), moov.size()) && ok;
  ok = file_->close() && ok;
  return ok ? kNoErr : kErrFile;
}

}  // namespace kelvo
