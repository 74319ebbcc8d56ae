#include "app/dialogs/options_dialog_model.h"

#include <cctype>
#include <limits>

#include "core/messages.h"

namespace kelvo {

using D = OptionDialog;

const std::array<HelpControl, 23> kHelpControls{{
    {D::Options, 1003, 7},   {D::Options, kNoLetterboxId, 8}, {D::Options, 1002, 9},
    {D::Options, 1016, 10},  {D::Options, 1015, 11},          {D::Options, 1005, 12},
    {D::Options, 1039, 13},  {D::Advanced, 1012, 14},         {D::Advanced, 1018, 15},
    {D::Advanced, 1013, 16}, {D::Advanced, 1019, 17},         {D::Advanced, 1036, 18},
    {D::Advanced, 1045, 19}, {D::Advanced, 1035, 20},         {D::Advanced, 1038, 21},
    {D::Advanced, 1034, 22}, {D::Edit24p, 1029, 23},          {D::Edit24p, 1028, 24},
    {D::Edit24p, 1023, 25},  {D::Edit24p, 1038, 26},          {D::Edit24p, 1025, 27},
    {D::Edit24p, 1026, 28},  {D::Edit24p, 1039, 29},
}};

const std::array<FocusControl, 7> kFocusControls{{
    {D::Advanced, 1014, 30},
    {D::Advanced, 1016, 31},
    {D::Advanced, 1017, 32},
    {D::Advanced, 1037, 33},
    {D::Advanced, kOutputFolderEditId, 34},
    {D::Edit24p, 1033, 35},
    {D::Edit24p, 1027, 36},
}};

std::string_view dialogTitle(OptionDialog dialog) {
  switch (dialog) {
    case D::Options:
      return "Select Your Processing Options and Click Start";
    case D::Advanced:
      return "Advanced Options";
    case D::Edit24p:
      return "24P Editing Options";
    case D::None:
      break;
  }
  return {};
}

const OptionField* fieldOfControl(OptionDialog dialog, int controlId) {
  for (const OptionField& field : kOptionFields) {
    if (field.dialog == dialog && field.controlId == controlId) return &field;
  }
  return nullptr;
}

int helpTopicOf(OptionDialog dialog, int controlId) {
  for (const HelpControl& c : kHelpControls) {
    if (c.dialog == dialog && c.controlId == controlId) return c.helpTopic;
  }
  return 0;
}

int focusTopicOf(OptionDialog dialog, int controlId) {
  for (const FocusControl& c : kFocusControls) {
    if (c.dialog == dialog && c.controlId == controlId) return c.focusTopic;
  }
  return 0;
}

bool parseDialogNumber(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  // Accumulate in 64 bits and stop growing once past the 32-bit range.
  int64_t magnitude = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (magnitude <= int64_t{1} << 32) magnitude = magnitude * 10 + (text[i] - '0');
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<int32_t>::max()) {
    value = std::numeric_limits<int32_t>::max();
  } else if (signedValue < std::numeric_limits<int32_t>::min()) {
    value = std::numeric_limits<int32_t>::min();
  } else {
    value = static_cast<int32_t>(signedValue);
  }
  return true;
}

bool DialogControls::check(int id) const {
  auto it = checks.find(id);
  return it != checks.end() && it->second;
}

std::string DialogControls::edit(int id) const {
  auto it = edits.find(id);
  return it == edits.end() ? std::string() : it->second;
}

namespace {

// The film effects: they cannot be combined with a removal option.
constexpr std::array<int32_t ProcessingOptions::*, 4> kFilmEffects{
    &PO::letterboxCrop, &PO::letterboxSqueeze, &PO::redBoost, &PO::addGrain};

// The fields that enabling deinterlacing or film motion clears in the committed record.
constexpr std::array<int32_t ProcessingOptions::*, 7> kCleared24pFields{
    &PO::remove2332,  &PO::remove32, &PO::convert60iTo24p, &PO::twoPassRemoval,
    &PO::output23976, &PO::add32,    &PO::add2332};

// Advanced check boxes that cannot be used while pulldown is being removed.
constexpr std::array<int32_t ProcessingOptions::*, 3> kNotWithPulldownRemoval{
    &PO::showMotionMask, &PO::showLineMask, &PO::blurLines};

const OptionField& fieldOf(int32_t ProcessingOptions::*member) {
  for (const OptionField& field : kOptionFields) {
    if (field.member == member) return field;
  }
  return kOptionFields[0];  // unreachable: every member has a row
}

int idOf(int32_t ProcessingOptions::*member) { return fieldOf(member).controlId; }

bool isOneOf(int32_t ProcessingOptions::*member, const auto& list) {
  for (auto m : list) {
    if (m == member) return true;
  }
  return false;
}

}  // namespace

OptionDialogsModel::OptionDialogsModel(ProcessingOptions& committed, const JobState& job)
    : committed_(committed), job_(job) {
  for (OptionDialog d : {D::Options, D::Advanced, D::Edit24p}) {
    slot(d).copy.values = committed_;
    slot(d).copy.noLetterbox = committed_.noLetterbox() ? 1 : 0;
    setControlsFromCopy(d);
  }
}

OptionDialogsModel::Slot& OptionDialogsModel::slot(OptionDialog dialog) {
  return slots_[dialog == D::Advanced ? 1 : dialog == D::Edit24p ? 2 : 0];
}

const OptionDialogsModel::Slot& OptionDialogsModel::slot(OptionDialog dialog) const {
  return slots_[dialog == D::Advanced ? 1 : dialog == D::Edit24p ? 2 : 0];
}

const ProcessingOptions& OptionDialogsModel::editOptionsSource() const {
  return isShown(D::Edit24p) ? copy(D::Edit24p).values : committed_;
}

bool OptionDialogsModel::removalSet() const {
  const ProcessingOptions& o = editOptionsSource();
  return o.remove2332 || o.remove32 || o.convert60iTo24p;
}

bool OptionDialogsModel::insertionSet() const {
  const ProcessingOptions& o = editOptionsSource();
  return o.add32 || o.add2332;
}

void OptionDialogsModel::setControlsFromCopy(OptionDialog dialog) {
  Slot& s = slot(dialog);
  for (const OptionField& field : kOptionFields) {
    if (field.dialog != dialog) continue;
    const int32_t value = s.copy.values.*field.member;
    if (field.rule == OptionRule::Flag) {
      s.controls.checks[field.controlId] = value != 0;
    } else {
      s.controls.edits[field.controlId] = std::to_string(value);
    }
  }
  if (dialog == D::Options) s.controls.checks[kNoLetterboxId] = s.copy.noLetterbox != 0;
  if (dialog == D::Advanced) {
    s.controls.edits[kOutputFolderEditId] = std::string(s.copy.values.outputFolderText());
  }
}

void OptionDialogsModel::notice(DialogOutcome& out, std::string_view text) const {
  noticeBox(text);
  out.notices.emplace_back(text);
}

void OptionDialogsModel::show(OptionDialog dialog) {
  Slot& s = slot(dialog);
  s.copy.values = committed_;
  if (dialog == D::Options) s.copy.noLetterbox = committed_.noLetterbox() ? 1 : 0;
  setControlsFromCopy(dialog);
  s.shown = true;
}

DialogOutcome OptionDialogsModel::optionClicked(OptionDialog dialog) {
  DialogOutcome out;
  Slot& s = slot(dialog);
  // Help first: a box that is now checked while its copy field is still clear shows its topic.
  for (const HelpControl& help : kHelpControls) {
    if (help.dialog != dialog || !s.controls.check(help.controlId)) continue;
    const OptionField* field = fieldOfControl(dialog, help.controlId);
    const int32_t was = field ? s.copy.values.*field->member : s.copy.noLetterbox;
    if (was == 0) out.topics.push_back(help.helpTopic);
  }
  switch (dialog) {
    case D::Options:
      clickOptions(out);
      break;
    case D::Advanced:
      clickAdvanced(out);
      break;
    case D::Edit24p:
      click24p();
      break;
    case D::None:
      break;
  }
  return out;
}

void OptionDialogsModel::clickOptions(DialogOutcome& out) {
  WorkingCopy& c = slot(D::Options).copy;
  DialogControls& ctl = slot(D::Options).controls;

  // The letterbox choices and the effects give way to a removal option: the controls go back to
  // "No Letterbox" with no effect, and the copy keeps what it had.
  for (auto member : kFilmEffects) {
    const int id = idOf(member);
    if (ctl.check(id) && removalSet()) {
      notice(out, kNotWith24pText);
      ctl.checks[kNoLetterboxId] = true;
      for (auto effect : kFilmEffects) ctl.checks[idOf(effect)] = false;
      return;
    }
    c.values.*member = ctl.check(id) ? 1 : 0;
    if (member == &PO::letterboxCrop) c.noLetterbox = ctl.check(kNoLetterboxId) ? 1 : 0;
  }

  const int deinterlaceId = idOf(&PO::deinterlace);
  const int filmMotionId = idOf(&PO::filmMotion24);
  if (ctl.check(deinterlaceId) && (removalSet() || insertionSet())) notice(out, kTurnsOff24pText);
  if (!ctl.check(deinterlaceId) && c.values.deinterlace) {
    // Film motion needs deinterlacing: both go.
    c.values.deinterlace = 0;
    ctl.checks[filmMotionId] = false;
    c.values.filmMotion24 = 0;
  } else {
    c.values.deinterlace = ctl.check(deinterlaceId) ? 1 : 0;
  }

  if (ctl.check(filmMotionId) && (removalSet() || insertionSet())) notice(out, kTurnsOff24pText);
  if (ctl.check(filmMotionId) && !c.values.filmMotion24) {
    c.values.filmMotion24 = 1;
    ctl.checks[deinterlaceId] = true;
    c.values.deinterlace = 1;
  } else {
    c.values.filmMotion24 = ctl.check(filmMotionId) ? 1 : 0;
  }

  if (c.values.deinterlace || c.values.filmMotion24) {
    // At once, not at the commit: a later Cancel keeps this.
    clearCommitted24pEdits();
    Slot& e = slot(D::Edit24p);
    for (auto member : kCleared24pFields) {
      e.copy.values.*member = committed_.*member;
      e.controls.checks[idOf(member)] = committed_.*member != 0;
    }
  }
}

void OptionDialogsModel::clickAdvanced(DialogOutcome& out) {
  WorkingCopy& c = slot(D::Advanced).copy;
  DialogControls& ctl = slot(D::Advanced).controls;
  const ProcessingOptions& edits = editOptionsSource();
  const bool removingPulldown = edits.remove2332 || edits.remove32;
  // In table order, which puts the three tested boxes and the line detector first, as the
  // refusal needs: the boxes before a refused one are already taken.
  for (const OptionField& field : kOptionFields) {
    if (field.dialog != D::Advanced || field.rule != OptionRule::Flag) continue;
    const bool checked = ctl.check(field.controlId);
    if (checked && removingPulldown && isOneOf(field.member, kNotWithPulldownRemoval)) {
      notice(out, kNotWith24pText);
      for (auto member : kNotWithPulldownRemoval) ctl.checks[idOf(member)] = false;
      return;
    }
    c.values.*field.member = checked ? 1 : 0;
  }
}

void OptionDialogsModel::click24p() {
  WorkingCopy& c = slot(D::Edit24p).copy;
  const DialogControls& ctl = slot(D::Edit24p).controls;
  for (const OptionField& field : kOptionFields) {
    if (field.dialog == D::Edit24p && field.rule == OptionRule::Flag) {
      c.values.*field.member = ctl.check(field.controlId) ? 1 : 0;
    }
  }
}

void OptionDialogsModel::clearCommitted24pEdits() {
  for (auto member : kCleared24pFields) committed_.*member = 0;
}

DialogOutcome OptionDialogsModel::commit(OptionDialog dialog) {
  DialogOutcome out;
  if (job_.jobBusy) {
    notice(out, kStopProcessFirstText);
    out.refused = true;
    return out;
  }
  switch (dialog) {
    case D::Options:
      commitOptions(out);
      break;
    case D::Advanced:
      commitAdvanced(out);
      break;
    case D::Edit24p:
      commit24p(out);
      break;
    case D::None:
      return out;
  }
  if (!out.refused) {
    slot(dialog).shown = false;
    out.committed = true;
    out.hidden = true;
  }
  return out;
}

void OptionDialogsModel::commitOptions(DialogOutcome& out) {
  if (isShown(D::Advanced)) {
    notice(out, kCloseAdvancedFirstText);
    out.refused = true;
    return;
  }
  if (isShown(D::Edit24p)) {
    notice(out, kClose24pFirstText);
    out.refused = true;
    return;
  }
  const WorkingCopy& c = slot(D::Options).copy;
  for (const OptionField& field : kOptionFields) {
    if (field.dialog == D::Options) committed_.*field.member = c.values.*field.member;
  }
  // The two fields without a control travel with this dialog's copy.
  committed_.reverseFieldOrder = c.values.reverseFieldOrder;
  committed_.reserved8 = c.values.reserved8;
  if (committed_.deinterlace) clearCommitted24pEdits();
  out.topics.push_back(kOptionsCommittedTopic);
  out.saveOptionsFile = true;
}

bool OptionDialogsModel::commitNumber(DialogOutcome& out, OptionDialog dialog,
                                      int32_t ProcessingOptions::*member) {
  const OptionField& field = fieldOf(member);
  DialogControls& ctl = slot(dialog).controls;
  int32_t value = 0;
  if (!parseDialogNumber(ctl.edit(field.controlId), value)) return true;  // keeps its value
  if (field.rule == OptionRule::Refuse && (value < field.min || value > field.max)) {
    notice(out, field.refusalMessage);
    const int32_t nearest = value < field.min ? field.min : field.max;
    committed_.*member = nearest;
    ctl.edits[field.controlId] = std::to_string(nearest);
    return false;
  }
  if (field.rule == OptionRule::Clamp) {
    if (value < field.min) value = field.min;
    if (value > field.max) value = field.max;
  }
  committed_.*member = value;
  return true;
}

void OptionDialogsModel::commitAdvanced(DialogOutcome& out) {
  const WorkingCopy& c = slot(D::Advanced).copy;
  // Every check box and every edit except the refused one and the folder, so that a refused
  // blur amount leaves the rest committed.
  for (const OptionField& field : kOptionFields) {
    if (field.dialog != D::Advanced || field.rule == OptionRule::Refuse) continue;
    if (field.rule == OptionRule::Flag) {
      committed_.*field.member = c.values.*field.member;
    } else {
      commitNumber(out, D::Advanced, field.member);
    }
  }
  if (mpeg2Colour_) mpeg2Colour_(committed_.yuvProcessing);
  for (const OptionField& field : kOptionFields) {
    if (field.dialog == D::Advanced && field.rule == OptionRule::Refuse &&
        !commitNumber(out, D::Advanced, field.member)) {
      out.refused = true;
      return;
    }
  }
  // As typed, but never past a line end: the folder is one line of the options file.
  const std::string typed = slot(D::Advanced).controls.edit(kOutputFolderEditId);
  committed_.setOutputFolder(std::string_view(typed).substr(0, typed.find_first_of("\r\n")));
}

void OptionDialogsModel::commit24p(DialogOutcome& out) {
  const WorkingCopy& c = slot(D::Edit24p).copy;
  for (const OptionField& field : kOptionFields) {
    if (field.dialog == D::Edit24p && field.rule == OptionRule::Flag) {
      committed_.*field.member = c.values.*field.member;
    }
  }
  // The refused field first: after a refusal nothing further is taken.
  for (const OptionField& field : kOptionFields) {
    if (field.dialog == D::Edit24p && field.rule == OptionRule::Refuse &&
        !commitNumber(out, D::Edit24p, field.member)) {
      out.refused = true;
      return;
    }
  }
  for (const OptionField& field : kOptionFields) {
    if (field.dialog == D::Edit24p && field.rule != OptionRule::Flag &&
        field.rule != OptionRule::Refuse) {
      commitNumber(out, D::Edit24p, field.member);
    }
  }

  const ProcessingOptions& r = committed_;
  WorkingCopy& options = slot(D::Options).copy;
  bool optionsChanged = false;
  if (r.remove2332 || r.remove32 || r.add2332 || r.convert60iTo24p) {
    // add32 alone keeps the film effects.
    for (auto member : kFilmEffects) options.values.*member = 0;
    options.noLetterbox = 1;
    optionsChanged = true;
  }
  if (r.any24pEdit() || r.output23976) {
    if (options.values.deinterlace || options.values.filmMotion24)
      notice(out, kOptionsTurnedOffText);
    options.values.deinterlace = 0;
    options.values.filmMotion24 = 0;
    committed_.reserved9 = 3;
    if (!r.convert60iTo24p) {
      committed_.showMotionMask = 0;
      committed_.showLineMask = 0;
      committed_.lineDetector = 0;
    }
    committed_.blurLines = 0;
    optionsChanged = true;
  }
  if (optionsChanged) setControlsFromCopy(D::Options);
}

DialogOutcome OptionDialogsModel::cancel(OptionDialog dialog) {
  DialogOutcome out;
  slot(dialog).shown = false;
  out.hidden = true;
  return out;
}

DialogOutcome OptionDialogsModel::focused(OptionDialog dialog, int controlId) const {
  DialogOutcome out;
  if (const int topic = focusTopicOf(dialog, controlId)) out.topics.push_back(topic);
  return out;
}

void OptionDialogsModel::browsedOutputFolder(std::string_view folder) {
  // A trailing separator goes, except for the root itself.
  while (folder.size() > 1 && folder.back() == '/') {
    folder.remove_suffix(1);
  }
  committed_.setOutputFolder(folder);
  slot(D::Advanced).controls.edits[kOutputFolderEditId] =
      std::string(committed_.outputFolderText());
}

}  // namespace kelvo
