// The one QApplication of the shell tests, made before the first widget, and a helper that
// dismisses the modal message boxes the code under test raises.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <string>
#include <vector>

namespace kelvo::test {

inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "shell_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

// While it lives, presses OK on every modal QMessageBox that appears and keeps what it saw.
class BoxDismisser {
 public:
  struct Seen {
    std::string text;
    QMessageBox::Icon icon;
    bool onUiThread;         // the box lives on, and was found from, the user-interface thread
    bool applicationModal;   // the box blocks every window of the program
  };

  BoxDismisser() {
    QObject::connect(&poll_, &QTimer::timeout, [this] { check(); });
    poll_.start(5);
  }

  std::vector<Seen> seen;

 private:
  void check() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    seen.push_back({box->text().toStdString(), box->icon(),
                    box->thread() == qtApp().thread() && QThread::currentThread() == qtApp().thread(),
                    box->windowModality() == Qt::ApplicationModal});
    box->button(QMessageBox::Ok)->click();
  }

  QTimer poll_;
};

}  // namespace kelvo::test
