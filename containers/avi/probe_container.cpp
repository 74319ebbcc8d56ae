// The quick test that tells a file the movie toolbox opens itself (a QuickTime-style atom file
// or a JPEG still) from every other file.
#include <memory>

#include "containers/avi/avi_reader.h"
#include "containers/avi/read_only_file.h"
#include "core/byte_order.h"

namespace kelvo {

int probeContainerKind(const std::string& path) {
  int64_t size = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(openRegularFileForRead(path, size), &std::fclose);
  if (!f) return kContainerUnreadable;
  uint8_t head[10] = {};
  const size_t got = std::fread(head, 1, sizeof head, f.get());
  if (got < 8) return kContainerUnreadable;
  static constexpr FourCC kAtoms[] = {FourCC("free"), FourCC("skip"), FourCC("wide"),
                                      FourCC("pnot"), FourCC("moov"), FourCC("mdat"),
                                      FourCC("ftyp")};
  const FourCC at4 = FourCC::fromBytes(head + 4);
  for (const FourCC& atom : kAtoms)
    if (at4 == atom) return kContainerQuickTime;
  if (got == sizeof head && FourCC::fromBytes(head + 6) == FourCC("JFIF")) return kContainerQuickTime;
  return kContainerOther;
}

}  // namespace kelvo
