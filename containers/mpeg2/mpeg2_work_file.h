// The intermediate files of the MPEG-2 audio path (the audio elementary stream of a transport
// stream, its decoded sound): each job gets files of its own, "temp-<pid>-<n>.mp2" and the like,
// made with O_EXCL in the output folder (or the source folder). Two runs side by side never share
// one, and a file left by an earlier job is never read as this job's sound. The object removes
// its file when it goes, which the job's owner lets happen when the job ends.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

class Mpeg2WorkFile {
 public:
  Mpeg2WorkFile() = default;
  ~Mpeg2WorkFile() { remove(); }
  Mpeg2WorkFile(const Mpeg2WorkFile&) = delete;
  Mpeg2WorkFile& operator=(const Mpeg2WorkFile&) = delete;
  Mpeg2WorkFile(Mpeg2WorkFile&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  Mpeg2WorkFile& operator=(Mpeg2WorkFile&& other) noexcept;

  // Makes a new, empty file "<stem>-<pid>-<n><extension>" in folder (which ends with its
  // separator, or is empty for the current folder); a name that exists is never opened, the next
  // number is tried. Any file this object held is removed first. Returns 0 or the errno of the
  // failure.
  int create(std::string_view folder, std::string_view stem, std::string_view extension);
  // The file's path; empty when there is none.
  const std::string& path() const { return path_; }
  // Removes the file now.
  void remove();

 private:
  std::string path_;
};

}  // namespace kelvo
