#include "app/shell/batch_dialog.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "app/engine.h"
#include "app/job_control.h"

namespace kelvo {
namespace {

constexpr int kAddCurrentId = 1029;
constexpr int kListEditId = 1030;
constexpr int kStartBatchId = 1031;
constexpr int kClearAllId = 1028;
constexpr int kCloseWindowId = 2;

// The list's CR LF line ends as the edit shows them, and back.
QString toEditText(const std::string& list) {
  QString text = QString::fromStdString(list);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}
std::string fromEditText(const QString& text) {
  QString list = text;
  list.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  list.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return list.toStdString();
}

// The local files a drag carries; empty when it carries none.
QList<QUrl> localFiles(const QMimeData* mime) {
  QList<QUrl> files;
  if (mime == nullptr || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) files.push_back(url);
  }
  return files;
}

}  // namespace

QString batchPlaceholderText() {
  QString text;
  for (int i = 0; i < 8; ++i) text += QStringLiteral("\n");
  text += QString(35, QLatin1Char(' '));
  text += QStringLiteral("Drag Files Here to Create Batch");
  return text;
}

CBatchDlg::CBatchDlg(CQuickTime& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
  setObjectName(QStringLiteral("BATCH_LIST"));
  setWindowTitle(QStringLiteral("Batch Processing"));
  setModal(false);
  setAcceptDrops(true);

  edit_ = new QPlainTextEdit(this);
  edit_->setObjectName(QString::number(kListEditId));
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_->setMinimumSize(520, 260);
  // Files dropped on the edit are the window's: the edit would insert their names as text.
  edit_->setAcceptDrops(false);

  auto makeButton = [this](int id, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
  };
  QPushButton* add = makeButton(kAddCurrentId, QStringLiteral("Add Current File to Batch"));
  QPushButton* start = makeButton(kStartBatchId, QStringLiteral("Start Batch"));
  QPushButton* clear = makeButton(kClearAllId, QStringLiteral("Clear All"));
  QPushButton* close = makeButton(kCloseWindowId, QStringLiteral("Close Window"));
  connect(add, &QPushButton::clicked, this, [this] { onAddCurrentFile(); });
  connect(start, &QPushButton::clicked, this, [this] { onStartBatch(); });
  connect(clear, &QPushButton::clicked, this, [this] { onClearAll(); });
  connect(close, &QPushButton::clicked, this, [this] { hideBatchWindow(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(start);
  buttons->addWidget(clear);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* top = new QVBoxLayout(this);
  top->addWidget(edit_);
  top->addLayout(buttons);
  refresh();
}

void CBatchDlg::showBatchWindow() {
  show();
  shown_ = true;
  refresh();
}

void CBatchDlg::hideBatchWindow() {
  hide();
  shown_ = false;
}

void CBatchDlg::refresh() {
  const std::string& list = engine_.batchList();
  edit_->setPlainText(list.empty() ? batchPlaceholderText() : toEditText(list));
}

bool CBatchDlg::appendPath(const std::string& path) {
  std::string& list = engine_.batchList();
  if (list.size() + path.size() + 2 > kBatchListCapacity) return false;
  list += path;
  list += "\r\n";
  return true;
}

void CBatchDlg::onAddCurrentFile() {
  appendPath(engine_.getMoviePath());
  refresh();
}

void CBatchDlg::onClearAll() {
  engine_.batchList().clear();
  refresh();
}

void CBatchDlg::onStartBatch() {
  // The typed text becomes the list only over a list that has entries (over the placeholder it
  // would turn the invitation into paths), and only when the batch starts: a start refused
  // because a dialog is open leaves the list as it was. While a job runs the list is the
  // worker's and is not touched.
  std::string& list = engine_.batchList();
  const bool takeTyped = !engine_.job().jobBusy && !list.empty();
  std::string previous;
  if (takeTyped) {
    std::string typed = fromEditText(edit_->toPlainText());
    if (typed.size() > kBatchListCapacity) typed.resize(kBatchListCapacity);
    previous = std::exchange(list, std::move(typed));
  }
  if (startBatchCommand(engine_)) {
    if (jobStarted_) jobStarted_();
  } else if (takeTyped) {
    list = std::move(previous);
  }
}

void CBatchDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CBatchDlg::dragMoveEvent(QDragMoveEvent* event) {
  if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CBatchDlg::dropEvent(QDropEvent* event) {
  const QList<QUrl> files = localFiles(event->mimeData());
  if (files.isEmpty()) return;
  // While a batch runs its list is the worker's; nothing is added to it then.
  if (!engine_.job().jobBusy) {
    for (const QUrl& url : files) appendPath(url.toLocalFile().toStdString());
  }
  refresh();
  event->acceptProposedAction();
}

void CBatchDlg::closeEvent(QCloseEvent* event) {
  hideBatchWindow();
  event->ignore();  // hidden, not destroyed
}

void CBatchDlg::reject() { hideBatchWindow(); }

}  // namespace kelvo
