// Fuzz target for the MPEG-2 demultiplexer: every input is read as an elementary, program and
// transport stream through the video feed (with private-stream audio taken and its tracks
// started), run through the transport-stream audio pre-processor, decoded as MPEG audio (libmad),
// read as a WAV file's chunks, and cut into PES headers; the video feed is also cut into frames
// at its start codes by the video worker's header reader.
// Nothing may crash, over-read, hand out a payload outside its buffer or loop without end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "containers/mpeg2/mp2_aiff_decode.h"
#include "containers/mpeg2/mpeg2_picture_reader.h"
#include "containers/mpeg2/mpeg_audio_output.h"
#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/pes_cutter.h"
#include "containers/mpeg2/pes_header.h"
#include "containers/mpeg2/ps_audio_extract.h"
#include "containers/mpeg2/ts_audio_extract.h"
#include "containers/mpeg2/ts_packet.h"
#include "containers/mpeg2/wav_file.h"

namespace {

struct TouchingAudio : kelvo::MpegAudioOutput {
  size_t sum = 0;
  uint8_t pcm[64] = {};
  bool openTrack(int track, int) override { return track != 5; }  // one track's file fails
  void routePcm(int, const uint8_t* data, size_t size) override {
    // The first and last byte of each piece: an over-read shows up, silence stays cheap.
    if (size > 0) sum += data[0] + data[size - 1];
  }
  void decodeAc3(int, const uint8_t* data, size_t size, const uint8_t*& out, size_t& n) override {
    for (size_t i = 0; i < size; ++i) sum += data[i];
    n = size < sizeof pcm ? size : sizeof pcm;
    out = pcm;
  }
};

// The pre-processor works on paths; in-memory files stand in for files on disk.
std::string memoryFile(const char* name) {
  const int fd = memfd_create(name, 0);
  return fd < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd);
}

bool writeInput(const std::string& path, const uint8_t* data, size_t size) {
  if (path.empty()) return false;
  const int fd = std::stoi(path.substr(path.rfind('/') + 1));
  if (ftruncate(fd, 0) != 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void feed(const uint8_t* data, size_t size, int form) {
  static kelvo::MpegStreamReader reader;  // one reader reused, as the worker does
  reader.openBytes(data, size);
  kelvo::MpegStreamState state;
  kelvo::detectTransportStream(reader, state);
  state.streamForm = form;
  state.audioWithFrames = state.processingActive = state.firstVideoPtsKnown = true;
  TouchingAudio audio;
  size_t sum = 0;
  for (int64_t n; (n = kelvo::nextVideoPayload(reader, state, &audio)) > 0;) {
    const uint8_t* begin = reader.readPtr();
    const uint8_t* end = reader.endPtr();
    if (end - begin != n || static_cast<size_t>(n) > kelvo::kMpegPayloadCapacity) __builtin_trap();
    for (const uint8_t* p = begin; p < end; ++p) sum += *p;
  }
  if (!reader.atEnd() && form != kelvo::kMpegProgramStream) __builtin_trap();

  // The same feed cut into frames: each frame lies inside the reader's buffer, and the reader
  // ends (every call either hands out bytes or reports the end).
  reader.openBytes(data, size);
  // One header reader for every input: its buffer is made once, as the worker's is.
  static kelvo::MpegStreamState frameState;
  static kelvo::Mpeg2PictureReader pictures(reader, frameState, nullptr);
  frameState = kelvo::MpegStreamState{};
  frameState.streamForm = form;
  pictures.restart();
  kelvo::Mpeg2PictureUnit unit;
  size_t frames = 0;
  while (pictures.next(unit) == kelvo::Mpeg2ReadResult::kPicture) {
    if (unit.size == 0 || unit.size > kelvo::Mpeg2PictureReader::kMaxUnitBytes + kelvo::kMpegPayloadCapacity)
      __builtin_trap();
    sum += unit.data[0] + unit.data[unit.size - 1];
    if (++frames > size) __builtin_trap();  // more frames than bytes: no end
  }
  const kelvo::Mpeg2SequenceInfo& s = pictures.sequence();
  if (pictures.sequenceSeen() && (s.codedWidth() < s.width || s.codedHeight() < s.height)) __builtin_trap();
  (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int form = 0; form <= 2; ++form) feed(data, size, form);

  static const std::string input = memoryFile("mpeg2-fuzz-input");
  static const std::string output = memoryFile("mpeg2-fuzz-output");
  if (writeInput(input, data, size)) {
    const kelvo::TsAudioResult r = kelvo::extractTsAudio(input, output);
    if (r.bytesOut < 0 || r.bytesOut > static_cast<int64_t>(size)) __builtin_trap();
    const kelvo::PsAudioResult p = kelvo::extractPsAudio(input, output);
    if (p.bytesOut < 0 || p.bytesOut > static_cast<int64_t>(size)) __builtin_trap();
    // The decoded sound is thrown away; only the decoding of damaged frames matters here.
    const kelvo::Mp2DecodeResult m = kelvo::decodeMp2ToAiff(input, "/dev/null");
    if (m.channels < 0 || m.channels > 2) __builtin_trap();
    const kelvo::WavInfo w = kelvo::readWavInfo(input);
    if (w.readable && w.dataOffset + w.dataBytes > size) __builtin_trap();
  }

  kelvo::PesHeader pes;
  if (kelvo::parsePesHeader(data, size, pes) && pes.headerBytes > size) __builtin_trap();
  kelvo::PesCutter cutter;
  for (size_t at = 0; at < size;) {
    const size_t n = 1 + data[at] % 23 < size - at ? 1 + data[at] % 23 : size - at;
    if (cutter.headerBytesIn(data + at, n, data[at] & 1) > n) __builtin_trap();
    at += n;
  }
  return 0;
}
