#include "app/shell/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include "app/shell/movie_view.h"

namespace kelvo {

const std::vector<MenuItem> kMenuItems = {
    {"&File", "&Open...\tCtrl+O", kCmdOpen, "Ctrl+O"},
    {"&File", "&Close", kCmdClose, ""},
    {"&File", "&Save As\tCtrl+S", kCmdSaveAs, "Ctrl+S"},
    {"&File", "&Export...\tCtrl+E", kCmdExport, "Ctrl+E"},
    {"&File", "E&xit", kCmdExit, ""},
    {"&Process", "View Options", kCmdViewOptions, ""},
    {"&Process", "Start Process", kCmdStartProcess, "F5; Ctrl+R"},
    {"&View", "&Actual Size\t1", kCmdActualSize, "1"},
    {"&View", "&Fit\t0", kCmdFit, "0"},
    {"", "Batch", kCmdBatch, "Ctrl+B"},
    {"&Help", "&About Quorvid Kelvo", kCmdAbout, ""},
    {"&Help", "Quick-Start Guide", kCmdGuide, ""},
};

const std::vector<PlayerKeyItem> kPlayerKeys = {
    {PlayerKey::PlayPause, "playPause", "Space"},
    {PlayerKey::StepBack, "stepBack", "Left"},
    {PlayerKey::StepForward, "stepForward", "Right"},
    {PlayerKey::FirstFrame, "firstFrame", "Home"},
    {PlayerKey::LastFrame, "lastFrame", "End"},
};

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("128"));
  setAcceptDrops(true);

  std::map<std::string, QMenu*> menus;
  for (const MenuItem& item : kMenuItems) {
    auto* action = new QAction(QString::fromUtf8(item.text), this);
    action->setObjectName(QString::number(item.id));
    // A text that carries the accelerator after its tab shows it as written; an item without
    // one shows its first key.
    if (*item.key != '\0')
      action->setShortcuts(QKeySequence::listFromString(QString::fromUtf8(item.key)));
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { run(id); });
    actions_[id] = action;
    if (*item.menu == '\0') {
      menuBar()->addAction(action);
      continue;
    }
    QMenu*& menu = menus[item.menu];
    if (menu == nullptr) menu = menuBar()->addMenu(QString::fromUtf8(item.menu));
    menu->addAction(action);
  }

  // F6 and Shift+F6: the next and the previous pane, here the next and previous control.
  auto* nextPane = new QAction(this);
  nextPane->setObjectName(QStringLiteral("nextPane"));
  nextPane->setShortcut(QKeySequence(Qt::Key_F6));
  connect(nextPane, &QAction::triggered, this, [this] { focusNextChild(); });
  auto* previousPane = new QAction(this);
  previousPane->setObjectName(QStringLiteral("previousPane"));
  previousPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
  connect(previousPane, &QAction::triggered, this, [this] { focusPreviousChild(); });
  addAction(nextPane);
  addAction(previousPane);

  // The player keys act while this window, or the player controls over it, is active; the
  // modeless dialogs are windows of their own and keep their keys.
  for (const PlayerKeyItem& item : kPlayerKeys) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromUtf8(item.name));
    action->setShortcut(QKeySequence(QString::fromUtf8(item.sequence)));
    const PlayerKey key = item.key;
    connect(action, &QAction::triggered, this, [this, key] {
      auto it = playerCommands_.find(key);
      if (it != playerCommands_.end() && it->second) it->second();
    });
    playerActions_[key] = action;
    addAction(action);
  }

  // The movie area; the player draws here.
  view_ = new MovieView(this);
  setCentralWidget(view_);
  setWindowTitle(QStringLiteral("Untitled - Quorvid Kelvo"));
}

QAction* CMainFrame::action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::setCommand(int id, std::function<void()> command) {
  commands_[id] = std::move(command);
}

QAction* CMainFrame::playerAction(PlayerKey key) const {
  auto it = playerActions_.find(key);
  return it == playerActions_.end() ? nullptr : it->second;
}

void CMainFrame::setPlayerCommand(PlayerKey key, std::function<void()> command) {
  playerCommands_[key] = std::move(command);
}

void CMainFrame::run(int id) {
  auto it = commands_.find(id);
  if (it != commands_.end() && it->second) it->second();
}

void CMainFrame::setProcessMenuEnabled(bool enabled) {
  for (int id : {kCmdViewOptions, kCmdStartProcess}) actions_[id]->setEnabled(enabled);
  for (auto& [key, action] : playerActions_) action->setEnabled(enabled);
}

void CMainFrame::clearToWhite() { view_->clear(); }

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The handler may wait for a job with the event loop running, where a second close can come.
  if (closing_) {
    event->ignore();
    return;
  }
  closing_ = true;
  if (onClose_) onClose_();
  closing_ = false;
  QMainWindow::closeEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  if (paths.empty()) return;
  event->acceptProposedAction();
  if (filesDropped_) filesDropped_(paths);
}

}  // namespace kelvo
