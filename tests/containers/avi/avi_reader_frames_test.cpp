// Reading frames: across OpenDML pieces, the repeat of the last frame, audio chunks handed on,
// chunks passed over, frames too large for the buffer, the audio transfer, seeking through both
// indexes, and the debug trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "containers/avi/avi_reader.h"
#include "core/messages.h"
#include "tests/containers/avi/avi_reader_test_util.h"

namespace kelvo::test {
namespace {

TEST(AviReaderFrames, ReadsEveryFrameAcrossPiecesThenRepeatsTheLast) {
  for (uint32_t perPiece : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(perPiece);
    AviSpec desc = smallClip(5);
    desc.framesPerPiece = perPiece;
    desc.withOdml = true;
    desc.withSuperIndex = perPiece != 0;
    AviFile f(buildAvi(desc));
    AviSource src;
    ASSERT_EQ(src.openAviSource(f.path), 0);
    ASSERT_EQ(src.frameCount(), 5u);
    int64_t code = 0;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(readFrame(src, &code), desc.frames[i]) << "frame " << i;
      EXPECT_EQ(code, static_cast<int64_t>(desc.frames[i].size()));
    }
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(readFrame(src, &code), desc.frames[4]);
      EXPECT_EQ(code, static_cast<int64_t>(desc.frames[4].size()));
    }
    EXPECT_EQ(src.framesRead(), 5u);
  }
}

TEST(AviReaderFrames, FramesPastTheDataEndWithZero) {
  AviSpec desc = smallClip(2);
  desc.mainTotalFrames = 5;  // the header promises more than the file holds
  AviFile f(buildAvi(desc));
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  int64_t code = 0;
  readFrame(src, &code);
  readFrame(src, &code);
  EXPECT_EQ(code, static_cast<int64_t>(desc.frames[1].size()));
  readFrame(src, &code);
  EXPECT_EQ(code, 0);
  readFrame(src, &code);
  EXPECT_EQ(code, 0);
}

TEST(AviReaderFrames, NoFrameToRepeatWhenNoneWasRead) {
  AviSpec desc = smallClip(0);
  desc.mainTotalFrames = 0;
  AviFile f(buildAvi(desc));
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  int64_t code = 1;
  readFrame(src, &code);
  EXPECT_EQ(code, 0);
}

TEST(AviReaderFrames, HandsPassedAudioOnOnlyWithASink) {
  AviSpec desc = smallClip(3);
  desc.audio[1].clear();  // no audio before frame 1
  AviFile f(buildAvi(desc));
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  CollectingAudio audio;
  int64_t code = 0;
  readFrame(src, &code, &audio);
  ASSERT_EQ(audio.chunks.size(), 1u);
  EXPECT_EQ(audio.chunks[0], desc.audio[0]);
  EXPECT_EQ(audio.ids[0], "01wb");
  readFrame(src, &code, nullptr);  // the pre-pass of a two-pass run: audio is not handed on
  EXPECT_EQ(readFrame(src, &code, nullptr), desc.frames[2]);
  EXPECT_EQ(audio.chunks.size(), 1u);
  // The chunk passed last is still in the reader's audio buffer.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(src.audioData()), src.audioBytes()), desc.audio[2]);
}

TEST(AviReaderFrames, OtherChunksInMoviArePassedOver) {
  AviSpec desc = smallClip(2);
  desc.moviExtra = chunk("JUNK", std::string(30, 'j')) + chunk("ix00", std::string(24, 'i')) +
                   list("rec ", "") + chunk("01tx", "subtitle");
  AviFile f(buildAvi(desc));
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  int64_t code = 0;
  EXPECT_EQ(readFrame(src, &code), desc.frames[0]);
  EXPECT_EQ(readFrame(src, &code), desc.frames[1]);
}

// Frames are '##dc', '##db' and, as capture tools name a Type 1 file's frames, '##__'.
TEST(AviReaderFrames, AnyStreamNumberAndDbAndCaptureToolChunksAreFrames) {
  const std::string hdrl =
      list("hdrl",
           avih(3, 4, 2) + list("strl", strh("vids", "DIB ", 1, 25) + strfVideo(4, 2, 24, "", 24)));
  const std::string movi =
      list("movi", chunk("03db", "first frame") + chunk("02wb", "sound") +
                       chunk("ab00", "not a frame") + chunk("ix__", "not a frame either") +
                       chunk("00dc", "second") + chunk("00__", "third"));
  AviFile f(riff("AVI ", hdrl + movi));
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  CollectingAudio audio;
  int64_t code = 0;
  EXPECT_EQ(readFrame(src, &code, &audio), "first frame");
  EXPECT_EQ(readFrame(src, &code, &audio), "second");
  EXPECT_EQ(readFrame(src, &code, &audio), "third");
  ASSERT_EQ(audio.ids.size(), 1u);
  EXPECT_EQ(audio.ids[0], "02wb");
}

TEST(AviReaderFrames, FrameLargerThanTheBufferIsRefusedAndPassedOver) {
  AviSpec desc = smallClip(3);
  desc.frames[1] = patternBytes(500, 9);
  AviFile f(buildAvi(desc));
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  int64_t code = 0;
  EXPECT_EQ(readFrame(src, &code, nullptr, 100), desc.frames[0]);
  readFrame(src, &code, nullptr, 100);
  EXPECT_EQ(code, kAviFrameTooLarge);
  EXPECT_EQ(readFrame(src, &code, nullptr, 100), desc.frames[2]);
}

// Frames of an uncompressed stream that stores its rows top-down come out bottom-up, whichever
// way they are read; other streams are delivered as stored.
TEST(AviReaderFrames, TopDownUncompressedFramesComeOutBottomUp) {
  struct Case {
    const char* name;
    int32_t width, height;
    std::string compression;
    std::string stored;  // one frame as stored
    std::string wanted;  // the same frame as delivered
    bool topDown;        // the stream counts as storing top-down rows
  } cases[] = {
      {"top-down", 2, -3, "", "aaaaaabbbbbbcccccc", "ccccccbbbbbbaaaaaa", true},
      {"top-down, rows padded to four bytes", 1, -3, "", "aaa_bbb_ccc_", "ccc_bbb_aaa_", true},
      {"not whole rows", 2, -3, "", "aaaaaabbbbbbccccc", "aaaaaabbbbbbccccc", true},
      {"bottom-up", 2, 3, "", "aaaaaabbbbbbcccccc", "aaaaaabbbbbbcccccc", false},
      {"compressed", 2, -3, "MJPG", "aaaaaabbbbbbcccccc", "aaaaaabbbbbbcccccc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string handler = c.compression.empty() ? "DIB " : c.compression;
    const std::string hdrl =
        list("hdrl", avih(2, c.width, 3) +
                         list("strl", strh("vids", handler, 1, 25, 2) +
                                          strfVideo(c.width, c.height, 24, c.compression, 18)));
    const uint32_t size = static_cast<uint32_t>(c.stored.size());
    const std::string frame = paddedChunk("00db", c.stored);
    const std::string movi = list("movi", frame + frame);
    const auto second = static_cast<uint32_t>(4 + frame.size());
    AviFile f(riff("AVI ", hdrl + movi +
                               idx1({{"00db", 0x10, 4, size}, {"00db", 0x10, second, size}})));
    AviSource src;
    ASSERT_EQ(src.openAviSource(f.path), 0);
    EXPECT_EQ(src.storesTopDownRows(), c.topDown);
    // The kept header matches what is delivered.
    EXPECT_EQ(src.bitmapHeader().height, c.topDown ? -c.height : c.height);
    int64_t code = 0;
    EXPECT_EQ(readFrame(src, &code), c.wanted);
    EXPECT_EQ(readFrame(src, &code), c.wanted);
    EXPECT_EQ(readFrame(src, &code), c.wanted) << "the last frame again";
    std::vector<uint8_t> buf(64);
    ASSERT_EQ(src.seekAviFrame(1), 1);
    const int64_t r = src.readCurrentAviFrame(buf.data(), buf.size());
    ASSERT_EQ(r, static_cast<int64_t>(size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), size), c.wanted) << "after a seek";
  }
}

TEST(AviReaderFrames, TransferHandsOnAllRemainingAudio) {
  AviSpec desc = smallClip(4);
  desc.framesPerPiece = 2;
  desc.audioAtEnd = patternBytes(24, 77);
  AviFile f(buildAvi(desc));
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  int64_t code = 0;
  readFrame(src, &code);  // passes audio 0
  CollectingAudio audio;
  EXPECT_EQ(src.transferAviAudio(audio), 1);
  ASSERT_EQ(audio.chunks.size(), 4u);
  EXPECT_EQ(audio.chunks[0], desc.audio[1]);
  EXPECT_EQ(audio.chunks[2], desc.audio[3]);
  EXPECT_EQ(audio.chunks[3], desc.audioAtEnd);
}

TEST(AviReaderFrames, TransferFailures) {
  AviSpec desc = smallClip(3);
  {
    AviFile f(buildAvi(desc));
    AviSource src;
    ASSERT_EQ(src.openAviSource(f.path), 0);
    CollectingAudio refusing;
    refusing.refuseFrom = 1;
    EXPECT_EQ(src.transferAviAudio(refusing), 0);
    EXPECT_EQ(refusing.chunks.size(), 1u);
  }
  {
    AviLayout lay;
    const std::string bytes = buildAvi(desc, &lay);
    AviFile f(bytes.substr(0, lay.audioPayloads[2] + 3));
    AviSource src;
    ASSERT_EQ(src.openAviSource(f.path), 0);
    CollectingAudio audio;
    EXPECT_EQ(src.transferAviAudio(audio), 0);
    EXPECT_EQ(audio.chunks.size(), 2u);
  }
  {
    AviFile f(buildAvi(desc) + riff("WAVE", chunk("01wb", "late")));
    AviSource src;
    ASSERT_EQ(src.openAviSource(f.path), 0);
    CollectingAudio audio;
    EXPECT_EQ(src.transferAviAudio(audio), 0);  // a piece that is not AVIX
    EXPECT_EQ(audio.chunks.size(), 3u);
  }
}

TEST(AviReaderSeek, SeeksThroughTheSuperIndexAcrossPieces) {
  AviSpec desc = smallClip(7);
  desc.framesPerPiece = 3;
  desc.withSuperIndex = true;
  desc.withOdml = true;
  desc.withIdx1 = false;
  AviFile f(buildAvi(desc));
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  std::vector<uint8_t> buf(1024);
  for (uint32_t n : {6u, 0u, 3u, 2u, 4u}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(src.seekAviFrame(n), 1);
    const int64_t r = src.readCurrentAviFrame(buf.data(), buf.size());
    ASSERT_EQ(r, static_cast<int64_t>(desc.frames[n].size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), r), desc.frames[n]);
  }
  EXPECT_EQ(src.seekAviFrame(7), 0);
  EXPECT_EQ(src.readCurrentAviFrame(buf.data(), buf.size()), 0);
  ASSERT_EQ(src.seekAviFrame(5), 1);
  EXPECT_EQ(src.readCurrentAviFrame(buf.data(), 10), kAviFrameTooLarge);
}

TEST(AviReaderSeek, SeeksThroughIdx1) {
  AviSpec desc = smallClip(4);
  desc.moviExtra = chunk("JUNK", "xxxx");
  AviFile f(buildAvi(desc));
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  ASSERT_EQ(src.superIndexCount(), 0u);
  std::vector<uint8_t> buf(1024);
  for (uint32_t n : {3u, 1u, 0u, 2u}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(src.seekAviFrame(n), 1);
    const int64_t r = src.readCurrentAviFrame(buf.data(), buf.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), std::max<int64_t>(r, 0)), desc.frames[n]);
  }
  EXPECT_EQ(src.seekAviFrame(4), 0);
  EXPECT_EQ(src.lastReachableFrame(), 4);
}

TEST(AviReaderSeek, FailsWithoutAnIndexOrWithAWrongOne) {
  AviSpec desc = smallClip(2);
  desc.withIdx1 = false;
  AviFile none(buildAvi(desc), "none.avi");
  AviSource src;
  ASSERT_EQ(src.openAviSource(none.path), 0);
  EXPECT_EQ(src.seekAviFrame(0), 0);

  // An idx1 entry pointing into the middle of a payload is not followed.
  const std::string hdrl = list("hdrl", avih(1, 4, 2));
  const std::string movi = list("movi", chunk("00dc", "payload!"));
  AviFile wrong(riff("AVI ", hdrl + movi + idx1({{"00dc", 0x10, 10, 8}})), "wrong.avi");
  ASSERT_EQ(src.openAviSource(wrong.path), 0);
  EXPECT_EQ(src.seekAviFrame(0), 0);
}

// The trace names each step; it is written in the current folder.
TEST(AviReaderDebugLog, PathMarkerWritesTheTrace) {
  TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  RecordingSink sink;
  installMessageSink(&sink);
  {
    AviSpec desc = smallClip(2);
    const std::string path = dir.file("quorviddebug clip.avi");
    writeFile(path, buildAvi(desc));
    AviSource src;
    ASSERT_EQ(src.openAviSource(path), 0);
    int64_t code = 0;
    readFrame(src, &code);
  }
  installMessageSink(nullptr);
  std::filesystem::current_path(previous);
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].text, "avidebug.txt will be created");
  const std::string trace = readFile(dir.file("avidebug.txt"));
  for (const char* line : {"Found RIFF chunk, Length is ", "Chunk is type AVI \n", "Get header list\n",
                           "Found avih chunk (61 76 69 68)\n", "Number of streams = 2\n",
                           "Enter strl\n", "End get strl\n", "End get header list\n",
                           "Chunk is type movi\n", "Found 01wb subchunk (30 31 77 62)\n",
                           "Reading frame 1 at "}) {
    EXPECT_NE(trace.find(line), std::string::npos) << line;
  }
}

TEST(AviReaderDebugLog, NoTraceWithoutTheMarker) {
  TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  AviFile f(buildAvi(smallClip(1)), "QuorvidDebug.avi");  // case as written
  AviSource src;
  EXPECT_EQ(src.openAviSource(f.path), 0);
  std::filesystem::current_path(previous);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "avidebug.txt"));
}

}  // namespace
}  // namespace kelvo::test
