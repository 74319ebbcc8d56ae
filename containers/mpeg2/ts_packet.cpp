#include "containers/mpeg2/ts_packet.h"

#include "containers/mpeg2/mpeg2_debug.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "core/byte_order.h"

namespace kelvo {
namespace {

constexpr size_t kTsHeaderBytes = 4;

}  // namespace

TsParse parseTsPacket(const uint8_t* p, TsPacket& out) {
  out = TsPacket{};
  const uint16_t word = readBE16(p + 1);
  out.transportError = (word & 0x8000) != 0;
  if (out.transportError) return TsParse::kTransportError;
  out.payloadUnitStart = (word & 0x4000) != 0;
  out.priority = (word & 0x2000) != 0;
  out.pid = word & 0x1FFF;
  out.scrambling = p[3] >> 6;
  out.adaptationControl = (p[3] >> 4) & 3;
  out.continuityCounter = p[3] & 0x0F;
  if (out.adaptationControl == 0) return TsParse::kNoPayload;

  size_t offset = kTsHeaderBytes;
  if (out.adaptationControl >= 2) {
    out.adaptationLength = p[offset++];
    if (static_cast<size_t>(out.adaptationLength) > kTsPacketBytes - offset) {
      mpeg2Debug("Header size exceeds packet size\n");
      return TsParse::kHeaderTooBig;
    }
    if (out.adaptationLength > 0) {
      // The flags; PCR and OPCR (and the rest of the field) lie inside its length and are not
      // used, so the field is passed over whole.
      out.adaptationFlags = p[offset];
      out.randomAccess = (out.adaptationFlags & 0x40) != 0;
    }
    offset += static_cast<size_t>(out.adaptationLength);
  }
  if (out.adaptationControl == 2 || offset >= kTsPacketBytes) return TsParse::kNoPayload;
  out.payloadOffset = offset;
  out.payloadSize = kTsPacketBytes - offset;
  return TsParse::kPayload;
}

bool readTsPacket(MpegStreamReader& reader, uint8_t* packet) {
  int b;
  do {
    b = reader.readByte();
    if (b < 0) return false;
  } while (b != kTsSyncByte);
  packet[0] = kTsSyncByte;
  return reader.readBytes(packet + 1, kTsPacketBytes - 1) == kTsPacketBytes - 1;
}

bool looksLikeTransportStream(const uint8_t* head, size_t size) {
  for (size_t i = 0; i <= kTsDetectLastOffset && i + 2 * kTsPacketBytes < size; ++i) {
    if (head[i] == kTsSyncByte && head[i + kTsPacketBytes] == kTsSyncByte &&
        head[i + 2 * kTsPacketBytes] == kTsSyncByte)
      return true;
  }
  return false;
}

bool detectTransportStream(const MpegStreamReader& reader, MpegStreamState& state) {
  uint8_t head[kTsDetectBytes];
  return detectTransportStream(head, reader.peekAt(0, head, sizeof head), state);
}

bool detectTransportStream(const uint8_t* head, size_t size, MpegStreamState& state) {
  if (!looksLikeTransportStream(head, size < kTsDetectBytes ? size : kTsDetectBytes)) return false;
  state.streamForm = kMpegTransportStream;
  state.videoPid = kHdvVideoPid;
  state.audioPid = kHdvAudioPid;
  mpeg2Debug("Found MPEG2TS! (stream flag %d)\n", state.streamForm);
  return true;
}

}  // namespace kelvo
