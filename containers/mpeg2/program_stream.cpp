// Program streams (DVD VOB): the start-code walk that hands out video PES payloads and passes
// everything else over, to the private-stream audio, or (for an owner that takes it) MPEG audio
// to the audio output.
#include <cstring>

#include "containers/mpeg2/mpeg_audio_output.h"
#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/pes_header.h"
#include "core/byte_order.h"

namespace kelvo {
namespace {

constexpr uint8_t kPackHeader = 0xBA;
constexpr uint8_t kSystemHeader = 0xBB;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kPrivateStream2 = 0xBF;
constexpr uint8_t kVideoStream = 0xE0;
// A pack header is passed over by this much; the start-code search then runs on past the rest
// of it (its stuffing bytes are 0xFF, and marker bits keep its clock fields from holding a code).
constexpr int64_t kPackSkip = 8;

// Searches the next start code 00 00 01 xx; its id, or -1 at the end of the stream.
int nextStartCode(MpegStreamReader& reader) {
  uint32_t code = 0xFFFFFFFF;
  while ((code & 0xFFFFFF00) != 0x00000100) {
    const int b = reader.readByte();
    if (b < 0) return -1;
    code = (code << 8) | static_cast<uint32_t>(b);
  }
  return static_cast<int>(code & 0xFF);
}

// Passes over a PES packet by its length. False at the end of the stream.
bool skipByLength(MpegStreamReader& reader) {
  uint8_t length[2];
  if (reader.readBytes(length, 2) != 2) return false;
  return reader.skipBytes(readBE16(length));
}

// Reads the PES packet behind its stream id (the length field and the bytes it counts) into
// the reader's payload buffer. Returns the bytes read, 0 at the end of the stream.
size_t readPesPacket(MpegStreamReader& reader) {
  uint8_t* buffer = reader.payloadBuffer();
  if (reader.readBytes(buffer, 2) != 2) return 0;
  const size_t length = readBE16(buffer);
  if (reader.readBytes(buffer + 2, length) != length) return 0;
  return 2 + length;
}

}  // namespace

int64_t nextProgramStreamPayload(MpegStreamReader& reader, MpegStreamState& state,
                                 MpegAudioOutput* audio) {
  for (;;) {
    const int id = nextStartCode(reader);
    if (id < 0) return 0;
    if (id == kPackHeader) {
      if (!reader.skipBytes(kPackSkip)) return 0;
      continue;
    }
    if (id == kPrivateStream1 || id == kVideoStream) {
      const size_t packet = readPesPacket(reader);
      if (packet == 0) return 0;
      uint8_t* buffer = reader.payloadBuffer();
      PesHeader pes;
      if (!parsePesHeader(buffer, packet, pes)) continue;  // a header longer than its packet
      uint8_t* payload = buffer + pes.headerBytes;
      const size_t size = packet - pes.headerBytes;
      if (id == kPrivateStream1) {
        if (pes.hasPts) state.audioPts = pes.pts;
        if (!takePrivateStream1(payload, size, state, audio)) return kMpegTrackFileFailed;
        continue;
      }
      if (pes.hasPts && !state.firstVideoPtsTaken) {
        state.firstVideoPts = pes.pts;
        state.firstVideoPtsTaken = true;
      }
      if (size == 0) continue;
      return static_cast<int64_t>(reader.setPayload(payload, size));
    }
    if (id >= kMpegAudioFirstId && id <= kMpegAudioLastId) {
      // The kind the driver warns of is that of the DVD's MPEG audio streams (0xC0-0xC7); an
      // output that takes MPEG audio gets every MPEG audio stream.
      if (id <= kMpegAudioLastDvdId) state.meetAudio(kMpegAudioMpeg);
      if (audio != nullptr && audio->takesMpegAudio()) {
        const size_t packet = readPesPacket(reader);
        if (packet == 0) return 0;
        const uint8_t* buffer = reader.payloadBuffer();
        PesHeader pes;
        if (parsePesHeader(buffer, packet, pes))
          audio->mpegAudioPacket(id, pes, buffer + pes.headerBytes, packet - pes.headerBytes);
        continue;
      }
    }
    if (id >= kSystemHeader) {
      // Navigation data (private stream 2), MPEG audio and every other stream.
      static_assert(kPrivateStream2 >= kSystemHeader);
      if (!skipByLength(reader)) return 0;
    }
    // Codes below 0xBB (a program end code, stray video codes) are passed over.
  }
}

}  // namespace kelvo
