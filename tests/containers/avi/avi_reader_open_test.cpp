// Opening: result codes, the stream parameters the reader publishes, OpenDML pieces and 'dmlh',
// Type 1 detection, damaged input, the container probe.
#include <gtest/gtest.h>

#include <cstring>

#include "containers/avi/avi_reader.h"
#include "tests/containers/avi/avi_reader_test_util.h"

namespace kelvo::test {
namespace {

TEST(AviReaderOpen, PublishesStreamParameters) {
  AviSpec desc = smallClip(3);
  desc.rate = 30000;
  desc.scale = 1001;
  desc.channels = 1;
  desc.sampleRate = 32000;
  desc.bitsPerSample = 12;
  AviLayout lay;
  AviFile f(buildAvi(desc, &lay));
  AviSource src;
  uint32_t frames = 99;
  int continuation = 7;
  ASSERT_EQ(src.openAviSource(f.path, frames, continuation), 0);
  EXPECT_EQ(frames, 3u);
  EXPECT_EQ(continuation, 0);
  EXPECT_EQ(src.width(), 720u);
  EXPECT_EQ(src.height(), 480u);
  EXPECT_EQ(src.rate(), 30000u);
  EXPECT_EQ(src.scale(), 1001u);
  EXPECT_EQ(src.framesPerSecond(), 29);
  EXPECT_EQ(src.frameBytes(), 120000u);
  EXPECT_EQ(src.bitsPerPixel(), 24);
  EXPECT_EQ(src.audioChannels(), 1);
  EXPECT_EQ(src.audioSampleRate(), 32000);
  EXPECT_EQ(src.audioBitsPerSample(), 12);
  EXPECT_TRUE(src.isDv());
  EXPECT_FALSE(src.isUncompressed());
  EXPECT_FALSE(src.isInterleavedDv());
  EXPECT_EQ(src.handler(), FourCC("dvsd"));
  EXPECT_EQ(src.compression(), FourCC("dvsd"));
  EXPECT_EQ(src.moviDataStart(), static_cast<int64_t>(lay.moviDataStart));
  EXPECT_EQ(src.lastFrameBytes(), 120000u);  // the main header's suggested buffer size
}

// How the handler, compression and depth classify the video.
TEST(AviReaderOpen, ClassifiesVideo) {
  struct Case {
    const char* handler;
    const char* compression;
    uint16_t bits;
    bool dv, uncompressed;
    int result;
  } cases[] = {
      {"dvsd", "dvsd", 24, true, false, 0},
      {"DVSD", "", 24, true, false, 0},       // handler alone marks DV, compression clears raw
      {"", "DVSD", 24, true, false, 0},
      {"DIB ", "", 24, false, true, 0},
      {"", "", 24, false, true, 0},           // zero handler and compression
      {"    ", "    ", 24, false, true, 0},   // four spaces
      {"DIB ", "", 32, false, true, 6},       // 24 bits + alpha refused
      {"dvsd", "dvsd", 32, true, false, 0},   // depth matters only for raw video
      {"DIB ", "mjpg", 24, false, false, 0},  // a codec in the bitmap header
      {"MJPG", "MJPG", 24, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.handler) + "/" + c.compression + "/" + std::to_string(c.bits));
    AviSpec desc = smallClip(1);
    desc.handler = c.handler;
    desc.compression = c.compression;
    desc.bitCount = c.bits;
    AviFile f(buildAvi(desc));
    AviSource src;
    EXPECT_EQ(src.openAviSource(f.path), c.result);
    EXPECT_EQ(src.isDv(), c.dv);
    EXPECT_EQ(src.isUncompressed(), c.uncompressed);
    EXPECT_EQ(src.bitsPerPixel(), c.bits);
  }
}

TEST(AviReaderOpen, InterleavedStreamTypeMarksType1) {
  for (const char* type : {"iavs", "ivas"}) {
    AviSpec desc = smallClip(1);
    desc.videoType = type;
    desc.audioStream = false;
    AviFile f(buildAvi(desc));
    AviSource src;
    EXPECT_EQ(src.openAviSource(f.path), 0);
    EXPECT_TRUE(src.isInterleavedDv()) << type;
  }
}

TEST(AviReaderOpen, DmlhTotalReplacesMainHeaderCount) {
  AviSpec desc = smallClip(6);
  desc.framesPerPiece = 2;
  desc.withOdml = true;
  desc.withSuperIndex = true;
  AviFile f(buildAvi(desc));
  AviSource src;
  uint32_t frames = 0;
  int continuation = 0;
  ASSERT_EQ(src.openAviSource(f.path, frames, continuation), 0);
  EXPECT_EQ(src.mainHeader().totalFrames, 2u);
  EXPECT_EQ(frames, 6u);
  EXPECT_EQ(continuation, 1);
  EXPECT_EQ(src.superIndexCount(), 3u);
  EXPECT_EQ(src.superIndexEntry(2).duration, 2u);
}

// What a source publishes after an open, for comparing two opens of one file.
std::string describeOpen(AviSource& src, const std::string& path) {
  uint32_t frames = 0;
  int continuation = 0;
  const int code = src.openAviSource(path, frames, continuation);
  const AviWaveFormat& w = src.waveFormat();
  const AviBitmapHeader& b = src.bitmapHeader();
  std::string d =
      "code " + std::to_string(code) + " frames " + std::to_string(frames) + " " +
      std::to_string(src.width()) + "x" + std::to_string(src.height()) + " rate " +
      std::to_string(src.rate()) + "/" + std::to_string(src.scale()) + " fps " +
      std::to_string(src.framesPerSecond()) + " bpp " + std::to_string(src.bitsPerPixel()) +
      " bytes " + std::to_string(src.frameBytes()) + " dv " + std::to_string(src.isDv()) + " raw " +
      std::to_string(src.isUncompressed()) + " handler " + src.handler().str() + " bitmap " +
      std::to_string(b.width) + "x" + std::to_string(b.height) + "/" + b.compression.str() +
      " audio " + std::to_string(src.hasAudioStream()) + " " + std::to_string(w.formatTag) + "/" +
      std::to_string(src.audioChannels()) + "/" + std::to_string(src.audioSampleRate()) + "/" +
      std::to_string(src.audioBitsPerSample()) + "/" + std::to_string(w.blockAlign) + " last " +
      std::to_string(src.lastFrameBytes()) + " super " + std::to_string(src.superIndexCount()) +
      " main " + std::to_string(src.mainHeader().totalFrames) + "/" +
      std::to_string(src.mainHeader().width) + " vstrh " + src.videoStreamHeader().type.str() +
      "/" + std::to_string(src.videoStreamHeader().rate);
  src.closeAviSource();
  return d;
}

// Each open starts afresh: after a PAL file with sound, a file that lacks fields (a main header
// cut to 8 bytes, no stream headers, no sound) reads exactly as it reads alone.
TEST(AviReaderOpen, NothingOfThePreviousFileSurvivesTheNextOpen) {
  AviSpec pal = smallClip(2);
  pal.width = 720;
  pal.height = 576;
  pal.rate = 25;
  pal.scale = 1;
  pal.imageSize = 144000;
  pal.channels = 1;
  pal.sampleRate = 44100;
  pal.withSuperIndex = true;
  pal.withOdml = true;
  AviFile first(buildAvi(pal), "pal.avi");

  const std::string frame = chunk("00dc", patternBytes(64, 1));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"main header of 8 bytes",
       riff("AVI ", list("hdrl", chunk("avih", le32(40000) + le32(0))) + list("movi", frame))},
      {"no header list", riff("AVI ", list("movi", frame))},
      {"no sound", buildAvi([] {
         AviSpec d = smallClip(1);
         d.audioStream = false;
         return d;
       }())},
      {"a stream header of 8 bytes",
       riff("AVI ", list("hdrl", avih(1, 320, 240) + list("strl", chunk("strh", "vids    "))) +
                        list("movi", frame))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AviFile second(c.bytes, "second.avi");
    AviSource alone;
    const std::string expected = describeOpen(alone, second.path);
    AviSource batch;
    describeOpen(batch, first.path);
    EXPECT_EQ(describeOpen(batch, second.path), expected);
  }
}

TEST(AviReaderOpen, FreshSourceHasStartDefaults) {
  AviSource src;
  EXPECT_EQ(src.audioChannels(), 2);
  EXPECT_EQ(src.audioSampleRate(), 48000);
  EXPECT_EQ(src.audioBitsPerSample(), 16);
  EXPECT_EQ(src.bitsPerPixel(), 24);
  EXPECT_EQ(src.frameBytes(), 120000u);
  EXPECT_FALSE(src.isOpen());
}

TEST(AviReaderOpen, RefusesWhatIsNotAnAviFile) {
  const std::string good = buildAvi(smallClip(1));
  std::string wrongForm = good;
  std::memcpy(wrongForm.data() + 8, "WAVE", 4);
  std::string wrongId = good;
  std::memcpy(wrongId.data(), "RIFX", 4);
  struct Case {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {
      {"empty", "", 1},
      {"riff id only", "RIFF", 1},
      {"wrong form", wrongForm, 2},
      {"wrong id", wrongId, 2},
      {"text", "hello, this is not a movie at all", 2},
      {"no movi list", riff("AVI ", list("hdrl", avih(1, 720, 480))), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AviFile f(c.bytes);
    AviSource src;
    EXPECT_EQ(src.openAviSource(f.path), c.result);
  }
}

TEST(AviReaderOpen, UnopenablePathsGiveCode4) {
  TempDir dir;
  AviSource src;
  EXPECT_EQ(src.openAviSource(dir.file("missing.avi")), 4);
  EXPECT_EQ(src.openAviSource(dir.path().string()), 4);  // a folder
  EXPECT_FALSE(src.isOpen());
}

TEST(AviReaderOpen, ReadOnlySourceOpens) {
  AviFile f(buildAvi(smallClip(2)));
  std::filesystem::permissions(f.path, std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::replace);
  AviSource src;
  EXPECT_EQ(src.openAviSource(f.path), 0);
}

// A file cut anywhere opens with a failure code or reads frames up to the cut, and never reads
// beyond what is there.
TEST(AviReaderOpen, TruncatedFilesFailCleanly) {
  AviLayout lay;
  const std::string whole = buildAvi(smallClip(3), &lay);
  struct Case {
    const char* name;
    size_t cut;
    int openResult;
    int goodFrames;    // frames read before the failure
    int64_t lastRead;  // result of the read after them
  } cases[] = {
      {"inside RIFF size", 6, 1, 0, 0},
      {"inside form type", 10, 1, 0, 0},
      {"inside main header", 40, 1, 0, 0},
      {"inside stream list", 150, 1, 0, 0},
      {"behind movi type", lay.moviDataStart, 0, 0, 0},
      {"inside first audio header", lay.moviDataStart + 3, 0, 0, kAviReadError},
      {"inside first audio payload", lay.audioPayloads[0] + 5, 0, 0, kAviReadError},
      {"inside second frame", lay.framePayloads[1] + 10, 0, 1, kAviReadError},
      {"between chunks", lay.audioPayloads[2] - 8, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AviFile f(whole.substr(0, c.cut));
    AviSource src;
    ASSERT_EQ(src.openAviSource(f.path), c.openResult);
    if (c.openResult != 0) continue;
    int64_t code = 0;
    for (int i = 0; i < c.goodFrames; ++i) {
      readFrame(src, &code);
      EXPECT_GT(code, 0);
    }
    readFrame(src, &code);
    EXPECT_EQ(code, c.lastRead);
  }
}

// Sizes no real file has: every read stays inside the file and every call returns.
TEST(AviReaderOpen, ImpossibleSizesDoNotOverRead) {
  const std::string hdrl = list("hdrl", avih(2, 720, 480) +
                                            list("strl", strh("vids", "dvsd", 1001, 30000) +
                                                             strfVideo(720, 480, 24, "dvsd", 8)));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"huge frame chunk", riff("AVI ", hdrl + list("movi", chunkWithSize("00dc", 0xFFFFFFF0u, "abcd")))},
      {"huge audio chunk", riff("AVI ", hdrl + list("movi", chunkWithSize("01wb", 0x7FFFFFFFu, "abcd")))},
      {"huge header chunk", riff("AVI ", chunkWithSize("JUNK", 0xFFFFFFFFu, "x") + hdrl)},
      {"huge hdrl", chunkWithSize("RIFF", 0xFFFFFFFFu, "AVI " + chunkWithSize("LIST", 0xFFFFFFFFu, "hdrl"))},
      {"huge strf", riff("AVI ", list("hdrl", avih(1, 1, 1) + list("strl", chunkWithSize("strf", 0xFFFFFFF0u, "ab"))) + list("movi", ""))},
      {"indx count beyond chunk", riff("AVI ", list("hdrl", avih(1, 1, 1) + list("strl", strh("vids", "dvsd", 1, 25) + chunkWithSize("indx", 24, le16(4) + le16(0) + le32(0xFFFFFFFFu) + "00dc" + std::string(12, '\0')))) + list("movi", chunk("00dc", "abcd")))},
      {"zero-size lists", riff("AVI ", chunkWithSize("LIST", 0, "") + chunkWithSize("LIST", 2, "") + hdrl + list("movi", chunk("00dc", "abcd")))},
      {"negative piece size", riff("AVI ", hdrl + list("movi", chunk("00dc", "abcd"))) + chunkWithSize("RIFF", 2, "AVIX")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AviFile f(c.bytes);
    AviSource src;
    src.openAviSource(f.path);
    if (!src.isOpen()) continue;
    std::vector<uint8_t> buf(64);
    for (int i = 0; i < 4; ++i) {
      const int64_t r = src.readAviFrame(buf.data(), buf.size());
      EXPECT_LE(r, static_cast<int64_t>(buf.size()));
    }
    CollectingAudio audio;
    src.transferAviAudio(audio);
    for (uint32_t n = 0; n < 3; ++n) {
      if (src.seekAviFrame(n) == 1) {
        EXPECT_LE(src.readCurrentAviFrame(buf.data(), buf.size()), 64);
      }
    }
  }
}

TEST(AviReaderOpen, RandomBytesNeverCrash) {
  const std::string base = buildAvi(smallClip(4));
  TempDir dir;
  uint32_t x = 12345;
  for (int round = 0; round < 200; ++round) {
    std::string bytes = base;
    for (int k = 0; k < 8; ++k) {
      x = x * 1664525u + 1013904223u;
      bytes[(x >> 8) % bytes.size()] = static_cast<char>(x >> 24);
    }
    if (round % 4 == 0) bytes = patternBytes(64 + round * 7, round);  // not an AVI at all
    const std::string path = dir.file("garbage.avi");
    writeFile(path, bytes);
    AviSource src;
    src.openAviSource(path);
    std::vector<uint8_t> buf(256);
    for (int i = 0; i < 6; ++i) src.readAviFrame(buf.data(), buf.size());
    CollectingAudio audio;
    src.transferAviAudio(audio);
    src.seekAviFrame(static_cast<uint32_t>(round % 5));
    src.readCurrentAviFrame(buf.data(), buf.size());
  }
}

TEST(AviReaderOpen, ErrorMessages) {
  EXPECT_STREQ(aviErrorMessage(1), "End of file - part of AVI is missing");
  EXPECT_STREQ(aviErrorMessage(2), "AVI Format error\nThe DV-AVI does not conform to standard");
  EXPECT_STREQ(aviErrorMessage(3),
               "Non-DV compression - only DV-AVI and uncompressed AVI are supported");
  EXPECT_STREQ(aviErrorMessage(4),
               "Cannot open input file for read & write\nIf the file exists, check if the file is "
               "read-only\nand close any applications that may have created\nor are using this file");
  EXPECT_STREQ(aviErrorMessage(5), "Cannot create newmovie.avi file -- disk full or read-only drive?");
  EXPECT_STREQ(aviErrorMessage(6),
               "24 bit color + transparency not supported, use Millions of colors, not Millions+");
  EXPECT_STREQ(aviErrorMessage(0), "");
  EXPECT_STREQ(aviErrorMessage(42), "");
}

TEST(ProbeContainerKind, TellsMovieFilesFromOthers) {
  struct Case {
    const char* name;
    std::string bytes;
    int kind;
  } cases[] = {
      {"moov", std::string("\0\0\0\x10moov", 8) + "rest", 0},
      {"ftyp", std::string("\0\0\0\x18" "ftypqt  ", 12), 0},
      {"mdat", std::string("\0\0\0\x08mdat", 8), 0},
      {"wide", std::string("\0\0\0\x08wide", 8), 0},
      {"free", std::string("\0\0\0\x08" "free", 8), 0},
      {"skip", std::string("\0\0\0\x08skip", 8), 0},
      {"pnot", std::string("\0\0\0\x08pnot", 8), 0},
      {"jpeg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), 0},
      {"case matters", std::string("\0\0\0\x08MOOV", 8), 2},
      {"avi", buildAvi(smallClip(1)), 2},
      {"transport stream", std::string(188, 'G'), 2},
      {"seven bytes", "RIFF123", 4},
      {"empty", "", 4},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("probe.bin");
    writeFile(path, c.bytes);
    EXPECT_EQ(probeContainerKind(path), c.kind);
  }
  EXPECT_EQ(probeContainerKind(dir.file("none")), 4);
  EXPECT_EQ(probeContainerKind(dir.path().string()), 4);
}

}  // namespace
}  // namespace kelvo::test
