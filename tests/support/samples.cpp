#include "tests/support/samples.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace kelvo::test {

std::string samplesDir() {
  const char* dir = std::getenv("KELVO_SAMPLES_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return KELVO_DEFAULT_SAMPLES_DIR;
}

std::string samplePath(const std::string& name) {
  return (std::filesystem::path(samplesDir()) / name).string();
}

std::string missingSample(const std::string& name) {
  const std::string path = samplePath(name);
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0) return {};
  return "sample " + name + " not found in " + samplesDir() +
         " (set KELVO_SAMPLES_DIR to the folder holding the samples)";
}

}  // namespace kelvo::test
