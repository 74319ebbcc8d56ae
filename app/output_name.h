// The name a batch entry's output is renamed to. The naming rule (app/batch_paths.h) gives one
// name; that name is used unless a file the rule did not make for this source would be lost:
//
//   - a "NEW" name (NEWclip.avi) that holds a file is an earlier output, and is replaced;
//   - a name that keeps the source's own name (an MPEG-2 stream's clip.avi beside it, any
//     source's clip.avi in an output folder) may hold anything, the original capture among
//     others, so a file there is kept and the output takes the "NEW" name instead;
//   - a name that an earlier entry of the same run has already been given is never taken again,
//     so two sources that map to one name each keep their own output;
//   - when the "NEW" name is not free either, a number is added: NEWclip_2.avi, NEWclip_3.avi...
//     A numbered name never replaces a file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/batch_paths.h"

namespace kelvo {

// Why the output got the name it has.
enum class OutputNameReason {
  RuleName,     // the naming rule's own name
  NameTaken,    // the rule's name holds a file that is kept
  MadeThisRun,  // the rule's name is the output of an earlier entry of this run
};

// The chosen name.
struct OutputName {
  std::string path;         // where the output goes; empty when no free name was found
  bool mayReplace = false;  // a file at path is an earlier output of the rule and is replaced
  OutputNameReason reason = OutputNameReason::RuleName;
  std::string ruleName;  // the name the naming rule gave
};

// Most numbered names tried before the entry is given up.
inline constexpr int kMaxNumberedOutputNames = 999;

// Picks the output name of the entry at entryPath. madeThisRun(path) tells whether path is the
// output of an earlier entry of the same run. The file system is asked what each name holds; the
// source itself is never chosen.
OutputName chooseOutputName(std::string_view entryPath, const OutputNaming& naming,
                            const std::function<bool(const std::string&)>& madeThisRun);

// The notice that says why the output did not get the rule's name ("" for RuleName).
std::string outputNameNotice(const OutputName& name);

}  // namespace kelvo
