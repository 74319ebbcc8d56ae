// The rules of the three option dialogs, without any widget: the working copies, the consistency
// rules applied after every click, the commit and cancel steps with their refusals, the help
// topics, and the parsing of the numeric edits.
//
// The model holds, for each dialog, the state its controls show (check boxes by control id, edit
// texts by control id) beside its working copy, because several rules change the controls
// without changing the copy (a refused "Add Grain" is unchecked while the copy keeps its value).
// A front end copies the user's click into the controls, calls optionClicked, and shows the
// controls of every dialog again; the Qt dialogs in this folder do exactly that.
//
// Every message is shown through noticeBox and also returned in the outcome. Guide topics are
// only returned: the guide window belongs to the application shell.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/job_state.h"
#include "options/processing_options.h"

namespace kelvo {

// Control ids that are no field of the options record.
inline constexpr int kNoLetterboxId = 1004;         // options dialog: derived "No Letterbox"
inline constexpr int kOutputFolderEditId = 1039;    // advanced: the output folder edit
inline constexpr int kBrowseButtonId = 1040;        // advanced: "Browse"
inline constexpr int kCommitButtonId = 1;           // "Close" or "OK"
inline constexpr int kCancelButtonId = 2;           // "Cancel"
inline constexpr int kStartButtonId = 3;            // "Start", options dialog only
inline constexpr int kShowAdvancedButtonId = 1011;  // "Advanced Options"
inline constexpr int kShow24pButtonId = 2012;       // "24P Editing Options"

// Fixed texts of the dialogs.
inline constexpr std::string_view kNotWith24pText =
    "This option cannot be used with 24P Editing Options";
inline constexpr std::string_view kTurnsOff24pText =
    "This option will turn off 24P Edit Processing";
inline constexpr std::string_view kStopProcessFirstText =
    "Stop current process before changing options";
inline constexpr std::string_view kCloseAdvancedFirstText = "Please OK or Cancel Advanced Options";
inline constexpr std::string_view kClose24pFirstText = "Please OK or Cancel 24P Editing Options";
inline constexpr std::string_view kOptionsTurnedOffText =
    "Some options not available for 24P Edit Processing have been turned off";
inline constexpr int kOptionsCommittedTopic = 2;  // guide topic after the options dialog commits

// The window title of each dialog.
std::string_view dialogTitle(OptionDialog dialog);

// One check box or radio button of the help table: checking it shows guide topic helpTopic.
struct HelpControl {
  OptionDialog dialog;
  int controlId;
  int helpTopic;
};
// The help table in its own order (topic = position + 7); also the order the dialogs show them.
extern const std::array<HelpControl, 23> kHelpControls;

// One numeric or text edit that shows a guide topic when it receives the keyboard focus.
struct FocusControl {
  OptionDialog dialog;
  int controlId;
  int focusTopic;
};
extern const std::array<FocusControl, 7> kFocusControls;

// The row of kOptionFields bound to controlId in dialog, or nullptr ("No Letterbox", the output
// folder and buttons have none).
const OptionField* fieldOfControl(OptionDialog dialog, int controlId);
// The help topic of a check box (0 when it has none) and the focus topic of an edit (0 likewise).
int helpTopicOf(OptionDialog dialog, int controlId);
int focusTopicOf(OptionDialog dialog, int controlId);

// Reads text as "%d" does: blanks, an optional sign and digits; anything after the digits is
// ignored. False when no digit follows, and value is left alone. A number beyond 32 bits is held
// at the nearest 32-bit limit instead of wrapping.
bool parseDialogNumber(std::string_view text, int32_t& value);

// What the controls of one dialog show.
struct DialogControls {
  std::map<int, bool> checks;        // check boxes and radio buttons
  std::map<int, std::string> edits;  // edit texts
  bool check(int id) const;
  std::string edit(int id) const;
};

// A dialog's working copy: the record filled when it was shown, and the derived "No Letterbox".
struct WorkingCopy {
  ProcessingOptions values;
  int noLetterbox = 1;
};

// What one click, commit or cancel did.
struct DialogOutcome {
  std::vector<std::string> notices;  // shown through noticeBox, in order
  std::vector<int> topics;           // guide topics to show, in order (the last one stays)
  bool committed = false;            // a commit went through and the dialog hides
  bool refused = false;              // a commit was refused; the dialog stays shown
  bool hidden = false;               // the dialog hides (commit or cancel)
  bool saveOptionsFile = false;      // the options dialog committed: save the options file now
};

class OptionDialogsModel {
 public:
  // committed is the process-wide record; job tells whether a job runs (commits are refused).
  OptionDialogsModel(ProcessingOptions& committed, const JobState& job);

  // Called at each commit of Advanced Options with the committed yuvProcessing, so the MPEG-2
  // decoder can pick its colour conversion. Nothing is called until one is set.
  void setMpeg2ColourHook(std::function<void(int yuvProcessing)> hook) {
    mpeg2Colour_ = std::move(hook);
  }

  // ShowOptionsDialog: fills the copy from the committed record, the controls from the copy,
  // and sets the shown flag. Makes no checks.
  void show(OptionDialog dialog);
  // OptionClicked: the controls already hold the click; applies the dialog's rules.
  DialogOutcome optionClicked(OptionDialog dialog);
  // CommitOptions: the OK or Close button.
  DialogOutcome commit(OptionDialog dialog);
  // CancelOptions: hides without committing.
  DialogOutcome cancel(OptionDialog dialog);
  // The topic an edit shows when it receives the focus, as an outcome (empty when none).
  DialogOutcome focused(OptionDialog dialog, int controlId) const;
  // BrowseOutputFolder, after the user chose folder: it goes into edit 1039 and straight into
  // the committed outputFolder, without a trailing separator.
  void browsedOutputFolder(std::string_view folder);

  // The controls a front end reads and writes.
  DialogControls& controls(OptionDialog dialog) { return slot(dialog).controls; }
  const DialogControls& controls(OptionDialog dialog) const { return slot(dialog).controls; }
  const WorkingCopy& copy(OptionDialog dialog) const { return slot(dialog).copy; }
  // The shown flags (optionsDialogShown, advancedDialogShown, editDialog24pShown).
  bool isShown(OptionDialog dialog) const { return slot(dialog).shown; }
  const ProcessingOptions& committed() const { return committed_; }

 private:
  struct Slot {
    WorkingCopy copy;
    DialogControls controls;
    bool shown = false;
  };
  Slot& slot(OptionDialog dialog);
  const Slot& slot(OptionDialog dialog) const;

  // The record the removal and insertion tests read: the 24P copy while that dialog is shown.
  const ProcessingOptions& editOptionsSource() const;
  bool removalSet() const;
  bool insertionSet() const;
  void setControlsFromCopy(OptionDialog dialog);
  void notice(DialogOutcome& out, std::string_view text) const;
  void clickOptions(DialogOutcome& out);
  void clickAdvanced(DialogOutcome& out);
  void click24p();
  void commitOptions(DialogOutcome& out);
  void commitAdvanced(DialogOutcome& out);
  void commit24p(DialogOutcome& out);
  // Parses the edit bound to member into the committed record under the field's rule. For a
  // refused value the field and the edit take the nearest limit; returns false then.
  bool commitNumber(DialogOutcome& out, OptionDialog dialog, int32_t ProcessingOptions::*member);
  void clearCommitted24pEdits();

  ProcessingOptions& committed_;
  const JobState& job_;
  std::array<Slot, 3> slots_;
  std::function<void(int)> mpeg2Colour_;
};

}  // namespace kelvo
