// Transport-stream packets: the sync search, the header and adaptation field of one 188-byte
// packet, and the detection of a transport stream by three sync bytes 188 apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

class MpegStreamReader;
struct MpegStreamState;

inline constexpr size_t kTsPacketBytes = 188;
inline constexpr uint8_t kTsSyncByte = 0x47;
// Bytes detection looks at, and the last offset it tries for the first of the three sync bytes.
inline constexpr size_t kTsDetectBytes = 1023;
inline constexpr size_t kTsDetectLastOffset = 459;

enum class TsParse {
  kPayload,         // the packet carries payloadSize bytes at payloadOffset
  kNoPayload,       // adaptation field control 0 or 2, or nothing left behind the field
  kTransportError,  // the error indicator is set: the rest of the packet is not looked at
  kHeaderTooBig,    // the adaptation field is longer than the packet
};

struct TsPacket {
  bool transportError = false;
  bool payloadUnitStart = false;
  bool priority = false;
  uint16_t pid = 0;
  int scrambling = 0;
  int adaptationControl = 0;  // 0 none, 1 payload only, 2 adaptation field only, 3 both
  int continuityCounter = 0;  // read, not checked
  int adaptationLength = -1;  // -1 when there is no adaptation field
  uint8_t adaptationFlags = 0;
  bool randomAccess = false;
  size_t payloadOffset = 0;
  size_t payloadSize = 0;
};

// Parses one packet (kTsPacketBytes bytes at p, sync byte first). An adaptation field longer
// than the bytes left in the packet sends "Header size exceeds packet size\n" to the debug output.
TsParse parseTsPacket(const uint8_t* p, TsPacket& out);

// Passes bytes until a sync byte and reads the packet it begins into packet (kTsPacketBytes).
// False at the end of the stream.
bool readTsPacket(MpegStreamReader& reader, uint8_t* packet);

// True when, for some offset up to kTsDetectLastOffset, the bytes there, 188 and 376 further on
// are all sync bytes (within the size bytes given).
bool looksLikeTransportStream(const uint8_t* head, size_t size);

// Reads the first kTsDetectBytes of the source. For a transport stream sets the form and the
// camera PIDs, sends "Found MPEG2TS! (stream flag %d)\n" and returns true; the caller restarts
// the reader at the start. Leaves state alone otherwise.
bool detectTransportStream(const MpegStreamReader& reader, MpegStreamState& state);
// The same on the first bytes of a source, size of them given (at most kTsDetectBytes are used).
bool detectTransportStream(const uint8_t* head, size_t size, MpegStreamState& state);

}  // namespace kelvo
