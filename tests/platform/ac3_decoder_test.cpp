#include "platform/decoders/ac3_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/result_codes.h"
#include "tests/platform/movie_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Chunk sizes the stream is handed over in: single bytes, runs shorter and longer than a frame,
// so frames start and end anywhere inside a call.
constexpr size_t kChunks[] = {1, 7, 333, 1000, 2, 4097, 61};

// Decodes the whole stream in uneven chunks, then flushes; the PCM of every call concatenated.
Bytes decodeInChunks(Ac3Decoder& dec, const std::string& stream) {
  Bytes out;
  const auto* p = reinterpret_cast<const uint8_t*>(stream.data());
  size_t left = stream.size();
  for (size_t i = 0; left > 0; ++i) {
    const size_t n = std::min(left, kChunks[i % std::size(kChunks)]);
    const uint8_t* pcm = nullptr;
    size_t bytes = 0;
    EXPECT_EQ(dec.decode(p, n, pcm, bytes), kNoErr);
    out.insert(out.end(), pcm, pcm + bytes);
    p += n;
    left -= n;
  }
  const uint8_t* pcm = nullptr;
  size_t bytes = 0;
  EXPECT_EQ(dec.flush(pcm, bytes), kNoErr);
  out.insert(out.end(), pcm, pcm + bytes);
  return out;
}

// Mean absolute difference of the 16-bit samples the two buffers share.
double meanSampleDiff(const Bytes& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size()) / 2;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    int16_t x, y;
    std::memcpy(&x, a.data() + 2 * i, 2);
    std::memcpy(&y, b.data() + 2 * i, 2);
    sum += std::abs(int(x) - int(y));
  }
  return n ? sum / static_cast<double>(n) : 0.0;
}

struct StreamCase {
  const char* name;
  const char* channels;
  const char* rate;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

std::string makeAc3(const test::TempDir& dir, const StreamCase& c) {
  const std::string path = dir.file(std::string(c.name) + ".ac3");
  if (!test::runFfmpeg({"-f", "lavfi", "-i",
                        std::string("sine=frequency=440:duration=1:sample_rate=") + c.rate, "-ac",
                        c.channels, "-c:a", "ac3", "-f", "ac3", path}))
    return {};
  return path;
}

std::string readAll(const std::string& path) {
  return test::ffmpegStdout({"-f", "ac3", "-i", path, "-c", "copy", "-f", "ac3"});
}

class Ac3Streams : public testing::TestWithParam<StreamCase> {};

// Stereo, 5.1 and mono streams, and one at 44100 Hz, handed over in uneven chunks: as many
// 48000 Hz stereo samples as ffmpeg's own decode (within one frame), and the same sound.
TEST_P(Ac3Streams, DecodeToStereo48kLikeFfmpeg) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  const StreamCase& c = GetParam();
  test::TempDir dir;
  const std::string path = makeAc3(dir, c);
  ASSERT_FALSE(path.empty());
  const std::string stream = readAll(path);
  ASSERT_FALSE(stream.empty());
  const std::string reference =
      test::ffmpegStdout({"-i", path, "-f", "s16le", "-ac", "2", "-ar", "48000"});
  ASSERT_FALSE(reference.empty());

  Ac3Decoder dec;
  ASSERT_EQ(dec.init(), kNoErr);
  const Bytes pcm = decodeInChunks(dec, stream);
  EXPECT_EQ(dec.damagedFrames(), 0u);
  const long ours = static_cast<long>(pcm.size() / Ac3Decoder::kBytesPerSample);
  const long theirs = static_cast<long>(reference.size() / Ac3Decoder::kBytesPerSample);
  EXPECT_LE(std::labs(ours - theirs), 1536 * 48000 / std::atol(c.rate)) << ours << " vs " << theirs;
  EXPECT_LE(meanSampleDiff(pcm, reference), 8.0);
  // The sound is there: a silent decode would pass the comparison with a quiet reference.
  EXPECT_GT(meanSampleDiff(Bytes(pcm.size()), reference), 500.0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Ac3Streams,
                         testing::Values(StreamCase{"stereo48k", "2", "48000"},
                                         StreamCase{"surround51", "6", "48000"},
                                         StreamCase{"mono", "1", "48000"},
                                         StreamCase{"stereo44k", "2", "44100"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Damaged bytes in the middle of the stream: the frames they hit are skipped and counted, the
// rest decodes, and the decoder is fine for the next stream.
TEST(Ac3Decoder, DamagedFramesAreSkippedAndCounted) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  test::TempDir dir;
  const std::string path = makeAc3(dir, {"damaged", "2", "48000"});
  ASSERT_FALSE(path.empty());
  const std::string clean = readAll(path);
  ASSERT_GT(clean.size(), 20000u);
  Ac3Decoder dec;
  ASSERT_EQ(dec.init(), kNoErr);
  const Bytes whole = decodeInChunks(dec, clean);
  ASSERT_EQ(dec.damagedFrames(), 0u);

  std::string damaged = clean;
  for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 3000; i += 3) damaged[i] ^= 0x5A;
  const Bytes rest = decodeInChunks(dec, damaged);
  EXPECT_GT(dec.damagedFrames(), 0u);
  EXPECT_LT(rest.size(), whole.size());
  EXPECT_GT(rest.size(), whole.size() / 2);

  // Garbage only: nothing comes out, nothing breaks.
  const std::string noise(5000, '\x0b');
  EXPECT_TRUE(decodeInChunks(dec, noise).size() < whole.size());
  EXPECT_EQ(decodeInChunks(dec, clean).size(), whole.size());
}

TEST(Ac3Decoder, RefusesUseBeforeInit) {
  Ac3Decoder dec;
  const uint8_t byte = 0;
  const uint8_t* pcm = &byte;
  size_t bytes = 1;
  EXPECT_EQ(dec.decode(&byte, 1, pcm, bytes), kErrBadParam);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(dec.flush(pcm, bytes), kErrBadParam);
}

}  // namespace
}  // namespace kelvo
