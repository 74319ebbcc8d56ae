// kelvo: the desktop program.
#include <QApplication>
#include <QStringList>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/file_size_signal.h"
#include "app/shell/kelvo_application.h"

int main(int argc, char** argv) {
  kelvo::ignoreFileSizeSignal();
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvid Kelvo"));
  // The engine outlives the application, which waits for a running job before it goes.
  kelvo::CQuickTime engine;
  kelvo::AppSetup setup;
  setup.programFolder = QCoreApplication::applicationDirPath().toStdString();
  kelvo::CRozuziZiriMFCApp app(engine, setup);
  std::vector<std::string> args;
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
  if (!app.initInstance(args)) return 1;
  return qt.exec();
}
