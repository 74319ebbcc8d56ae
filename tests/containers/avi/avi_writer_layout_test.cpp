// Layout of written AVI files, checked chunk by chunk against the fixed sizes and patches.
#include <gtest/gtest.h>

#include "tests/containers/avi/avi_writer_test_util.h"

namespace kelvo::test {
namespace {

// Offsets inside the avih and strh payloads.
constexpr int kAvihUsPerFrame = 0, kAvihFlags = 12, kAvihTotalFrames = 16, kAvihStreams = 24,
              kAvihBufferSize = 28, kAvihWidth = 32, kAvihHeight = 36;
constexpr int kStrhType = 0, kStrhHandler = 4, kStrhScale = 20, kStrhRate = 24,
              kStrhLength = 32, kStrhBufferSize = 36, kStrhSampleSize = 44;

// Checks a standard index chunk against the payload chunks it should list.
void expectStandardIndex(const ParsedAvi& f, const RiffChunk& ix, const std::string& id,
                         const std::string& chunkId, const std::vector<const RiffChunk*>& chunks) {
  SCOPED_TRACE(id);
  EXPECT_EQ(ix.id, id);
  EXPECT_EQ(ix.size, kAviIndexSlotSize);
  const uint64_t p = ix.payload();
  EXPECT_EQ(f.u16(p), 2u);
  EXPECT_EQ(f.bytes[p + 3], 1);  // index of chunks
  ASSERT_EQ(f.u32(p + 4), chunks.size());
  EXPECT_EQ(f.text(p + 8, 4), chunkId);
  const uint64_t base = f.u64(p + 12);
  if (!chunks.empty()) {
    EXPECT_EQ(base, chunks.front()->offset);
  }
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(base + f.u32(p + 24 + 8 * i), chunks[i]->payload()) << "entry " << i;
    EXPECT_EQ(f.u32(p + 28 + 8 * i), chunks[i]->size) << "entry " << i;
  }
}

std::vector<const RiffChunk*> chunksWithId(const RiffChunk& list, const std::string& id) {
  std::vector<const RiffChunk*> out;
  for (const RiffChunk& c : list.children)
    if (c.id == id) out.push_back(&c);
  return out;
}

TEST(AviWriterLayout, ShortClipWithInterleavedAudio) {
  TempDir dir;
  SinkScope messages;
  const std::string path = dir.file("out.avi");
  const uint32_t audioSizes[] = {6404, 6408, 6404, 6408, 6404};
  uint64_t samples = 0;
  {
    AviWriter w;
    w.setAudioFormat({2, 48000, 16});
    // Six frames announced, five written: the totals are patched to what was written.
    ASSERT_EQ(w.beginRgbAviOutput(path, 6, 30000, 1001, 4, 4), 1);
    for (uint32_t n = 0; n < 5; ++n) {
      auto frame = tinyFrame(n);
      auto audio = audioBlock(n, audioSizes[n]);
      ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 48), 1);
      ASSERT_EQ(w.writeAviAudioChunk(FourCC("01wb"), audio.data(), audioSizes[n]), 1);
      samples += audioSizes[n] / 4;
    }
    ASSERT_EQ(w.finishAviOutput(), 1);
    EXPECT_EQ(w.totalAudioSamples(), samples);
  }
  EXPECT_TRUE(messages.sink.entries.empty());

  ParsedAvi f(path);
  ASSERT_FALSE(f.truncated);
  ASSERT_EQ(f.top.size(), 1u);
  const RiffChunk& riff = f.top[0];
  EXPECT_EQ(riff.listType, "AVI ");
  EXPECT_EQ(riff.size + 8u, f.bytes.size());
  std::vector<std::string> order;
  for (const RiffChunk& c : riff.children) order.push_back(c.id + "/" + c.listType);
  EXPECT_EQ(order, (std::vector<std::string>{"LIST/hdrl", "LIST/INFO", "LIST/Tdat", "JUNK/",
                                             "LIST/movi", "idx1/"}));

  // Main header: fixed values and patched totals.
  const RiffChunk* avih = f.hdrl().find("avih");
  ASSERT_NE(avih, nullptr);
  const uint64_t a = avih->payload();
  EXPECT_EQ(avih->size, 56u);
  EXPECT_EQ(f.u32(a + kAvihUsPerFrame), 33367u);
  EXPECT_EQ(f.u32(a + kAvihFlags), 0x810u);
  EXPECT_EQ(f.u32(a + kAvihTotalFrames), 5u);
  EXPECT_EQ(f.u32(a + kAvihStreams), 2u);
  EXPECT_EQ(f.u32(a + kAvihBufferSize), 2u * 6408);
  EXPECT_EQ(f.u32(a + kAvihWidth), 4u);
  EXPECT_EQ(f.u32(a + kAvihHeight), 4u);

  const RiffChunk& video = f.strl(0);
  const uint64_t vs = video.find("strh")->payload();
  EXPECT_EQ(f.text(vs + kStrhType, 4), "vids");
  EXPECT_EQ(f.text(vs + kStrhHandler, 4), "DIB ");
  EXPECT_EQ(f.u32(vs + kStrhScale), 1001u);
  EXPECT_EQ(f.u32(vs + kStrhRate), 30000u);
  EXPECT_EQ(f.u32(vs + kStrhLength), 5u);
  EXPECT_EQ(f.u32(vs + kStrhBufferSize), 48u + 16);

  const RiffChunk& audioList = f.strl(1);
  EXPECT_EQ(audioList.size, 32360u);
  const uint64_t as = audioList.find("strh")->payload();
  EXPECT_EQ(f.text(as + kStrhType, 4), "auds");
  EXPECT_EQ(f.u32(as + kStrhScale), 4u);
  EXPECT_EQ(f.u32(as + kStrhRate), 192000u);
  EXPECT_EQ(f.u32(as + kStrhLength), samples);
  EXPECT_EQ(f.u32(as + kStrhBufferSize), 6408u + 16);
  EXPECT_EQ(f.u32(as + kStrhSampleSize), 4u);
  const RiffChunk* wave = audioList.find("strf");
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->size, 18u);
  EXPECT_EQ(f.u16(wave->payload()), 1u);
  EXPECT_EQ(f.u16(wave->payload() + 2), 2u);
  EXPECT_EQ(f.u32(wave->payload() + 4), 48000u);
  EXPECT_EQ(f.u32(wave->payload() + 8), 192000u);
  EXPECT_EQ(f.u16(wave->payload() + 12), 4u);
  EXPECT_EQ(f.u16(wave->payload() + 14), 16u);

  const RiffChunk* dmlh = f.hdrl().find("LIST", "odml")->find("dmlh");
  ASSERT_NE(dmlh, nullptr);
  EXPECT_EQ(dmlh->size, 248u);
  EXPECT_EQ(f.u32(dmlh->payload()), 5u);

  // movi: the two index slots, then the chunks in write order.
  const RiffChunk& movi = f.movi(0);
  ASSERT_EQ(movi.children.size(), 12u);
  std::vector<const RiffChunk*> frames = chunksWithId(movi, "00db");
  std::vector<const RiffChunk*> blocks = chunksWithId(movi, "01wb");
  ASSERT_EQ(frames.size(), 5u);
  ASSERT_EQ(blocks.size(), 5u);
  for (uint32_t n = 0; n < 5; ++n) {
    EXPECT_EQ(movi.children[2 + 2 * n].id, "00db");
    EXPECT_EQ(movi.children[3 + 2 * n].id, "01wb");
    auto want = tinyFrame(n);
    EXPECT_EQ(f.text(frames[n]->payload(), 48), std::string(want.begin(), want.end()));
    EXPECT_EQ(blocks[n]->size, audioSizes[n]);
  }
  expectStandardIndex(f, movi.children[0], "ix00", "00db", frames);
  expectStandardIndex(f, movi.children[1], "ix01", "01wb", blocks);

  // Super indexes: one entry per stream pointing at the piece's slots.
  const RiffChunk* vindx = video.find("indx");
  const RiffChunk* aindx = audioList.find("indx");
  ASSERT_NE(vindx, nullptr);
  ASSERT_NE(aindx, nullptr);
  struct {
    const RiffChunk* indx;
    const char* chunkId;
    uint64_t slot;
    uint32_t duration;
  } supers[] = {{vindx, "00db", movi.children[0].offset, 5},
                {aindx, "01wb", movi.children[1].offset, static_cast<uint32_t>(samples)}};
  for (const auto& s : supers) {
    const uint64_t p = s.indx->payload();
    EXPECT_EQ(s.indx->size, kAviIndexSlotSize);
    EXPECT_EQ(f.u16(p), 4u);
    EXPECT_EQ(f.u32(p + 4), 1u);
    EXPECT_EQ(f.text(p + 8, 4), s.chunkId);
    EXPECT_EQ(f.u64(p + 24), s.slot);
    EXPECT_EQ(f.u32(p + 32), 32256u);
    EXPECT_EQ(f.u32(p + 36), s.duration);
  }

  // idx1: the leading entry, then every chunk with the position of its header.
  const RiffChunk& idx1 = riff.children.back();
  ASSERT_EQ(idx1.size, 11u * 16);
  const uint64_t i0 = idx1.payload();
  EXPECT_EQ(f.text(i0, 4), "7Fxx");
  EXPECT_EQ(f.u32(i0 + 8), movi.offset + 12);
  EXPECT_EQ(f.u32(i0 + 12), 0u);
  for (size_t k = 0; k < 10; ++k) {
    const RiffChunk& c = movi.children[2 + k];
    const uint64_t e = i0 + 16 * (k + 1);
    EXPECT_EQ(f.text(e, 4), c.id);
    EXPECT_EQ(f.u32(e + 4), c.id == "00db" ? 0x10u : 0u);
    EXPECT_EQ(f.u32(e + 8), c.offset);
    EXPECT_EQ(f.u32(e + 12), c.size);
  }
}

TEST(AviWriterLayout, OddPayloadsArePaddedOutsideTheirSize) {
  TempDir dir;
  const std::string path = dir.file("odd.avi");
  const uint32_t frameSizes[] = {5, 6, 7};
  const uint32_t audioSizes[] = {3, 8, 9};
  {
    AviWriter w;
    w.setAudioFormat({1, 48000, 16});
    ASSERT_EQ(w.beginRgbAviOutput(path, 3, 25, 1, 1, 2), 1);
    for (uint32_t n = 0; n < 3; ++n) {
      auto frame = tinyFrame(n, frameSizes[n]);
      auto audio = audioBlock(n, audioSizes[n]);
      ASSERT_EQ(w.writeAviVideoChunk(frame.data(), frameSizes[n]), 1);
      ASSERT_EQ(w.writeAviAudioChunk(FourCC("01wb"), audio.data(), audioSizes[n]), 1);
    }
    ASSERT_EQ(w.finishAviOutput(), 1);
  }
  // The tree is parsed with a pad behind every odd size: it must cover the file exactly, so the
  // piece and list sizes count the pads.
  ParsedAvi f(path);
  ASSERT_FALSE(f.truncated);
  ASSERT_EQ(f.top.size(), 1u);
  EXPECT_EQ(f.top[0].size + 8u, f.bytes.size());
  const RiffChunk& movi = f.movi(0);
  EXPECT_EQ(f.top[0].children.back().id, "idx1");
  EXPECT_EQ(movi.payload() + movi.size, f.top[0].children.back().offset);

  const std::vector<const RiffChunk*> frames = chunksWithId(movi, "00db");
  const std::vector<const RiffChunk*> blocks = chunksWithId(movi, "01wb");
  ASSERT_EQ(frames.size(), 3u);
  ASSERT_EQ(blocks.size(), 3u);
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(frames[n]->size, frameSizes[n]);  // the size field states the payload alone
    EXPECT_EQ(blocks[n]->size, audioSizes[n]);
    for (const RiffChunk* c : {frames[n], blocks[n]}) {
      if (c->size % 2 != 0) {
        EXPECT_EQ(f.bytes.at(c->payload() + c->size), '\0');
      }
    }
  }
  // The indexes point at the chunks and state the payload sizes.
  expectStandardIndex(f, movi.children[0], "ix00", "00db", frames);
  expectStandardIndex(f, movi.children[1], "ix01", "01wb", blocks);
  const uint64_t i0 = f.top[0].children.back().payload();
  for (size_t k = 0; k < 6; ++k) {
    const RiffChunk& c = movi.children[2 + k];
    EXPECT_EQ(f.u32(i0 + 16 * (k + 1) + 8), c.offset);
    EXPECT_EQ(f.u32(i0 + 16 * (k + 1) + 12), c.size);
  }
}

TEST(AviWriterLayout, HeaderListSizeIsFixedWhateverTheBitmapHeader) {
  struct Case {
    const char* name;
    uint32_t size;
    size_t extraBytes;
    uint16_t bitCount;
    int32_t xPels;
  } cases[] = {
      {"plain", 40, 0, 24, 0},
      {"short size field", 12, 0, 24, 0},
      {"codec data", 44, 4, 24, 3780},
      {"odd codec data", 45, 5, 24, 0},
      {"colour table", 40 + 1024, 1024, 8, 0},
      {"largest", kAviMaxBitmapHeaderSize, kAviMaxBitmapHeaderSize - 40, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("h.avi");
    AviBitmapHeader h;
    h.size = c.size;
    h.width = 6;
    h.height = 2;
    h.bitCount = c.bitCount;
    h.compression = FourCC("FFV1");
    h.imageSize = 999;
    h.xPelsPerMeter = c.xPels;
    h.extra = tinyFrame(5, static_cast<uint32_t>(c.extraBytes));
    {
      AviWriter w;
      ASSERT_EQ(w.beginAviOutput(path, 1, 1, 25, "t", 0, h), 1);
      auto frame = tinyFrame(0, 10);
      ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 10), 1);
      ASSERT_EQ(w.finishAviOutput(), 1);
    }
    ParsedAvi f(path);
    ASSERT_FALSE(f.truncated);
    const RiffChunk& hdrl = f.hdrl();
    EXPECT_EQ(hdrl.offset, 12u);
    EXPECT_EQ(hdrl.size, kAviHeaderListSize);
    EXPECT_EQ(hdrl.children.back().id, "JUNK");
    EXPECT_EQ(f.top[0].children.at(1).listType, "INFO");
    EXPECT_EQ(f.top[0].children.at(1).offset, 12u + 8 + kAviHeaderListSize);

    const RiffChunk& video = f.strl(0);
    const uint32_t strfSize = std::max<uint32_t>(c.size, 40);
    EXPECT_EQ(video.size, 32332u + strfSize + strfSize % 2);  // an odd strf is padded
    EXPECT_EQ(f.text(video.find("strh")->payload() + kStrhHandler, 4), "FFV1");
    const RiffChunk* strf = video.find("strf");
    ASSERT_NE(strf, nullptr);
    const uint64_t p = strf->payload();
    EXPECT_EQ(strf->size, strfSize);
    EXPECT_EQ(f.u32(p), strfSize);
    EXPECT_EQ(f.u16(p + 14), c.bitCount);
    EXPECT_EQ(f.text(p + 16, 4), "FFV1");
    EXPECT_EQ(f.u32(p + 20), 6u * 2 * 3);  // image size as full RGB frames
    EXPECT_EQ(f.u32(p + 24), c.xPels ? static_cast<uint32_t>(c.xPels) : 2835u);
    EXPECT_EQ(f.u32(p + 28), 2835u);
    EXPECT_EQ(f.text(p + 40, c.extraBytes),
              std::string(h.extra.begin(), h.extra.end()));
    EXPECT_EQ(f.u32(f.hdrl().find("avih")->payload() + kAvihBufferSize), 2u * 10);
  }
}

TEST(AviWriterLayout, FramesPerPieceFollowsTheImageSize) {
  TempDir dir;
  const std::string path = dir.file("p.avi");
  struct Case {
    const char* name;
    uint32_t imageSize;
    uint32_t framesPerPiece;
  } cases[] = {
      {"DV NTSC", 120000, 3500},
      {"DVCPRO50 PAL", 288000, 3500},
      {"RGB 1920x1080", 1920 * 1080 * 3, 172},
      {"unknown size", 0, 178},
      {"frame above 1 GiB", 0x50000000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AviBitmapHeader h;
    h.width = 720;
    h.height = 480;
    h.imageSize = c.imageSize;
    AviWriter w;
    ASSERT_EQ(w.beginAviOutput(path, 100, 1001, 30000, path, 0, h), 1);
    EXPECT_EQ(w.framesPerPiece(), c.framesPerPiece);
    EXPECT_EQ(w.finishAviOutput(), 1);
  }
  AviWriter w;
  ASSERT_EQ(w.beginDvAviOutput(path, 10, false, 30000, 1001, false), 1);
  EXPECT_EQ(w.framesPerPiece(), 3500u);
  ASSERT_EQ(w.finishAviOutput(), 1);
  ParsedAvi f(path);
  EXPECT_EQ(f.text(f.strl(0).find("strh")->payload() + kStrhHandler, 4), "dvsd");
  EXPECT_EQ(f.u32(f.strl(0).find("strf")->payload() + 4), 720u);
  EXPECT_EQ(f.u32(f.strl(0).find("strf")->payload() + 8), 480u);
}

TEST(AviWriterLayout, InfoAndTimecodeLists) {
  struct Case {
    const char* name;
    uint32_t rate, scale;
    int64_t start;
    const char* timecode;
    const char* end;
  } cases[] = {
      // 1:02:03:04 at 25 frames per second, ten frames long.
      {"PAL", 25, 1, 37231600000LL, "01:02:03:04", "37235600000"},
      // The same at 29.97, counted in 1001/1000-long seconds.
      {"NTSC", 30000, 1001, 10010000LL * 3723 + 1334667, "01:02:03:04", "37271901333"},
      {"no rate", 0, 0, 5, "00:00:00:00", "5"},
  };
  const std::string tape = "reel/that-has-a-name-longer-than-forty-bytes.avi";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("tc.avi");
    AviBitmapHeader h;
    h.width = 4;
    h.height = 4;
    h.imageSize = 48;
    {
      AviWriter w;
      ASSERT_EQ(w.beginAviOutput(path, 10, c.scale, c.rate, tape, c.start, h), 1);
      ASSERT_EQ(w.finishAviOutput(), 1);
    }
    ParsedAvi f(path);
    ASSERT_FALSE(f.truncated);
    const RiffChunk* info = f.top[0].find("LIST", "INFO");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->size, kAviInfoListSize);
    // Text chunks carry their terminating zero in the size and a pad byte behind odd sizes.
    RiffChunk infoItems;
    infoItems.children = parseRiffChunks(f.bytes, info->offset + 12, info->payload() + info->size,
                                         nullptr, true);
    auto textOf = [&](const char* id) {
      const RiffChunk* t = infoItems.find(id);
      return t ? f.text(t->payload(), t->size) : std::string("missing");
    };
    EXPECT_EQ(textOf("TAPE"), tape + '\0');
    EXPECT_EQ(textOf("TCOD"), std::to_string(c.start) + '\0');
    EXPECT_EQ(textOf("TCDO"), std::string(c.end) + '\0');
    EXPECT_EQ(textOf("VMAJ"), std::string("4\0", 2));
    EXPECT_EQ(textOf("VMIN"), std::string("0\0", 2));
    EXPECT_EQ(infoItems.children.back().id, "JUNK");

    const RiffChunk* tdat = f.top[0].find("LIST", "Tdat");
    ASSERT_NE(tdat, nullptr);
    EXPECT_EQ(tdat->size, 152u);
    std::string tc(c.timecode);
    tc.resize(18, '\0');
    EXPECT_EQ(f.text(tdat->find("tc_O")->payload(), 18), tc);
    EXPECT_EQ(f.text(tdat->find("tc_A")->payload(), 18), tc);
    EXPECT_EQ(f.text(tdat->find("rn_O")->payload(), 40), tape.substr(0, 40));
    EXPECT_EQ(f.text(tdat->find("rn_A")->payload(), 40), tape.substr(0, 40));
    // The Tdat list and its filler take 256 + 8 bytes, then movi follows.
    const RiffChunk& junk = f.top[0].children.at(3);
    EXPECT_EQ(junk.id, "JUNK");
    EXPECT_EQ(junk.size, 256u - 152 - 8);
    EXPECT_EQ(f.top[0].children.at(4).listType, "movi");
  }
}

// A recording timecode set for an output: an 'ISMP' SMPTE text in the INFO list (what AVI
// readers report as the file's timecode), and TCOD and the Tdat texts counted from the same
// digits. It applies to that output only.
TEST(AviWriterLayout, ARecordingTimecodeGoesIntoTheInfoList) {
  struct Case {
    const char* name;
    uint32_t rate, scale;
    AviTimecode tc;
    const char* smpte;
    const char* start;  // TCOD
    const char* tdat;
  } cases[] = {
      {"PAL", 25, 1, {1, 2, 3, 4, false}, "01:02:03:04", "37231600000", "01:02:03:04"},
      {"NTSC drop-frame",
       30000,
       1001,
       {1, 2, 3, 4, true},
       "01:02:03;04",
       "37268564667",
       "01:02:03:04"},
      {"23.976", 24000, 1001, {0, 0, 1, 23, false}, "00:00:01:23", "19602917", "00:00:01:23"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    AviBitmapHeader h;
    h.width = 4;
    h.height = 4;
    h.imageSize = 48;
    AviWriter w;
    w.setStartTimecode(c.tc);
    ASSERT_EQ(w.beginAviOutput(dir.file("tc.avi"), 10, c.scale, c.rate, "tape", 0, h), 1);
    ASSERT_EQ(w.finishAviOutput(), 1);
    // The next output of the same writer has none.
    ASSERT_EQ(w.beginAviOutput(dir.file("next.avi"), 10, c.scale, c.rate, "tape", 0, h), 1);
    ASSERT_EQ(w.finishAviOutput(), 1);
    for (const char* name : {"tc.avi", "next.avi"}) {
      SCOPED_TRACE(name);
      const bool set = std::string(name) == "tc.avi";
      ParsedAvi f(dir.file(name));
      ASSERT_FALSE(f.truncated);
      const RiffChunk* info = f.top[0].find("LIST", "INFO");
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->size, kAviInfoListSize);
      RiffChunk items;
      items.children =
          parseRiffChunks(f.bytes, info->offset + 12, info->payload() + info->size, nullptr, true);
      auto textOf = [&](const char* id) {
        const RiffChunk* t = items.find(id);
        return t ? f.text(t->payload(), t->size) : std::string("missing");
      };
      EXPECT_EQ(textOf("ISMP"), set ? std::string(c.smpte) + '\0' : "missing");
      EXPECT_EQ(textOf("TCOD"), std::string(set ? c.start : "0") + '\0');
      std::string tdat(set ? c.tdat : "00:00:00:00");
      tdat.resize(18, '\0');
      EXPECT_EQ(f.text(f.top[0].find("LIST", "Tdat")->find("tc_O")->payload(), 18), tdat);
    }
  }
}


}  // namespace
}  // namespace kelvo::test
