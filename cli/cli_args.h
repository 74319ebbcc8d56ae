// kelvo-cli's command line:
//   kelvo-cli [--config FILE] [--set NAME=VALUE]... [--compressor NAME[:QUALITY]]
//             [--output-folder DIR] [--salvage] [--quiet] FILE...
//   kelvo-cli --help | --version | --list-compressors
//   kelvo-cli --to-type2 FILE...
// (--report FILE joins the first form.)
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "options/processing_options.h"

namespace kelvo::cli {

// The command line as given.
struct CliArgs {
  bool help = false;       // --help
  bool version = false;    // --version
  bool quiet = false;      // --quiet: no progress line
  bool salvage = false;    // --salvage: a damaged AVI or P2 clip gives its whole frames
  std::string configPath;  // --config FILE; empty for the per-user file
  std::vector<std::pair<std::string, std::string>> sets;  // --set NAME=VALUE, in order
  bool haveOutputFolder = false;                          // --output-folder was given
  std::string outputFolder;                               // its DIR
  std::string reportPath;                                 // --report FILE; empty for none
  bool toType2 = false;  // --to-type2: rewrite the files as Type 2 DV-AVI instead
  bool listCompressors = false;  // --list-compressors
  std::string compressor;        // --compressor NAME[:QUALITY]; empty for none
  std::vector<std::string> files;                         // the sources, in order
};

// Parses argv[1..argc-1]. False with a message (without the program name) on a usage error.
bool parseCliArgs(int argc, const char* const* argv, CliArgs& out, std::string& error);

// Builds the options: defaults, then the options file (configPath, or the per-user file when
// empty and present), then each --set through the dialogs' checks, then --output-folder. False
// with a message on a usage error (a --config file that cannot be read or is not a regular
// file, a refused or unknown --set).
bool buildOptions(const CliArgs& args, ProcessingOptions& opts, std::string& error);

// The --help text.
std::string usageText();

}  // namespace kelvo::cli
