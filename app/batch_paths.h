// The pure string rules of the batch loop: splitting the batch list into entries, splitting a
// path into folder, name and extension, and naming each entry's outputs. "/" is the only
// separator: a "\" or ":" is an ordinary character of a file name, as the file system sees it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// Most entries one job takes from the batch list.
inline constexpr size_t kMaxBatchEntries = 100;
// An entry path of this many characters or more is skipped.
inline constexpr size_t kMaxEntryPathChars = 255;

// One entry of the batch list.
struct BatchEntry {
  std::string path;      // characters up to CR, LF or the end of the text
  bool tooLong = false;  // 255 characters were reached without a line end: skip the entry
};

// Splits the batch list: an entry starts wherever the previous one's LF left off (an empty line
// is an entry too), up to kMaxBatchEntries entries; a final line end starts no entry.
std::vector<BatchEntry> splitBatchList(std::string_view text);

// Where the parts of a path begin.
struct PathParts {
  size_t nameStart = 0;  // first character of the file name
  size_t extStart = 0;   // the "." of the extension, or the path's length without one
};

// The name begins after the last "/"; the extension at the last "." after the name's start.
PathParts splitPath(std::string_view path);

// The folder with its final separator ("" when the path has none).
std::string folderOf(std::string_view path);
// The file name with its extension.
std::string fileNameOf(std::string_view path);

// Inputs of the output naming.
struct OutputNaming {
  bool userSelectsOutputFolder = false;  // outputs go into outputFolder
  std::string outputFolder;              // the user's output folder
  bool outputIsAvi = true;               // the output is an AVI file (else a QuickTime movie)
  bool sourceIsMpeg2 = false;            // neither via the toolbox nor externally decoded
};

// The output base: outputFolder "/" name without extension, or the path without extension.
std::string outputBasePath(std::string_view entryPath, const OutputNaming& naming);

// Folder of the temporary output: outputFolder "/" with an output folder, else sourceDirectory.
std::string temporaryOutputFolder(std::string_view sourceDirectory, const OutputNaming& naming);
// A single job's output: that folder and "newmovie.avi" or "newmovie.mov". (A batch writes a
// work file of its own in that folder instead: app/work_file.h.)
std::string temporaryOutputPath(std::string_view sourceDirectory, const OutputNaming& naming);

// The tape name an output records: the output folder's "newmovie.avi", the name a single job
// writes. A batch's work file has a name of its own process, which must not make two runs of one
// job differ.
std::string tapeNameFor(std::string_view outputPath);

// The two folder texts name the same folder: the whole paths are compared byte for byte, with
// trailing separators ignored ("/v/clip/" is "/v/clip", "/v/clip/out", "/v/clip-out" and
// "/v/clip\" are not).
bool sameFolder(std::string_view a, std::string_view b);

// The renamed output of a batch entry: NEW<name> beside the source (except for MPEG-2 sources),
// NEW<name> in an output folder that is the source's folder (sameFolder), <name> in any other
// output folder; the extension becomes "avi" or "mov" (added when the name has none).
std::string batchTargetPath(std::string_view entryPath, const OutputNaming& naming);

// The same target forced to carry the "NEW" prefix: the name an output takes when the plain one
// is taken (app/output_name.h).
std::string batchTargetPathWithPrefix(std::string_view entryPath, const OutputNaming& naming);

}  // namespace kelvo
