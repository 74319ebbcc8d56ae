// The desktop program's message sink: every errorBox, noticeBox and plain message becomes an
// application-modal QMessageBox with an OK button, shown on the user-interface thread.
//
// A worker that raises a message waits until the user has pressed OK: the box is shown through the
// sink's mailbox, and the worker waits for it, so no worker ever touches a widget. The other side of that bargain is
// that the user-interface thread must never block on a worker with its event loop stopped (it
// would wait for a worker that waits for it); it waits with waitWithEvents instead.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string_view>

#include "app/shell/ui_mailbox.h"
#include "core/messages.h"

namespace kelvo {

class GuiMessageSink : public QObject, public MessageSink {
 public:
  // Shows one box and returns once it is dismissed; runs on the user-interface thread.
  using Presenter = std::function<void(QMessageBox::Icon icon, const QString& text)>;

  // The sink belongs to the thread that creates it, which must be the user-interface thread.
  explicit GuiMessageSink(QObject* parent = nullptr);

  // The window the boxes are centred on (the main frame); none by default.
  void setParentWindow(QWidget* window) { window_ = window; }
  // What hiding the progress dialog does (an error hides it before its box appears).
  void setHideProgress(std::function<void()> hide) { hideProgress_ = std::move(hide); }
  // Replaces the default presenter (a modal QMessageBox); for front ends that show differently.
  void setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

  void showError(std::string_view text) override;
  void showNotice(std::string_view text, bool droppedByBatch) override;
  void hideProgress() override;

  // Title of every box.
  static QString title();

 private:
  // Runs fn on the user-interface thread and returns when it has run.
  void runOnUiThread(const std::function<void()>& fn);
  void present(QMessageBox::Icon icon, std::string_view text);

  UiMailbox mailbox_;
  QPointer<QWidget> window_;
  std::function<void()> hideProgress_;
  Presenter presenter_;
};

// Installs sink as the process-wide message sink for as long as the guard lives.
class ScopedMessageSink {
 public:
  explicit ScopedMessageSink(MessageSink* sink) : previous_(currentMessageSink()) {
    installMessageSink(sink);
  }
  ~ScopedMessageSink() { installMessageSink(previous_); }
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

 private:
  MessageSink* previous_;
};

}  // namespace kelvo
