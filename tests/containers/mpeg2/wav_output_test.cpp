// The WAV side of the MPEG-2 audio: the track files and their header, the delay-compensated
// copy, and what is left on disk when writing fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>

#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/staged_file.h"
#include "containers/mpeg2/wav_delay_compensate.h"
#include "containers/mpeg2/wav_file.h"
#include "containers/mpeg2/wav_pcm_file.h"
#include "containers/mpeg2/wav_track_output.h"
#include "core/byte_order.h"
#include "tests/containers/mpeg2/mpeg2_test_util.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

namespace fs = std::filesystem;

// The files in a folder, by name.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A WAV file of our own header and the given data, at 44100 Hz when asked.
void writeWav(const std::string& path, const std::string& data, bool rate44100 = false) {
  WavPcmFile f;
  ASSERT_EQ(f.open(path), 0);
  f.takePcm(u8(data), data.size());
  ASSERT_EQ(f.finish(), 0);
  if (rate44100) {
    std::string bytes = readFile(path);
    writeLE32(reinterpret_cast<uint8_t*>(bytes.data()) + 24, 44100);
    writeLE32(reinterpret_cast<uint8_t*>(bytes.data()) + 28, 176400);
    writeFile(path, bytes);
  }
}

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(1 + i % 251);
  return s;
}

// Writes fail with EFBIG past a few KiB while it lives, as on a disk that has filled up.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lim = saved_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_;
};

TEST(WavFile, HeaderAndSizes) {
  TempDir dir;
  const std::string path = dir.file("a.wav");
  WavPcmFile f;
  ASSERT_EQ(f.open(path), 0);
  EXPECT_FALSE(fs::exists(path));  // nothing under the name until it is whole
  const std::string data = pattern(1000);
  EXPECT_TRUE(f.takePcm(u8(data), data.size()));
  ASSERT_EQ(f.finish(), 0);
  const std::string bytes = readFile(path);
  ASSERT_EQ(bytes.size(), 44u + 1000u);
  const uint8_t want[44] = {'R', 'I', 'F',  'F',  0x0C, 0x04, 0,    0,    'W',  'A', 'V',
                            'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,   0,
                            2,   0,   0x80, 0xBB, 0,    0,    0x00, 0xEE, 0x02, 0,   4,
                            0,   16,  0,    'd',  'a',  't',  'a',  0xE8, 0x03, 0,   0};
  EXPECT_EQ(std::memcmp(bytes.data(), want, 44), 0);
  EXPECT_EQ(bytes.substr(44), data);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"a.wav"});

  // The 44100 Hz form changes the two rate fields only.
  StagedFile s;
  ASSERT_EQ(s.open(dir.file("b.wav")), 0);
  writeWavHeader(s);
  writeWav44100Format(s);
  finishWav(s, 0);
  ASSERT_EQ(s.commit(), 0);
  const std::string b = readFile(dir.file("b.wav"));
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(readLE32(u8(b) + 24), 44100u);
  EXPECT_EQ(readLE32(u8(b) + 28), 176400u);
  EXPECT_EQ(readLE16(u8(b) + 32), 4u);
  EXPECT_EQ(readLE16(u8(b) + 34), 16u);
  EXPECT_EQ(readLE32(u8(b) + 4), 36u);

  // A file given up leaves nothing, not even its staging file.
  WavPcmFile dropped;
  ASSERT_EQ(dropped.open(dir.file("c.wav")), 0);
  dropped.takePcm(u8(data), data.size());
  dropped.drop();
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST(WavDelay, CopiesWithSilenceInFrontOrTheStartDropped) {
  TempDir dir;
  const std::string data = pattern(40000);
  struct Case {
    int delayMs;
    bool rate44100;
    const char* name;
    size_t silence;  // zero bytes in front
    size_t skip;     // source bytes dropped
  };
  const Case cases[] = {
      {20, false, "src 48KHz DELAY 20ms compensated.wav", 3840, 0},
      {-20, false, "src 48KHz DELAY -20ms compensated.wav", 0, 3840},
      {0, false, "src 48KHz DELAY 0ms compensated.wav", 0, 0},
      {-1000, false, "src 48KHz DELAY -1000ms compensated.wav", 0, 40000},  // all of it
      {10, true, "src 44.1KHz DELAY 10ms compensated.wav", 1764, 0},
      {3, true, "src 44.1KHz DELAY 3ms compensated.wav", 528, 0},     // 529.2 to whole samples
      {-7, true, "src 44.1KHz DELAY -7ms compensated.wav", 0, 1232},  // 1234.8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = dir.file("src.wav");
    writeWav(src, data, c.rate44100);
    const WavDelayResult r = compensateWavDelay(src, c.delayMs);
    ASSERT_EQ(r.status, WavDelayStatus::kDone);
    EXPECT_EQ(r.outputPath, dir.file(c.name));
    const std::string out = readFile(r.outputPath);
    const std::string want = std::string(c.silence, '\0') + data.substr(c.skip);
    ASSERT_EQ(out.size(), 44 + want.size());
    EXPECT_TRUE(out.substr(44) == want);
    EXPECT_EQ(readLE32(u8(out) + 40), want.size());
    EXPECT_EQ(readLE32(u8(out) + 4), want.size() + 36);
    EXPECT_EQ(readLE32(u8(out) + 24), c.rate44100 ? 44100u : 48000u);
    EXPECT_TRUE(readFile(src).substr(44) == data);  // the source is only read
    fs::remove(r.outputPath);
  }
}

TEST(WavDelay, TakesOnlyStereo16BitPcmAt48kOr44k) {
  TempDir dir;
  const std::string src = dir.file("src.wav");
  struct Bad {
    const char* name;
    size_t offset;
    uint32_t value;
    int width;
    WavDelayStatus status;
  };
  const Bad cases[] = {
      {"float", 20, 3, 2, WavDelayStatus::kSourceNotPcm},
      {"mono", 22, 1, 2, WavDelayStatus::kSourceNotPcm},
      {"96 kHz", 24, 96000, 4, WavDelayStatus::kSourceNotPcm},
      {"block align 6", 32, 6, 2, WavDelayStatus::kSourceNotPcm},
      {"not RIFF", 0, 0x46464952 + 1, 4, WavDelayStatus::kSourceUnreadable},
      {"no data chunk", 36, 0x61746164 + 1, 4, WavDelayStatus::kSourceUnreadable},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    writeWav(src, pattern(400));
    std::string bytes = readFile(src);
    auto* p = reinterpret_cast<uint8_t*>(bytes.data()) + c.offset;
    if (c.width == 2)
      writeLE16(p, static_cast<uint16_t>(c.value));
    else
      writeLE32(p, c.value);
    writeFile(src, bytes);
    EXPECT_EQ(compensateWavDelay(src, 10).status, c.status);
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"src.wav"});
  }
  EXPECT_EQ(compensateWavDelay(dir.file("absent.wav"), 10).status,
            WavDelayStatus::kSourceUnreadable);

  // Silence past what a WAV header can count is refused before anything is written.
  writeWav(src, pattern(400));
  EXPECT_EQ(compensateWavDelay(src, 30'000'000).status, WavDelayStatus::kTooLong);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"src.wav"});

  // A file never finished (sizes still 0) gives the data it holds.
  writeWav(src, pattern(400));
  std::string bytes = readFile(src);
  std::memset(bytes.data() + 4, 0, 4);
  std::memset(bytes.data() + 40, 0, 4);
  writeFile(src, bytes);
  const WavDelayResult r = compensateWavDelay(src, -1);
  ASSERT_EQ(r.status, WavDelayStatus::kDone);
  EXPECT_TRUE(readFile(r.outputPath).substr(44) == pattern(400).substr(192));
}

TEST(WavDelay, FullDiskLeavesNoCopy) {
  TempDir dir;
  const std::string src = dir.file("src.wav");
  writeWav(src, pattern(200000));
  // An earlier copy of the same name stays as it was.
  const std::string earlier = dir.file("src 48KHz DELAY 50ms compensated.wav");
  writeFile(earlier, "earlier");
  WavDelayResult r;
  {
    FileSizeLimit limit(64 * 1024);
    r = compensateWavDelay(src, 50);
  }
  EXPECT_EQ(r.status, WavDelayStatus::kOutputFailed);
  EXPECT_NE(r.error, 0);
  EXPECT_EQ(readFile(earlier), "earlier");
  EXPECT_EQ(listing(dir.path()),
            (std::vector<std::string>{"src 48KHz DELAY 50ms compensated.wav", "src.wav"}));
  // Without the limit the copy replaces it and says so.
  r = compensateWavDelay(src, 50);
  EXPECT_EQ(r.status, WavDelayStatus::kDone);
  EXPECT_TRUE(r.replaced);
  EXPECT_EQ(fs::file_size(earlier), 44u + 9600u + 200000u);
}

// Stands in for the AC-3 decoder: each payload comes back as 8 bytes of "PCM".
struct FakeAc3 : MpegAc3Decoder {
  uint8_t pcm[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  void decode(int, const uint8_t*, size_t, const uint8_t*& out, size_t& n) override {
    out = pcm;
    n = sizeof pcm;
  }
};

struct Collect : PcmSink {
  Bytes pcm;
  bool refuse = false;
  bool takePcm(const uint8_t* data, size_t size) override {
    if (refuse) return false;
    pcm.insert(pcm.end(), data, data + size);
    return true;
  }
};

Bytes packHeader() { return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8}; }

// Video at PTS 90000, then AC-3 tracks 0 and 1 each with two payloads; track 1 starts
// trackOffsetMs after the video.
Bytes twoTrackStream(int trackOffsetMs) {
  Bytes s = packHeader();
  append(s, pesPacket(0xE0, {0, 0, 1, 0xB3}, 90000));
  for (int i = 0; i < 2; ++i) {
    append(s, pesPacket(0xBD, {0x80, 1, 0, 1, 9, 9}, 90000));
    append(s, pesPacket(0xBD, {0x81, 1, 0, 1, 9, 9}, 90000 + trackOffsetMs * 90));
  }
  s.resize((s.size() + kMpegBlockBytes - 1) / kMpegBlockBytes * kMpegBlockBytes, 0);
  return s;
}

int64_t runStream(const Bytes& s, MpegAudioOutput& audio) {
  MpegStreamReader reader;
  reader.openBytes(s.data(), s.size());
  MpegStreamState state;
  state.streamForm = kMpegProgramStream;
  state.audioWithFrames = state.processingActive = state.firstVideoPtsKnown = true;
  int64_t n;
  while ((n = nextVideoPayload(reader, state, &audio)) > 0) {
  }
  return n;
}

TEST(WavTracks, Ac3TracksGoToTheirFilesWithTheirDelay) {
  TempDir dir;
  const std::string base = WavTrackOutput::basePathFor(dir.file("movie.vob"));
  EXPECT_EQ(base, dir.file("movie"));
  FakeAc3 ac3;
  writeFile(dir.file("movie-Track1.wav"), "from an earlier run");
  struct Case {
    int offsetMs;
    size_t silence;
    size_t dropped;
  };
  // 50 ms late: 9600 bytes of silence first; 1 ms early: 192 bytes dropped, more than the
  // 16 the track brings.
  for (const Case c : {Case{50, 9600, 0}, Case{0, 0, 0}, Case{-1, 0, 16}}) {
    SCOPED_TRACE(c.offsetMs);
    Collect movie;
    WavTrackOutput out(base, &movie, &ac3);
    EXPECT_EQ(runStream(twoTrackStream(c.offsetMs), out), 0);
    // Until finish the name holds what it held before.
    if (c.offsetMs == 50) {
      EXPECT_EQ(readFile(WavTrackOutput::trackPath(base, 1)), "from an earlier run");
    } else {
      EXPECT_FALSE(fs::exists(WavTrackOutput::trackPath(base, 1)));
    }
    EXPECT_EQ(movie.pcm, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(out.finish(), 0);
    EXPECT_EQ(out.replacedAny(), c.offsetMs == 50);  // a file of an earlier run is replaced
    const std::string wav = readFile(dir.file("movie-Track1.wav"));
    std::string want(c.silence, '\0');
    for (int i = 0; i < 2; ++i) want.append(reinterpret_cast<const char*>(ac3.pcm), 8);
    want = want.substr(std::min(want.size(), c.dropped));
    ASSERT_EQ(wav.size(), 44 + want.size());
    EXPECT_TRUE(wav.substr(44) == want);
    EXPECT_EQ(readLE32(u8(wav) + 40), want.size());
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"movie-Track1.wav"});
    fs::remove(dir.file("movie-Track1.wav"));
  }
}

TEST(WavTracks, RoutingCountsAndFailures) {
  TempDir dir;
  Collect movie;
  WavTrackOutput out(dir.file("m"), &movie, nullptr);
  ASSERT_TRUE(out.openTrack(0, kMpegAudioLpcm));
  const uint8_t pcm[12] = {};
  EXPECT_EQ(out.routeDecodedAudio(pcm, 12, 0), 12);
  EXPECT_EQ(out.routeDecodedAudio(pcm, 8, 0), 20);
  EXPECT_EQ(out.routeDecodedAudio(pcm, 0, 0), 20);  // the count, then a new count
  EXPECT_EQ(out.routeDecodedAudio(pcm, 4, 0), 4);
  // The movie's refusal is kept for finish.
  movie.refuse = true;
  out.routeDecodedAudio(pcm, 4, 0);
  EXPECT_NE(out.finish(), 0);

  // A track file that cannot be created ends the parse.
  WavTrackOutput nowhere(dir.file("absent/m"), nullptr, nullptr);
  EXPECT_FALSE(nowhere.openTrack(1, kMpegAudioAc3));
  FakeAc3 ac3;
  WavTrackOutput failing(dir.file("absent/m"), nullptr, &ac3);
  EXPECT_EQ(runStream(twoTrackStream(0), failing), kMpegTrackFileFailed);

  // A full disk under a track file: a failure at finish, and no file.
  WavTrackOutput full(dir.file("f"), nullptr, nullptr);
  ASSERT_TRUE(full.openTrack(2, kMpegAudioAc3));
  const std::string big = pattern(200000);
  {
    FileSizeLimit limit(64 * 1024);
    full.routeDecodedAudio(u8(big), big.size(), 2);
    EXPECT_NE(full.finish(), 0);
  }
  EXPECT_FALSE(fs::exists(dir.file("f-Track2.wav")));
  EXPECT_TRUE(listing(dir.path()).empty());
}

// Pads a file with zeros to whole 2048-byte blocks, so the block reader sees all of it.
void padToBlocks(const std::string& path) {
  std::string bytes = readFile(path);
  bytes.resize((bytes.size() + kMpegBlockBytes - 1) / kMpegBlockBytes * kMpegBlockBytes, '\0');
  writeFile(path, bytes);
}

TEST(WavTracks, DvdLpcmGivesTheSourceSamples) {
  if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  TempDir dir;
  const std::string vob = dir.file("dvd.vob");
  auto made = runProgram({"ffmpeg",
                          "-nostdin",
                          "-v",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          "testsrc=size=720x480:rate=30000/1001",
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=r=48000:f=1000",
                          "-t",
                          "0.5",
                          "-c:v",
                          "mpeg2video",
                          "-b:v",
                          "2M",
                          "-c:a",
                          "pcm_s16be",
                          "-ac",
                          "2",
                          "-f",
                          "dvd",
                          vob});
  ASSERT_TRUE(made && made->exitCode == 0);
  auto source = runProgram(
      {"ffmpeg", "-nostdin", "-v", "error", "-i", vob, "-map", "0:a", "-f", "s16le", "-"});
  ASSERT_TRUE(source && source->exitCode == 0);
  ASSERT_GT(source->output.size(), 40000u);
  padToBlocks(vob);

  WavPcmFile wav;
  ASSERT_EQ(wav.open(dir.file("track0.wav")), 0);
  WavTrackOutput out(dir.file("dvd"), &wav, nullptr);
  const std::string stream = readFile(vob);
  EXPECT_EQ(runStream(Bytes(stream.begin(), stream.end()), out), 0);
  EXPECT_EQ(out.finish(), 0);
  ASSERT_EQ(wav.finish(), 0);
  const std::string got = readFile(dir.file("track0.wav")).substr(44);
  // The sound starts with the picture: silence in front, or its first bytes dropped.
  const std::string& want = source->output;
  if (got.size() >= want.size()) {
    const size_t pad = got.size() - want.size();
    EXPECT_EQ(got.find_first_not_of('\0'), got.find_first_not_of('\0', pad));
    EXPECT_TRUE(got.substr(pad) == want);
  } else {
    EXPECT_TRUE(got == want.substr(want.size() - got.size()))
        << got.size() << " bytes against " << want.size();
  }
  EXPECT_LT(got.size() > want.size() ? got.size() - want.size() : want.size() - got.size(),
            200u * 192u);
}

}  // namespace
}  // namespace kelvo::test
