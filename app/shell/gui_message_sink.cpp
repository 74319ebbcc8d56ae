#include "app/shell/gui_message_sink.h"

#include <QWidget>
#include <string>

namespace kelvo {

GuiMessageSink::GuiMessageSink(QObject* parent) : QObject(parent) {}

QString GuiMessageSink::title() { return QStringLiteral("Quorvid Kelvo"); }

void GuiMessageSink::runOnUiThread(const std::function<void()>& fn) { mailbox_.call(fn); }

void GuiMessageSink::present(QMessageBox::Icon icon, std::string_view text) {
  const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  runOnUiThread([this, icon, &qtext] {
    if (presenter_) {
      presenter_(icon, qtext);
      return;
    }
    QMessageBox box(icon, title(), qtext, QMessageBox::Ok, window_.data());
    box.setTextFormat(Qt::PlainText);  // the fixed texts hold line breaks, never markup
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  });
}

void GuiMessageSink::showError(std::string_view text) { present(QMessageBox::Warning, text); }

void GuiMessageSink::showNotice(std::string_view text, bool droppedByBatch) {
  if (droppedByBatch) return;
  present(QMessageBox::Information, text);
}

void GuiMessageSink::hideProgress() {
  if (hideProgress_) runOnUiThread(hideProgress_);
}

}  // namespace kelvo
