// Long outputs split into RIFF AVIX pieces: piece limits, per-piece indexes, super indexes.
#include <gtest/gtest.h>

#include "tests/containers/avi/avi_writer_test_util.h"

namespace kelvo::test {
namespace {

// Offsets of super index parts inside an indx payload.
constexpr int kEntriesInUse = 4, kFirstEntry = 24;

struct PieceCounts {
  size_t frames;
  size_t audioChunks;
};

// Checks the top-level pieces of f and returns the chunk counts of each movi list.
std::vector<PieceCounts> checkPieces(const ParsedAvi& f) {
  std::vector<PieceCounts> counts;
  uint64_t end = 0;
  for (size_t i = 0; i < f.top.size(); ++i) {
    const RiffChunk& piece = f.top[i];
    SCOPED_TRACE("piece " + std::to_string(i));
    EXPECT_EQ(piece.id, "RIFF");
    EXPECT_EQ(piece.listType, i == 0 ? "AVI " : "AVIX");
    EXPECT_EQ(piece.find("idx1") != nullptr, i == 0);  // idx1 only in the first piece
    const RiffChunk* movi = piece.find("LIST", "movi");
    if (movi == nullptr) {
      ADD_FAILURE() << "no movi list";
      counts.push_back({0, 0});
      continue;
    }
    EXPECT_EQ(movi->children.at(0).id, "ix00");
    PieceCounts c{0, 0};
    for (const RiffChunk& chunk : movi->children) {
      c.frames += chunk.id == "00db";
      c.audioChunks += chunk.id == "01wb";
    }
    EXPECT_EQ(movi->children.at(1).id, c.audioChunks ? "ix01" : "JUNK");
    EXPECT_EQ(f.u32(movi->children[0].payload() + 4), c.frames);
    counts.push_back(c);
    end = piece.offset + 8 + piece.size;
  }
  EXPECT_EQ(end, f.bytes.size());
  return counts;
}

// The (slot position, duration) pairs of a super index.
std::vector<std::pair<uint64_t, uint32_t>> superEntries(const ParsedAvi& f, int stream) {
  const uint64_t p = f.strl(stream).find("indx")->payload();
  std::vector<std::pair<uint64_t, uint32_t>> out;
  for (uint32_t i = 0; i < f.u32(p + kEntriesInUse); ++i)
    out.push_back({f.u64(p + kFirstEntry + 16 * i), f.u32(p + kFirstEntry + 16 * i + 12)});
  return out;
}

TEST(AviWriterPieces, TenThousandFramesMakeThreePieces) {
  TempDir dir;
  SinkScope messages;
  const std::string path = dir.file("long.avi");
  {
    AviWriter w;
    // DV NTSC header: 3500 frames per piece; the payloads themselves are kept tiny.
    ASSERT_EQ(w.beginDvAviOutput(path, 10000, false, 30000, 1001, false), 1);
    ASSERT_EQ(w.framesPerPiece(), 3500u);
    for (uint32_t n = 0; n < 10000; ++n) {
      auto frame = tinyFrame(n, 16);
      ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 16), 1) << n;
    }
    ASSERT_EQ(w.finishAviOutput(), 1);
    EXPECT_EQ(w.pieceNumber(), 3u);
  }
  EXPECT_TRUE(messages.sink.entries.empty());

  ParsedAvi f(path);
  ASSERT_FALSE(f.truncated);
  ASSERT_EQ(f.top.size(), 3u);
  auto counts = checkPieces(f);
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[0].frames, 3500u);
  EXPECT_EQ(counts[1].frames, 3500u);
  EXPECT_EQ(counts[2].frames, 3000u);

  auto video = superEntries(f, 0);
  ASSERT_EQ(video.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(video[i].first, f.movi(i).children[0].offset);
    EXPECT_EQ(video[i].second, counts[i].frames);
  }
  EXPECT_TRUE(superEntries(f, 1).empty());  // no audio was written

  // Totals across pieces, and idx1 listing the first piece only.
  EXPECT_EQ(f.u32(f.hdrl().find("avih")->payload() + 16), 10000u);
  EXPECT_EQ(f.u32(f.hdrl().find("LIST", "odml")->find("dmlh")->payload()), 10000u);
  EXPECT_EQ(f.top[0].find("idx1")->size, 3501u * 16);

  // The last frame is where the third piece's index says.
  const uint64_t ix = f.movi(2).children[0].payload();
  const uint64_t last = f.u64(ix + 12) + f.u32(ix + 24 + 8 * 2999);
  auto want = tinyFrame(9999, 16);
  EXPECT_EQ(f.text(last, 16), std::string(want.begin(), want.end()));
}

TEST(AviWriterPieces, LastChunkFillingAPieceIsNotClosedTwice) {
  struct Case {
    uint32_t frames;
    size_t pieces;
  } cases[] = {{3500, 1}, {3501, 2}, {7000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    TempDir dir;
    const std::string path = dir.file("exact.avi");
    {
      AviWriter w;
      ASSERT_EQ(w.beginRgbAviOutput(path, c.frames, 25, 1, 4, 4), 1);
      for (uint32_t n = 0; n < c.frames; ++n) {
        auto frame = tinyFrame(n);
        ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 48), 1);
      }
      ASSERT_EQ(w.finishAviOutput(), 1);
    }
    ParsedAvi f(path);
    ASSERT_FALSE(f.truncated);
    ASSERT_EQ(f.top.size(), c.pieces);
    auto counts = checkPieces(f);  // also checks each ix00 still lists its frames
    size_t total = 0;
    for (const auto& p : counts) total += p.frames;
    EXPECT_EQ(total, c.frames);
    // The movi list ends where the next chunk (idx1 or the piece end) begins.
    const RiffChunk& movi = f.movi(c.pieces - 1);
    const RiffChunk& piece = f.top.back();
    EXPECT_EQ(movi.offset + 8 + movi.size,
              c.pieces == 1 ? piece.find("idx1")->offset : piece.offset + 8 + piece.size);
    EXPECT_EQ(superEntries(f, 0).size(), c.pieces);
  }
}

TEST(AviWriterPieces, AudioChunkCountAlsoClosesAPiece) {
  // A 1920x1080 RGB header gives 172 chunks per piece; two audio blocks per frame reach that
  // count first, after 86 frames.
  TempDir dir;
  const std::string path = dir.file("audio.avi");
  const uint32_t blockBytes = 3204;  // 801 stereo samples
  {
    AviWriter w;
    w.setAudioFormat({2, 48000, 16});
    ASSERT_EQ(w.beginRgbAviOutput(path, 200, 24, 1, 1080, 1920), 1);
    ASSERT_EQ(w.framesPerPiece(), 172u);
    for (uint32_t n = 0; n < 200; ++n) {
      auto frame = tinyFrame(n, 20);
      auto block = audioBlock(n, blockBytes);
      ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 20), 1);
      ASSERT_EQ(w.writeAviAudioChunk(FourCC("01wb"), block.data(), blockBytes), 1);
      ASSERT_EQ(w.writeAviAudioChunk(FourCC("01wb"), block.data(), blockBytes), 1);
    }
    ASSERT_EQ(w.finishAviOutput(), 1);
    EXPECT_EQ(w.totalAudioSamples(), 400u * 801);
  }
  ParsedAvi f(path);
  ASSERT_FALSE(f.truncated);
  ASSERT_EQ(f.top.size(), 3u);
  auto counts = checkPieces(f);
  ASSERT_EQ(counts.size(), 3u);
  const size_t frames[] = {86, 86, 28};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(counts[i].frames, frames[i]);
    EXPECT_EQ(counts[i].audioChunks, 2 * frames[i]);
    // The audio index of each piece lists its blocks.
    const uint64_t ix = f.movi(i).children[1].payload();
    EXPECT_EQ(f.u32(ix + 4), 2 * frames[i]);
    EXPECT_EQ(f.text(ix + 8, 4), "01wb");
  }
  auto audio = superEntries(f, 1);
  ASSERT_EQ(audio.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(audio[i].first, f.movi(i).children[1].offset);
    EXPECT_EQ(audio[i].second, 2 * frames[i] * 801);
  }
  EXPECT_EQ(f.u32(f.strl(1).find("strh")->payload() + 32), 400u * 801);
}

}  // namespace
}  // namespace kelvo::test
