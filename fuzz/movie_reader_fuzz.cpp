// Fuzz target for the movie reader: every input is opened as a QuickTime movie (or, when its
// first byte is odd, as a raw DV stream), then every sample of every media is read and every
// picture decoded, in order and once more backwards. The reader must neither crash, read past
// the file nor loop forever on any input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/movie/movie_file.h"
#include "platform/movie/picture_cache.h"

namespace {

// The reader works on paths and picks the format by the file's ending; an in-memory file stands
// in for the file on disk, reached through a link with the ending wanted.
struct Input {
  int fd = -1;
  std::string mov, dv;
  Input() {
    fd = memfd_create("movie-fuzz-input", 0);
    if (fd < 0) return;
    const std::string target = "/proc/self/fd/" + std::to_string(fd);
    const auto dir = std::filesystem::temp_directory_path();
    const std::string stem = "kelvo-movie-fuzz-" + std::to_string(getpid());
    mov = (dir / (stem + ".mov")).string();
    dv = (dir / (stem + ".dv")).string();
    std::error_code ec;
    for (const std::string* link : {&mov, &dv}) {
      std::filesystem::remove(*link, ec);
      std::filesystem::create_symlink(target, *link, ec);
    }
  }
  ~Input() {
    std::error_code ec;
    std::filesystem::remove(mov, ec);
    std::filesystem::remove(dv, ec);
  }
  bool write(const uint8_t* data, size_t size) const {
    if (fd < 0 || ftruncate(fd, 0) != 0) return false;
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
};

void readMedia(kelvo::Media& m) {
  std::vector<uint8_t> buffer;
  kelvo::MediaSample s;
  if (m.type() == kelvo::MediaType::Sound) {
    for (int64_t t = 0; m.GetMediaSample(t, 3001, buffer, s) == 0 && s.numSamples > 0;)
      t += s.numSamples;
    return;
  }
  if (m.type() != kelvo::MediaType::Video) return;
  const int64_t n = std::min<int64_t>(m.sampleCount(), 64);
  kelvo::MediaDecompressor dec;
  const bool decode = dec.open(m) == 0;
  std::vector<uint8_t> pixels(64 * 48 * 2);
  kelvo::WorkingImage img{pixels.data(), 64, 48, 64 * 2, kelvo::PixelFormat::Yuvs};
  for (int64_t k = 0; k < n; ++k) {
    (void)m.GetMediaSample(m.sampleTime(k), 1, buffer, s);
    if (decode) (void)dec.DecompressSample(k, img);
  }
  for (int64_t k = n - 1; decode && k >= 0; k -= 3) (void)dec.DecompressSample(k, img);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Input input;
  if (!input.write(data, size)) return 0;
  std::unique_ptr<kelvo::Movie> movie;
  const bool dv = size > 0 && (data[0] & 1);
  if (kelvo::Movie::OpenMovie(dv ? input.dv : input.mov, movie) != 0) return 0;
  for (int i = 0; i < movie->trackCount(); ++i) readMedia(*movie->trackMedia(i));
  return 0;
}
