#include "app/output_name.h"

#include <sys/stat.h>

#include "app/job_texts.h"
#include "app/work_file.h"

namespace kelvo {
namespace {

// What a candidate name holds.
enum class NameState { Free, EarlierOutput, Taken, MadeThisRun };

// name with "_<n>" put before its extension (every output name has one: ".avi" or ".mov").
std::string numbered(const std::string& name, int n) {
  const size_t dot = name.rfind('.');
  return name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot);
}

NameState stateOf(const std::string& candidate, bool isNewName, std::string_view entryPath,
                  const std::function<bool(const std::string&)>& madeThisRun) {
  if (madeThisRun && madeThisRun(candidate)) return NameState::MadeThisRun;
  if (sameFile(candidate, std::string(entryPath))) return NameState::Taken;
  struct stat st {};
  // lstat: a link at the name is taken as it stands, never followed to a file elsewhere.
  if (::lstat(candidate.c_str(), &st) != 0) return NameState::Free;
  return isNewName && S_ISREG(st.st_mode) ? NameState::EarlierOutput : NameState::Taken;
}

}  // namespace

OutputName chooseOutputName(std::string_view entryPath, const OutputNaming& naming,
                            const std::function<bool(const std::string&)>& madeThisRun) {
  OutputName out;
  out.ruleName = batchTargetPath(entryPath, naming);
  const std::string newName = batchTargetPathWithPrefix(entryPath, naming);
  const NameState ruleState =
      stateOf(out.ruleName, out.ruleName == newName, entryPath, madeThisRun);
  out.reason = ruleState == NameState::MadeThisRun ? OutputNameReason::MadeThisRun
                                                   : OutputNameReason::NameTaken;
  auto take = [&](const std::string& path, NameState state) {
    out.path = path;
    out.mayReplace = state == NameState::EarlierOutput;
    return out;
  };
  if (ruleState == NameState::Free || ruleState == NameState::EarlierOutput) {
    out.reason = OutputNameReason::RuleName;
    return take(out.ruleName, ruleState);
  }
  if (newName != out.ruleName) {
    const NameState state = stateOf(newName, true, entryPath, madeThisRun);
    if (state == NameState::Free || state == NameState::EarlierOutput) return take(newName, state);
  }
  for (int n = 2; n <= kMaxNumberedOutputNames; ++n) {
    const std::string candidate = numbered(newName, n);
    if (stateOf(candidate, false, entryPath, madeThisRun) == NameState::Free)
      return take(candidate, NameState::Free);
  }
  out.path.clear();
  return out;
}

std::string outputNameNotice(const OutputName& name) {
  switch (name.reason) {
    case OutputNameReason::RuleName:
      return {};
    case OutputNameReason::NameTaken:
      return formatText(kTextOutputNameTakenFormat, name.ruleName, name.path);
    case OutputNameReason::MadeThisRun:
      return formatText(kTextOutputNameMadeThisRunFormat, name.ruleName, name.path);
  }
  return {};
}

}  // namespace kelvo
