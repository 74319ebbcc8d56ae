#include "app/dialogs/options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <set>

namespace kelvo {

namespace {

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString idName(int id) { return QString::number(id); }

// Edits that sit on the row of a check box rather than in the list of numbers below.
struct RowEdit {
  OptionDialog dialog;
  int checkId;      // the check box the row starts with
  int editId;       // the edit on that row
  bool labelAfter;  // the field's label follows the edit ("H  x", "V") instead of leading it
};
constexpr RowEdit kRowEdits[] = {
    {OptionDialog::Advanced, 1019, 1037, false},
    {OptionDialog::Advanced, 1045, 1041, true},
    {OptionDialog::Advanced, 1045, 1042, true},
};

// Text after an edit in the list of numbers.
QString suffixOf(OptionDialog dialog, int editId) {
  if (dialog == OptionDialog::Edit24p && editId == 1033) return QStringLiteral("frames");
  return {};
}

bool isLetterboxRadio(OptionDialog dialog, int id) {
  return dialog == OptionDialog::Options && (id == 1003 || id == kNoLetterboxId || id == 1002);
}

QString labelOf(OptionDialog dialog, int id) {
  if (dialog == OptionDialog::Options && id == kNoLetterboxId)
    return QStringLiteral("No Letterbox");
  const OptionField* field = fieldOfControl(dialog, id);
  return field ? qs(field->label) : QString();
}

}  // namespace

COptionsDlg::COptionsDlg(OptionDialog which, OptionDialogsModel& model, QWidget* parent)
    : QDialog(parent), which_(which), model_(model) {
  setWindowTitle(qs(dialogTitle(which)));
  setModal(false);
  chooseFolder_ = [](QWidget* owner) {
    return QFileDialog::getExistingDirectory(
        owner, QStringLiteral("Navigate to output folder and click Open"));
  };
  build();
  refreshFromModel();
}

QAbstractButton* COptionsDlg::addCheck(int id, const QString& label) {
  QAbstractButton* button = nullptr;
  if (isLetterboxRadio(which_, id)) {
    button = new QRadioButton(label, this);
    if (!letterboxGroup_) letterboxGroup_ = new QButtonGroup(this);
    letterboxGroup_->addButton(button);
  } else {
    button = new QCheckBox(label, this);
  }
  button->setObjectName(idName(id));
  checks_[id] = button;
  connect(button, &QAbstractButton::clicked, this, [this] { onOptionClicked(); });
  return button;
}

QLineEdit* COptionsDlg::addEdit(int id) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(idName(id));
  edits_[id] = edit;
  edit->installEventFilter(this);
  // The model always holds what the edit shows, so refreshing another dialog never loses typing.
  connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
    model_.controls(which_).edits[id] = text.toStdString();
  });
  return edit;
}

void COptionsDlg::build() {
  auto* top = new QVBoxLayout(this);
  std::set<int> placed;

  // The check boxes in the help table's order, each on its own row with any edits that belong
  // to it.
  for (const HelpControl& help : kHelpControls) {
    if (help.dialog != which_) continue;
    auto* row = new QHBoxLayout;
    row->addWidget(addCheck(help.controlId, labelOf(which_, help.controlId)));
    for (const RowEdit& re : kRowEdits) {
      if (re.dialog != which_ || re.checkId != help.controlId) continue;
      QLineEdit* edit = addEdit(re.editId);
      edit->setMaximumWidth(70);
      auto* label = new QLabel(labelOf(which_, re.editId), this);
      if (re.labelAfter) {
        row->addWidget(edit);
        row->addWidget(label);
      } else {
        row->addSpacing(12);
        row->addWidget(label);
        row->addWidget(edit);
      }
      placed.insert(re.editId);
    }
    row->addStretch();
    top->addLayout(row);
  }

  // The other numbers, labelled as the table labels them.
  auto* form = new QFormLayout;
  for (const OptionField& field : kOptionFields) {
    if (field.dialog != which_ || field.rule == OptionRule::Flag || placed.count(field.controlId))
      continue;
    QLineEdit* edit = addEdit(field.controlId);
    edit->setMaximumWidth(70);
    const QString suffix = suffixOf(which_, field.controlId);
    if (suffix.isEmpty()) {
      form->addRow(qs(field.label), edit);
    } else {
      auto* row = new QHBoxLayout;
      row->addWidget(edit);
      row->addWidget(new QLabel(suffix, this));
      row->addStretch();
      form->addRow(qs(field.label), row);
    }
  }
  if (which_ == OptionDialog::Advanced) {
    auto* row = new QHBoxLayout;
    QLineEdit* folder = addEdit(kOutputFolderEditId);
    folder->setMinimumWidth(260);
    folder->setMaxLength(255);
    row->addWidget(folder);
    auto* browse = new QPushButton(QStringLiteral("Browse"), this);
    browse->setObjectName(idName(kBrowseButtonId));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] { onBrowse(); });
    row->addWidget(browse);
    form->addRow(QStringLiteral("Output folder"), row);
  }
  if (form->rowCount() > 0) {
    top->addLayout(form);
  } else {
    delete form;
  }

  auto makeButton = [this](int id, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(idName(id));
    button->setAutoDefault(false);
    return button;
  };
  if (which_ == OptionDialog::Options) {
    auto* row = new QHBoxLayout;
    QPushButton* advanced = makeButton(kShowAdvancedButtonId, QStringLiteral("Advanced Options"));
    QPushButton* edit24p = makeButton(kShow24pButtonId, QStringLiteral("24P Editing Options"));
    connect(advanced, &QPushButton::clicked, this, [this] { showCompanion(advanced_); });
    connect(edit24p, &QPushButton::clicked, this, [this] { showCompanion(edit24p_); });
    row->addWidget(advanced);
    row->addWidget(edit24p);
    row->addStretch();
    top->addLayout(row);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  if (which_ == OptionDialog::Options) {
    QPushButton* start = makeButton(kStartButtonId, QStringLiteral("Start"));
    connect(start, &QPushButton::clicked, this, [this] { onCommit(true); });
    buttons->addWidget(start);
  }
  QPushButton* commit =
      makeButton(kCommitButtonId,
                 which_ == OptionDialog::Options ? QStringLiteral("Close") : QStringLiteral("OK"));
  connect(commit, &QPushButton::clicked, this, [this] { onCommit(false); });
  buttons->addWidget(commit);
  QPushButton* cancel = makeButton(kCancelButtonId, QStringLiteral("Cancel"));
  connect(cancel, &QPushButton::clicked, this, [this] { onCancel(); });
  buttons->addWidget(cancel);
  top->addLayout(buttons);
}

void COptionsDlg::setCompanions(COptionsDlg* options, COptionsDlg* advanced, COptionsDlg* edit24p) {
  options_ = options;
  advanced_ = advanced;
  edit24p_ = edit24p;
}

void COptionsDlg::showOptionsDialog() {
  model_.show(which_);
  refreshFromModel();
  show();
  raise();
  activateWindow();
}

void COptionsDlg::showCompanion(COptionsDlg* dialog) {
  if (dialog) dialog->showOptionsDialog();
}

void COptionsDlg::refreshFromModel() {
  const DialogControls& ctl = model_.controls(which_);
  // An exclusive group refuses to uncheck its checked button; the model's state is whole, so the
  // group may be loose while it is set.
  if (letterboxGroup_) letterboxGroup_->setExclusive(false);
  for (auto& [id, button] : checks_) {
    const QSignalBlocker block(button);
    button->setChecked(ctl.check(id));
  }
  if (letterboxGroup_) letterboxGroup_->setExclusive(true);
  for (auto& [id, edit] : edits_) {
    const QSignalBlocker block(edit);
    const QString text = QString::fromStdString(ctl.edit(id));
    if (edit->text() != text) edit->setText(text);
  }
}

void COptionsDlg::refreshAll() {
  for (COptionsDlg* d : {options_, advanced_, edit24p_}) {
    if (d && d != this) d->refreshFromModel();
  }
  refreshFromModel();
}

void COptionsDlg::onOptionClicked() {
  DialogControls& ctl = model_.controls(which_);
  for (auto& [id, button] : checks_) ctl.checks[id] = button->isChecked();
  finish(model_.optionClicked(which_));
}

void COptionsDlg::onCommit(bool thenStart) {
  DialogControls& ctl = model_.controls(which_);
  for (auto& [id, edit] : edits_) ctl.edits[id] = edit->text().toStdString();
  const DialogOutcome out = model_.commit(which_);
  finish(out);
  if (out.committed) {
    emit optionsCommitted(out.saveOptionsFile);
    if (thenStart) emit startRequested();
  }
}

void COptionsDlg::onCancel() { finish(model_.cancel(which_)); }

void COptionsDlg::onBrowse() {
  const QString folder = chooseFolder_ ? chooseFolder_(this) : QString();
  if (folder.isEmpty()) return;  // cancelled: the field and outputFolder stay
  model_.browsedOutputFolder(folder.toStdString());
  refreshFromModel();
  raise();
  activateWindow();
}

void COptionsDlg::finish(const DialogOutcome& out) {
  refreshAll();
  for (int topic : out.topics) emit guideTopic(topic);
  if (out.hidden) hide();
}

void COptionsDlg::reject() { onCancel(); }

void COptionsDlg::closeEvent(QCloseEvent* event) {
  // The close box cancels, as the Cancel button does; the window is only ever hidden.
  finish(model_.cancel(which_));
  event->ignore();
}

bool COptionsDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (auto& [id, edit] : edits_) {
      if (edit == watched) {
        const DialogOutcome out = model_.focused(which_, id);
        for (int topic : out.topics) emit guideTopic(topic);
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

OptionDialogSet makeOptionDialogs(OptionDialogsModel& model) {
  OptionDialogSet set;
  set.options = std::make_unique<COptionsDlg>(OptionDialog::Options, model);
  set.advanced = std::make_unique<COptionsDlg>(OptionDialog::Advanced, model);
  set.edit24p = std::make_unique<COptionsDlg>(OptionDialog::Edit24p, model);
  for (COptionsDlg* d : {set.options.get(), set.advanced.get(), set.edit24p.get()}) {
    d->setCompanions(set.options.get(), set.advanced.get(), set.edit24p.get());
  }
  return set;
}

}  // namespace kelvo
