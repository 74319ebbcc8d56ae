// COptionsDlg: the three option dialogs as Qt widgets, one class told apart by the instance.
//
// The widgets hold no rules. Every click and every typed character goes into the shared
// OptionDialogsModel; after each click, commit or cancel the controls of all three dialogs are
// set again from the model, since a rule of one dialog changes another's (checking DeInterlace
// clears the 24P boxes; OK in 24P Editing Options clears DeInterlace). Each control's object name
// is its control id ("1003", and "1", "2", "3" for the buttons), so callers and tests find it by
// id.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "app/dialogs/options_dialog_model.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;

namespace kelvo {

class COptionsDlg : public QDialog {
  Q_OBJECT

 public:
  COptionsDlg(OptionDialog which, OptionDialogsModel& model, QWidget* parent = nullptr);

  // The other two dialogs, whose controls follow the model too; the options dialog also shows
  // them from its "Advanced Options" and "24P Editing Options" buttons.
  void setCompanions(COptionsDlg* options, COptionsDlg* advanced, COptionsDlg* edit24p);
  // How "Browse" asks for a folder: returns the folder, or an empty text when cancelled. The
  // default is the platform's folder chooser.
  void setFolderChooser(std::function<QString(QWidget*)> chooser) {
    chooseFolder_ = std::move(chooser);
  }

  OptionDialog which() const { return which_; }
  // ShowOptionsDialog: fills the working copy and the controls, sets the shown flag, shows.
  void showOptionsDialog();
  // Sets every control from the model (with their signals blocked).
  void refreshFromModel();

 signals:
  // A guide topic to show.
  void guideTopic(int topic);
  // A commit went through; saveOptionsFile is set for the options dialog, whose commit saves.
  void optionsCommitted(bool saveOptionsFile);
  // "Start" committed the options dialog: the job may start.
  void startRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void reject() override;  // Escape: Cancel

 private:
  void build();
  QAbstractButton* addCheck(int id, const QString& label);
  QLineEdit* addEdit(int id);
  void onOptionClicked();
  void onCommit(bool thenStart);
  void onCancel();
  void onBrowse();
  void showCompanion(COptionsDlg* dialog);
  // Topics, hiding and the companions' controls after an outcome.
  void finish(const DialogOutcome& out);
  void refreshAll();

  OptionDialog which_;
  OptionDialogsModel& model_;
  std::map<int, QAbstractButton*> checks_;
  std::map<int, QLineEdit*> edits_;
  QButtonGroup* letterboxGroup_ = nullptr;
  COptionsDlg* options_ = nullptr;
  COptionsDlg* advanced_ = nullptr;
  COptionsDlg* edit24p_ = nullptr;
  std::function<QString(QWidget*)> chooseFolder_;
};

// The three dialogs, created hidden and wired to each other. They are top-level windows owned
// here (no Qt parent, so nothing deletes them twice).
struct OptionDialogSet {
  std::unique_ptr<COptionsDlg> options;
  std::unique_ptr<COptionsDlg> advanced;
  std::unique_ptr<COptionsDlg> edit24p;
};
OptionDialogSet makeOptionDialogs(OptionDialogsModel& model);

}  // namespace kelvo
