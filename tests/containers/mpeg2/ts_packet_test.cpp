// Transport packets as a table: the four adaptation-field controls, the error indicator, an
// adaptation field longer than its packet; the sync search; detection by three sync bytes.
#include "containers/mpeg2/ts_packet.h"

#include <gtest/gtest.h>

#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "tests/containers/mpeg2/mpeg2_test_util.h"

namespace kelvo::test {
namespace {

struct PacketCase {
  const char* desc;
  TsOptions options;
  size_t payloadBytes;  // bytes offered to the builder
  TsParse want;
  size_t wantOffset;
  size_t wantSize;
  bool wantRandomAccess;
  bool wantTooBigLine;
};

TEST(TsPacket, ParsesEachHeaderForm) {
  const PacketCase cases[] = {
      {"payload only", {false, true, 1}, 184, TsParse::kPayload, 4, 184, false, false},
      {"no payload (control 0)", {false, false, 0}, 184, TsParse::kNoPayload, 0, 0, false, false},
      {"adaptation field only",
       {false, false, 2, -1, 0x10},
       0,
       TsParse::kNoPayload,
       0,
       0,
       false,
       false},
      {"both, field of 0 bytes leaves 183",
       {false, true, 3, 0},
       183,
       TsParse::kPayload,
       5,
       183,
       false,
       false},
      {"both, PCR and random access",
       {false, true, 3, 7, 0x50},
       176,
       TsParse::kPayload,
       12,
       176,
       true,
       false},
      {"both, field fills the packet",
       {false, false, 3, 183, 0x40},
       0,
       TsParse::kNoPayload,
       0,
       0,
       true,
       false},
      {"field of 184 bytes is longer than the packet",
       {false, false, 3, 184},
       0,
       TsParse::kHeaderTooBig,
       0,
       0,
       false,
       true},
      {"field of 255 bytes with control 2",
       {false, false, 2, 255},
       0,
       TsParse::kHeaderTooBig,
       0,
       0,
       false,
       true},
      {"error indicator set", {true, true, 1}, 184, TsParse::kTransportError, 0, 0, false, false},
      {"error indicator with an oversize field",
       {true, false, 3, 250},
       0,
       TsParse::kTransportError,
       0,
       0,
       false,
       false},
  };
  for (const PacketCase& c : cases) {
    SCOPED_TRACE(c.desc);
    Bytes payload(c.payloadBytes);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
    const Bytes p = tsPacket(0x810, payload, c.options);
    ASSERT_EQ(p.size(), kTsPacketBytes);
    DebugCapture debug;
    TsPacket ts;
    EXPECT_EQ(parseTsPacket(p.data(), ts), c.want);
    EXPECT_EQ(debug.count("Header size exceeds packet size\n"), c.wantTooBigLine ? 1 : 0);
    if (c.want == TsParse::kTransportError) continue;
    EXPECT_EQ(ts.pid, 0x810);
    EXPECT_EQ(ts.adaptationControl, c.options.adaptationControl);
    EXPECT_EQ(ts.randomAccess, c.wantRandomAccess);
    if (c.want != TsParse::kPayload) continue;
    EXPECT_EQ(ts.payloadUnitStart, c.options.unitStart);
    EXPECT_EQ(ts.payloadOffset, c.wantOffset);
    EXPECT_EQ(ts.payloadSize, c.wantSize);
    EXPECT_EQ(p[ts.payloadOffset], 0);  // the first payload byte the builder wrote
  }
}

TEST(TsPacket, SyncSearchSkipsBytesUntilASyncByte) {
  Bytes stream = {0x00, 0x12, 0xFF};  // garbage in front
  Bytes first = tsPacket(0x100, Bytes(184, 0xAA));
  Bytes second = tsPacket(0x101, Bytes(184, 0xBB));
  append(stream, first);
  stream.push_back(0x33);  // one stray byte between packets
  append(stream, second);
  stream.resize(2 * kMpegBlockBytes, 0);  // whole blocks, so nothing is held back
  MpegStreamReader reader;
  reader.openBytes(stream.data(), stream.size());
  uint8_t packet[kTsPacketBytes];
  ASSERT_TRUE(readTsPacket(reader, packet));
  EXPECT_EQ(Bytes(packet, packet + kTsPacketBytes), first);
  ASSERT_TRUE(readTsPacket(reader, packet));
  EXPECT_EQ(Bytes(packet, packet + kTsPacketBytes), second);
  EXPECT_FALSE(readTsPacket(reader, packet));  // zeros to the end
  EXPECT_TRUE(reader.atEnd());
}

TEST(TsPacket, DetectionNeedsThreeSyncBytesFromOffset459AtMost) {
  for (size_t offset : {size_t{0}, size_t{1}, size_t{459}, size_t{460}}) {
    SCOPED_TRACE(offset);
    Bytes file(4096, 0);
    for (int k = 0; k < 3; ++k) file[offset + 188 * k] = 0x47;
    MpegStreamReader reader;
    reader.openBytes(file.data(), file.size());
    MpegStreamState state;
    DebugCapture debug;
    const bool found = detectTransportStream(reader, state);
    EXPECT_EQ(found, offset <= 459);
    EXPECT_EQ(state.streamForm, found ? kMpegTransportStream : kMpegElementaryStream);
    EXPECT_EQ(debug.count("Found MPEG2TS! (stream flag 2)\n"), found ? 1 : 0);
    if (found) {
      EXPECT_EQ(state.videoPid, 0x810);
      EXPECT_EQ(state.audioPid, 0x814);
    }
  }
  // Two sync bytes 188 apart are not enough, nor three at another spacing.
  Bytes two(1023, 0);
  two[10] = two[198] = 0x47;
  EXPECT_FALSE(looksLikeTransportStream(two.data(), two.size()));
  Bytes spaced(1023, 0);
  spaced[0] = spaced[204] = spaced[408] = 0x47;
  EXPECT_FALSE(looksLikeTransportStream(spaced.data(), spaced.size()));
  // A file too short for the third sync byte is not read past its end.
  Bytes shortFile(300, 0x47);
  EXPECT_FALSE(looksLikeTransportStream(shortFile.data(), shortFile.size()));
}

}  // namespace
}  // namespace kelvo::test
