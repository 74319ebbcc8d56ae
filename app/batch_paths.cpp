#include "app/batch_paths.h"

namespace kelvo {
namespace {

bool isSeparator(char c) { return c == '/'; }

// Appends a separator unless folder already ends with one.
std::string withSeparator(std::string_view folder) {
  std::string out(folder);
  if (out.empty() || !isSeparator(out.back())) out += '/';
  return out;
}

// name with everything after its last "." replaced by ext, or ".ext" added without a dot. Only
// the name is searched, so a dot in a folder name is never taken for the extension.
std::string withExtension(std::string_view name, std::string_view ext) {
  const size_t dot = name.rfind('.');
  std::string out(dot == std::string_view::npos ? name : name.substr(0, dot));
  out += '.';
  out += ext;
  return out;
}

// A folder as sameFolder compares it: trailing separators dropped (a root keeps its one).
std::string comparableFolder(std::string_view folder) {
  std::string out(folder);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string targetPath(std::string_view entryPath, const OutputNaming& naming, bool forcePrefix) {
  const std::string folder = folderOf(entryPath);
  std::string target;
  if (naming.userSelectsOutputFolder) {
    std::string_view out(naming.outputFolder);
    target = withSeparator(out);
    if ((sameFolder(out, folder) && !naming.sourceIsMpeg2) || forcePrefix) target += "NEW";
  } else {
    target = folder;
    if (!naming.sourceIsMpeg2 || forcePrefix) target += "NEW";
  }
  target += withExtension(fileNameOf(entryPath), naming.outputIsAvi ? "avi" : "mov");
  return target;
}

}  // namespace

bool sameFolder(std::string_view a, std::string_view b) {
  return comparableFolder(a) == comparableFolder(b);
}

std::vector<BatchEntry> splitBatchList(std::string_view text) {
  std::vector<BatchEntry> entries;
  size_t pos = 0;
  while (pos < text.size() && entries.size() < kMaxBatchEntries) {
    const size_t lf = text.find('\n', pos);
    const size_t lineEnd = lf == std::string_view::npos ? text.size() : lf;
    size_t pathEnd = pos;
    while (pathEnd < lineEnd && text[pathEnd] != '\r') ++pathEnd;
    BatchEntry entry;
    if (pathEnd - pos >= kMaxEntryPathChars) {
      entry.tooLong = true;
    } else {
      entry.path.assign(text.substr(pos, pathEnd - pos));
    }
    entries.push_back(std::move(entry));
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return entries;
}

PathParts splitPath(std::string_view path) {
  PathParts parts;
  for (size_t i = 0; i < path.size(); ++i) {
    if (isSeparator(path[i])) parts.nameStart = i + 1;
  }
  parts.extStart = path.size();
  const size_t dot = path.rfind('.');
  if (dot != std::string_view::npos && dot >= parts.nameStart) parts.extStart = dot;
  return parts;
}

std::string folderOf(std::string_view path) {
  return std::string(path.substr(0, splitPath(path).nameStart));
}

std::string fileNameOf(std::string_view path) {
  return std::string(path.substr(splitPath(path).nameStart));
}

std::string outputBasePath(std::string_view entryPath, const OutputNaming& naming) {
  const PathParts parts = splitPath(entryPath);
  if (naming.userSelectsOutputFolder) {
    return withSeparator(naming.outputFolder) +
           std::string(entryPath.substr(parts.nameStart, parts.extStart - parts.nameStart));
  }
  return std::string(entryPath.substr(0, parts.extStart));
}

std::string temporaryOutputFolder(std::string_view sourceDirectory, const OutputNaming& naming) {
  if (naming.userSelectsOutputFolder) return withSeparator(naming.outputFolder);
  return std::string(sourceDirectory);
}

std::string temporaryOutputPath(std::string_view sourceDirectory, const OutputNaming& naming) {
  return temporaryOutputFolder(sourceDirectory, naming) +
         (naming.outputIsAvi ? "newmovie.avi" : "newmovie.mov");
}

std::string tapeNameFor(std::string_view outputPath) {
  const size_t nameStart = outputPath.rfind('/');
  const size_t folderEnd = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  return std::string(outputPath.substr(0, folderEnd)) + "newmovie.avi";
}

std::string batchTargetPath(std::string_view entryPath, const OutputNaming& naming) {
  return targetPath(entryPath, naming, false);
}

std::string batchTargetPathWithPrefix(std::string_view entryPath, const OutputNaming& naming) {
  return targetPath(entryPath, naming, true);
}

}  // namespace kelvo
