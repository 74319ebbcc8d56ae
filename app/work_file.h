// The file an entry is written into before it becomes the entry's output, and the one way an
// output replaces a file: an atomic rename after the new bytes are on the disk.
//
// A batch writes each entry into a work file of its own, "newmovie-<pid>-<n>.avi" (or ".mov"),
// made with O_EXCL: no two processes and no two entries share one, and no file that existed
// before is ever taken over. Only a finished entry's work file is renamed to its output.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>

namespace kelvo {

// The name is a work file's: "newmovie-", digits, "-", digits, ".avi" or ".mov" (letters of
// either case). Such a file belongs to a batch (or a copy) that runs or was stopped.
bool isWorkFileName(std::string_view fileName);

// The name is an unsaved result's: it starts with "newmovie." (a single job's output before
// Save As). Such a file is never processed again: a job would write over it.
bool isUnsavedResultName(std::string_view fileName);

// Creates a new, empty work file in folder (which ends with its separator, or is empty for the
// current folder). A name that exists already is never opened: the next number is tried.
// Returns the path, or an empty string with error set to the errno of the failure.
std::string createWorkFile(std::string_view folder, bool avi, int& error);

// Moves from over to, replacing any file at to in one step: from and its folder are written to
// the disk first, so to holds either its old bytes or all of the new ones, whatever happens.
// Never deletes to first. Returns 0, or the errno of the step that failed (to is then
// untouched).
int replaceFile(const std::string& from, const std::string& to);

// Moves from over to only when no file is at to: from and its folder are written to the disk
// first, as replaceFile does. Returns 0, or the errno of the step that failed (EEXIST when to
// is taken; nothing is moved then).
int moveToFreeName(const std::string& from, const std::string& to);

// Both paths name the same file (the same text, or the same existing file).
bool sameFile(const std::string& a, const std::string& b);

// Copies from over to as replaceFile moves: the bytes go into a new work file in to's folder, which
// replaces to in one rename (replaceFile) once it is whole on the disk. from is only read.
// Returns 0, or the errno of the step that failed; the work file is then removed and to is
// untouched.
int copyFileOver(const std::string& from, const std::string& to);

// Enough of a file's identity and times to tell whether something wrote it.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};
FileStamp stampOf(const std::string& path);
// The two stamps show the same untouched file (or no file twice).
bool sameStamp(const FileStamp& a, const FileStamp& b);

}  // namespace kelvo
