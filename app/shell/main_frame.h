// CMainFrame: the main window with menu 128, its accelerators and the area the movie is shown
// in. Every menu item is a QAction whose object name is its command id ("57601"), so callers
// and tests find it by id; what a command does is set by the application (setCommand).
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;

namespace kelvo {

class MovieView;

// Command ids of the menu.
inline constexpr int kCmdOpen = 57601;
inline constexpr int kCmdClose = 57602;
inline constexpr int kCmdSaveAs = 57604;
inline constexpr int kCmdExport = 32778;
inline constexpr int kCmdExit = 57665;
inline constexpr int kCmdViewOptions = 32776;
inline constexpr int kCmdStartProcess = 32777;
inline constexpr int kCmdBatch = 32780;
inline constexpr int kCmdActualSize = 32781;
inline constexpr int kCmdFit = 32782;
inline constexpr int kCmdAbout = 57664;
inline constexpr int kCmdGuide = 32779;

// One item of the menu: the menu it sits in ("" for the menu bar itself), its text with the
// accelerator after a tab, its id and its keys.
struct MenuItem {
  const char* menu;
  const char* text;
  int id;
  const char* key;  // "" when it has none; several are separated by "; ", the first one shown
};
extern const std::vector<MenuItem> kMenuItems;

// The keys of the player in the main window, each on an action of the window (in no menu): they
// ask the player what the buttons and the slider of the player controls ask.
enum class PlayerKey { PlayPause, StepBack, StepForward, FirstFrame, LastFrame };
struct PlayerKeyItem {
  PlayerKey key;
  const char* name;      // the action's object name
  const char* sequence;  // its key
};
extern const std::vector<PlayerKeyItem> kPlayerKeys;

class CMainFrame : public QMainWindow {
 public:
  explicit CMainFrame(QWidget* parent = nullptr);

  // The menu item with this id (nullptr when there is none).
  QAction* action(int id) const;
  // What choosing the item does.
  void setCommand(int id, std::function<void()> command);
  // The action of a player key, and what pressing the key does.
  QAction* playerAction(PlayerKey key) const;
  void setPlayerCommand(PlayerKey key, std::function<void()> command);
  // Greys (false) or enables (true) the items of the Process menu. The player keys follow it:
  // while a job runs the player is closed and its controls hidden, so the keys rest too.
  void setProcessMenuEnabled(bool enabled);
  // Files dropped on the window, as local paths in the order dropped.
  void setFilesDropped(std::function<void(const std::vector<std::string>&)> dropped) {
    filesDropped_ = std::move(dropped);
  }
  // What closing the window (its close box, or File > Exit) does before the window goes: the
  // application stops a running job and ends the program. A close asked while that runs is
  // refused.
  void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
  // Paints the movie area white (a failed open).
  void clearToWhite();
  // The movie area.
  MovieView& view() { return *view_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void run(int id);

  std::map<int, QAction*> actions_;
  std::map<int, std::function<void()>> commands_;
  std::map<PlayerKey, QAction*> playerActions_;
  std::map<PlayerKey, std::function<void()>> playerCommands_;
  std::function<void(const std::vector<std::string>&)> filesDropped_;
  std::function<void()> onClose_;
  bool closing_ = false;  // onClose_ runs
  MovieView* view_ = nullptr;
};

}  // namespace kelvo
