// The options file "Kelvo.cfg": three text lines that keep the committed options from one run to
// the next and tell the desktop program not to show the quick-start guide.
//
//   line 1  "This file prevents the quick-start guide from appearing, and stores options.\n"
//   line 2  the 33 numeric fields in kOptionFields order, each written "%d " (so a blank comes
//           before the line end)
//   line 3  outputFolder as typed, then "\n" (an empty folder gives an empty line)
//
// Saving rewinds the open file and writes over it without truncating: after a shorter save the
// old bytes behind line 3 stay in the file, and loading never reads past line 3. Loading accepts
// LF and CR LF line ends.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "options/processing_options.h"

namespace kelvo {

// The fixed first line of the file, with its line end.
inline constexpr std::string_view kOptionsFileHeader =
    "This file prevents the quick-start guide from appearing, and stores options.\n";
// Shown when the file cannot be created from the guide's "Close Guide".
inline constexpr std::string_view kOptionsCreateFailedText =
    "Could not create noguide file -- application on read-only drive?";

// "<config>/Quorvid/Kelvo.cfg" where <config> is xdgConfigHome when it is set and not empty,
// else "<home>/.config". Empty when neither is usable. Nothing is created.
std::string optionsFilePath(const char* xdgConfigHome, const char* home);
// The same for this process's environment ($XDG_CONFIG_HOME, $HOME).
std::string optionsFilePath();

// The three lines for opts, exactly as they are written.
std::string formatOptionsText(const ProcessingOptions& opts);

// Reads lines 1 to 3 from file (positioned at its start) into opts. Fields that do not convert,
// and every field after them, keep their values; the folder is read from where the numbers
// stopped, up to the end of that line, at most 255 characters less the one removed as the line
// end (a CR before the LF is removed too).
void readOptionsText(std::FILE* file, ProcessingOptions& opts);

// Reads the file at path into opts without keeping it open and without ever writing it (the
// command line's way). Returns false when it cannot be opened or is not a regular file (a
// folder, a FIFO, a device: nothing is read from those); opts is then unchanged.
bool readOptionsFile(const std::string& path, ProcessingOptions& opts);

// The desktop program's options file: its handle stays open from the load (or the first guide
// save) until the object goes.
class OptionsFile {
 public:
  OptionsFile() = default;
  OptionsFile(const OptionsFile&) = delete;
  OptionsFile& operator=(const OptionsFile&) = delete;

  // LoadOptions: opens path for reading and updating and reads it into opts. Returns false when
  // the file cannot be opened or is not a regular file (the guide should then be shown; opts
  // keeps its values).
  bool load(const std::string& path, ProcessingOptions& opts);
  // SaveOptions: when the file is open, rewinds it and writes the three lines (no truncation).
  // Returns false when the file is not open or the write failed.
  bool save(const ProcessingOptions& opts);
  // "Close Guide" with "Don't show guide on startup" checked: creates the file at path when it is
  // not open, then writes. Returns false when the file could not be created or written; the
  // guide then shows kOptionsCreateFailedText and the options are not remembered.
  bool saveFromGuide(const std::string& path, const ProcessingOptions& opts);
  // optionsFileOpen: the file is open.
  bool isOpen() const { return file_ != nullptr; }
  // The path given to the last load or saveFromGuide.
  const std::string& path() const { return path_; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::string path_;
};

}  // namespace kelvo
