// The video feed by stream form: blocks of an elementary stream, and the transport-stream
// packets on the video PID (the program-stream walk has a file of its own).
#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/ts_packet.h"

namespace kelvo {

int64_t nextTransportStreamPayload(MpegStreamReader& reader, MpegStreamState& state) {
  uint8_t packet[kTsPacketBytes];
  TsPacket ts;
  while (readTsPacket(reader, packet)) {
    if (parseTsPacket(packet, ts) != TsParse::kPayload || ts.pid != state.videoPid) continue;
    const uint8_t* payload = packet + ts.payloadOffset;
    PesCutter& cutter = state.videoCutter;
    const uint32_t before = cutter.headersDone();
    const size_t header = cutter.headerBytesIn(payload, ts.payloadSize, ts.payloadUnitStart);
    if (cutter.headersDone() != before && cutter.lastHasPts() && !state.firstVideoPtsTaken) {
      state.firstVideoPts = cutter.lastPts();
      state.firstVideoPtsTaken = true;
    }
    if (header == ts.payloadSize) continue;
    return static_cast<int64_t>(reader.setPayload(payload + header, ts.payloadSize - header));
  }
  return 0;
}

int64_t nextVideoPayload(MpegStreamReader& reader, MpegStreamState& state, MpegAudioOutput* audio) {
  switch (state.streamForm) {
    case kMpegProgramStream:
      return nextProgramStreamPayload(reader, state, audio);
    case kMpegTransportStream:
      return nextTransportStreamPayload(reader, state);
    default: {
      const uint8_t* block = nullptr;
      const size_t n = reader.takeBlock(block);
      return n == 0 ? 0 : static_cast<int64_t>(reader.setPayload(block, n));
    }
  }
}

}  // namespace kelvo
