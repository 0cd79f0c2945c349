// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/download_dialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "crawl/crawl_scheduler.h"
#include "crawl/progress_texts.h"
#include "project/preferences.h"
#include "ui/app_title.h"
#include "ui/processing_dialog.h"

namespace qvl::ui {

namespace {

std::string Text(const char* text) { return text != nullptr ? text : ""; }

DisplayOp Op(DisplayOp::Kind kind, int index = 0, const char* first = nullptr, const char* second = nullptr) {
  DisplayOp op;
  op.kind = kind;
  op.index = index;
  op.first = Text(first);
  op.second = Text(second);
  return op;
}

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

}  // namespace

// The crawl thread's side: every call becomes an op in the inbox; the three
// that need an answer wait for it.
class TFQvlpp::Host final : public CrawlHost {
 public:
  explicit Host(CrawlInbox& inbox) : inbox_(inbox) {}

  void BeginCrawlDisplay(const char* caption, int maxConnections) override {
    inbox_.Post(Op(DisplayOp::Kind::Begin, maxConnections, caption));
  }
  void EndCrawlDisplay() override { inbox_.Post(Op(DisplayOp::Kind::End)); }
  void AddRow(int index, const char* location, const char* status) override {
    inbox_.Post(Op(DisplayOp::Kind::AddRow, index, location, status));
  }
  void UpdateRow(int index, const char* location, const char* status) override {
    inbox_.Post(Op(DisplayOp::Kind::UpdateRow, index, location, status));
  }
  void DeleteRow(int index) override { inbox_.Post(Op(DisplayOp::Kind::DeleteRow, index)); }
  void ShowCounters(const CounterDisplay& counters) override {
    DisplayOp op = Op(DisplayOp::Kind::Counters, counters.barMaximum, counters.timeText, counters.countText);
    op.position = counters.barPosition;
    inbox_.Post(std::move(op));
  }
  bool AskYesNo(const char* question) override {
    return inbox_.Call(Op(DisplayOp::Kind::Ask, 0, question), 0) != 0;
  }
  void ShowMessage(const char* text) override {
    static_cast<void>(inbox_.Call(Op(DisplayOp::Kind::Message, 0, text), 0));
  }
  void ReportProblem(const char* text) override {
    static_cast<void>(inbox_.Call(Op(DisplayOp::Kind::Problem, 0, text), 0));
  }
  // The job runs here, on the crawl thread, while the window shows how far
  // it is and stays live.
  int RunProcessing(const char* caption, const char* label, const std::function<int()>& job) override {
    inbox_.Post(Op(DisplayOp::Kind::ProcessingBegin, 0, caption, label));
    const int result = job ? job() : 0;
    inbox_.Post(Op(DisplayOp::Kind::ProcessingEnd));
    return result;
  }
  void ShowProcessingProgress(int done, int total) override {
    DisplayOp op = Op(DisplayOp::Kind::ProcessingProgress, total);
    op.position = done;
    inbox_.Post(std::move(op));
  }

 private:
  CrawlInbox& inbox_;
};

TFQvlpp::TFQvlpp(const CrawlRequest& request, Prompter& prompter, QWidget* parent)
    : QDialog(parent), request_(request), prompter_(prompter), host_(std::make_unique<Host>(inbox_)) {
  setModal(true);
  setWindowTitle(kAppTitle);
  maxConnections_ = std::clamp<int>(request.prefs.MaxConnections, kMinConnections, kMaxConnections);

  ListView1 = RowList();
  MakeCounters();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListView1, 1);
  layout->addWidget(LBWaiting);
  layout->addWidget(Label1);
  layout->addWidget(Label3);
  layout->addWidget(PBar);
  layout->addLayout(ConnectionsRow());
  // The design's 325 pixels were meant for a smaller font: wide enough at
  // least for a transfer's status beside its address.
  const int statusWidth = ListView1->columnWidth(1);
  resize(std::max(325, fontMetrics().horizontalAdvance(QString(40, 'x')) + statusWidth),
         std::max(234, sizeHint().height()));
  ShowConnections();
  WatchInbox();
}

// One row per transfer: where it is cut, the address keeps its end (the
// page's path) in view.
QTreeWidget* TFQvlpp::RowList() {
  auto* list = new QTreeWidget(this);
  list->setHeaderLabels({"Location", "Status"});
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setFocusPolicy(Qt::NoFocus);
  // The address takes the room the status leaves.
  list->setTextElideMode(Qt::ElideLeft);
  list->header()->setStretchLastSection(false);
  list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list->header()->setSectionResizeMode(1, QHeaderView::Interactive);
  list->setColumnWidth(1, fontMetrics().horizontalAdvance("Received 000000 bytes (000.0 KB/s)") + 16);
  list->setMinimumHeight(141);
  return list;
}

void TFQvlpp::MakeCounters() {
  LBWaiting = new QLabel(this);
  LBWaiting->setObjectName("LBWaiting");
  LBWaiting->setWordWrap(true);
  LBWaiting->hide();
  Label1 = new QLabel(this);
  Label3 = new QLabel(this);
  PBar = new QProgressBar(this);
  PBar->setRange(0, 100);
  PBar->setValue(100);
}

// The connections in force, the arrows that change them, the per-host limit
// beside them and Cancel.
QHBoxLayout* TFQvlpp::ConnectionsRow() {
  Label2 = new QLabel("Connections:", this);
  EdCnx = new QLineEdit(this);
  EdCnx->setReadOnly(true);
  EdCnx->setFixedWidth(std::max(33, EdCnx->fontMetrics().horizontalAdvance("000") + 16));
  EdCnx->setAlignment(Qt::AlignRight);
  UDCnx = new QWidget(this);
  auto* arrows = new QVBoxLayout(UDCnx);
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  for (bool up : {true, false}) {
    auto* arrow = new QToolButton(UDCnx);
    arrow->setObjectName(up ? "UDCnxUp" : "UDCnxDown");
    arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
    arrow->setFixedSize(17, 11);
    arrow->setFocusPolicy(Qt::NoFocus);
    connect(arrow, &QToolButton::clicked, this, [this, up] { UDCnxClick(up); });
    arrows->addWidget(arrow);
  }
  LBPerHost = new QLabel(QString("(at most %1 to one host)").arg(MaxPerHostNumber(request_.prefs)), this);
  LBPerHost->setObjectName("LBPerHost");
  BCancel = new QPushButton("&Cancel", this);
  BCancel->setDefault(true);
  connect(BCancel, &QPushButton::clicked, this, &TFQvlpp::BCancelClick);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label2);
  bottom->addWidget(EdCnx);
  bottom->addWidget(UDCnx);
  bottom->addWidget(LBPerHost);
  bottom->addStretch();
  bottom->addWidget(BCancel);
  return bottom;
}

void TFQvlpp::WatchInbox() {
  if (inbox_.WakeFd() >= 0) {
    notifier_ = new QSocketNotifier(inbox_.WakeFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TFQvlpp::TakeUpdates);
  } else {
    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, &TFQvlpp::TakeUpdates);
    poll_->start(20);
  }
}

TFQvlpp::~TFQvlpp() {
  if (thread_.joinable()) {
    // Closed from outside while the crawl runs: it stops, and whatever it
    // still asks is answered No.
    control_.Cancel();
    inbox_.Close();
    thread_.join();
  }
}

int TFQvlpp::exec() {
  // The window shows once the crawl's display begins (or after a moment, for
  // a long database load): a refusal from inside the crawl then comes over
  // the main window, never over an empty progress window. Until then the
  // main window takes no input, as under a modal dialog.
  activated_ = true;
  FormActivate();
  WaitWhile([this] { return running_ && !begun_; }, kRevealAfterMs);
  if (running_ && !begun_) {
    // A large project's records are still being read: say so, and let the
    // bar move rather than stand at a figure.
    Label1->setText("Reading what the earlier crawls recorded...");
    PBar->setRange(0, 0);
  }
  if (running_) static_cast<void>(QDialog::exec());
  // Hidden by a late refusal: the crawl is still ending.
  WaitWhile([this] { return running_; }, -1);
  return result();
}

void TFQvlpp::WaitWhile(const std::function<bool()>& condition, int timeoutMs) {
  QEventLoop loop;
  const QMetaObject::Connection changed = connect(this, &TFQvlpp::StateChanged, &loop, [&] {
    if (!condition()) loop.quit();
  });
  if (timeoutMs >= 0) QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  if (condition()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  disconnect(changed);
}

void TFQvlpp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (activated_) return;
  activated_ = true;
  QTimer::singleShot(0, this, &TFQvlpp::FormActivate);
}

void TFQvlpp::FormActivate() {
  thread_ = std::thread([this] {
    // summary_.started tells the same as the result.
    static_cast<void>(StartCrawl({.project = request_.project,
                                  .projectFile = request_.projectFile,
                                  .prefs = request_.prefs,
                                  .host = *host_,
                                  .control = control_,
                                  .cache = request_.cache,
                                  .rebuild = request_.rebuild,
                                  .services = request_.services,
                                  .summary = &summary_}));
    inbox_.Post(Op(DisplayOp::Kind::Finished));
  });
}

void TFQvlpp::TakeUpdates() {
  // A question or the processing dialog runs a nested event loop; the
  // updates behind it wait for this batch to finish, in order.
  if (notifier_ != nullptr) notifier_->setEnabled(false);
  if (poll_ != nullptr) poll_->stop();
  inbox_.ClearWake();
  bool rowsChanged = false;
  for (const DisplayOp& op : inbox_.Take()) {
    Apply(op);
    if (!running_) return;
    rowsChanged = rowsChanged || op.kind == DisplayOp::Kind::AddRow ||
                  op.kind == DisplayOp::Kind::UpdateRow || op.kind == DisplayOp::Kind::DeleteRow ||
                  op.kind == DisplayOp::Kind::End;
  }
  // Once per batch: a hundred rows are looked at, not a hundred per op.
  if (rowsChanged) ShowWaitingRows();
  if (notifier_ != nullptr) notifier_->setEnabled(true);
  if (poll_ != nullptr) poll_->start(20);
}

void TFQvlpp::Apply(const DisplayOp& op) {
  switch (op.kind) {
    case DisplayOp::Kind::Begin:
      begun_ = true;
      Q_EMIT StateChanged();
      setWindowTitle(Local(op.first));
      Label1->clear();
      PBar->setRange(0, 100);
      PBar->setValue(100);
      ListView1->clear();
      maxConnections_ = std::clamp(op.index, kMinConnections, kMaxConnections);
      ShowConnections();
      break;
    case DisplayOp::Kind::End:
      ListView1->clear();
      break;
    case DisplayOp::Kind::AddRow:
      ListView1->addTopLevelItem(new QTreeWidgetItem({Local(op.first), Local(op.second)}));
      break;
    case DisplayOp::Kind::UpdateRow:
      if (QTreeWidgetItem* item = ListView1->topLevelItem(op.index)) {
        if (!op.first.empty()) item->setText(0, Local(op.first));
        item->setText(1, Local(op.second));
      }
      break;
    case DisplayOp::Kind::DeleteRow: {
      const std::unique_ptr<QTreeWidgetItem> removed(ListView1->takeTopLevelItem(op.index));
      break;
    }
    case DisplayOp::Kind::Counters:
      Label1->setText(Local(op.first));
      Label3->setText(Local(op.second));
      PBar->setRange(0, std::max(op.index, 1));
      PBar->setValue(op.position);
      break;
    case DisplayOp::Kind::Ask:
    case DisplayOp::Kind::Message:
    case DisplayOp::Kind::Problem:
      AnswerCall(op);
      break;
    case DisplayOp::Kind::ProcessingBegin:
    case DisplayOp::Kind::ProcessingProgress:
    case DisplayOp::Kind::ProcessingEnd:
      ApplyProcessing(op);
      break;
    case DisplayOp::Kind::Finished:
      CrawlReturned();
      break;
  }
}

// The calls the crawl waits on: each is answered once shown.
void TFQvlpp::AnswerCall(const DisplayOp& op) {
  switch (op.kind) {
    case DisplayOp::Kind::Ask: {
      // A question of the program's, centred on the window it concerns, not
      // titled with the crawl's caption.
      const bool yes =
          !stopping_ && prompter_.Ask(Owner(), kAppTitle, Local(op.first), Buttons::YesNo) == Answer::Yes;
      inbox_.Answer(op.call, yes ? 1 : 0);
      break;
    }
    case DisplayOp::Kind::Message:
      // Before the display begins a notice is a refusal (the window, if it
      // showed already, goes first); after, the summary.
      if (!begun_ && isVisible()) hide();
      Tell(op.first, begun_ ? MessageIcon::Information : MessageIcon::Exclamation);
      inbox_.Answer(op.call, 0);
      break;
    case DisplayOp::Kind::Problem:
      if (!begun_ && isVisible()) hide();
      Tell(op.first, MessageIcon::Stop);
      inbox_.Answer(op.call, 0);
      break;
    default:
      break;
  }
}

void TFQvlpp::ApplyProcessing(const DisplayOp& op) {
  switch (op.kind) {
    case DisplayOp::Kind::ProcessingBegin:
      delete processing_;
      RevealOnceBegun();
      processing_ = new TTFPro(Local(op.first), Local(op.second), this);
      processing_->open();
      break;
    case DisplayOp::Kind::ProcessingProgress:
      if (processing_ != nullptr) processing_->ShowProgress(op.position, op.index);
      break;
    case DisplayOp::Kind::ProcessingEnd:
      if (processing_ != nullptr) processing_->Finish();
      delete processing_;
      processing_ = nullptr;
      break;
    default:
      break;
  }
}

void TFQvlpp::Tell(const std::string& text, MessageIcon icon) {
  if (stopping_) {
    std::fprintf(stderr, "quorvalen: %s\n", text.c_str());
    return;
  }
  prompter_.Message(Owner(), kAppTitle, Local(text), icon);
}

QWidget* TFQvlpp::Owner() {
  // Before the display begins, a box belongs to the window the user asked from.
  if (!begun_ && parentWidget() != nullptr) return parentWidget();
  RevealOnceBegun();
  return this;
}

void TFQvlpp::RevealOnceBegun() {
  // The display can begin in the same batch of updates as a question, before
  // exec() had its turn to show the window: it shows, modal as exec() makes
  // it, before anything is put over it.
  if (!begun_ || isVisible() || !running_) return;
  setWindowModality(Qt::ApplicationModal);
  show();
}

QWidget* TFQvlpp::Processing() const { return processing_; }

QString TFQvlpp::WaitingText() const { return LBWaiting->text(); }

void TFQvlpp::ShowWaitingRows() {
  // Rows held back by the per-host limit are hidden and counted per host.
  QMap<QString, int> waiting;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    const bool held = item->text(1) == QLatin1String(kStatusHostWait);
    item->setHidden(held);
    if (!held) continue;
    const QUrl url(item->text(0));
    const QString host = url.port() > 0 ? QString("%1:%2").arg(url.host()).arg(url.port()) : url.host();
    ++waiting[host.isEmpty() ? item->text(0) : host];
  }
  QStringList lines;
  for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
    lines << (it.value() == 1
                  ? QString("1 address waits for a free connection to %1").arg(it.key())
                  : QString("%1 addresses wait for a free connection to %2").arg(it.value()).arg(it.key()));
  }
  LBWaiting->setText(lines.join('\n'));
  LBWaiting->setVisible(!lines.isEmpty());
}

void TFQvlpp::Stop() {
  stopping_ = true;
  control_.Cancel();
  BCancel->setEnabled(false);
  BCancel->setText("Stopping...");
}

void TFQvlpp::CrawlReturned() {
  thread_.join();
  running_ = false;
  inbox_.Close();
  accept();
  Q_EMIT StateChanged();
}

void TFQvlpp::BCancelClick() {
  if (!running_ || control_.Cancelled()) return;
  if (prompter_.Ask(this, windowTitle(), kCancelQuestion, Buttons::YesNo) != Answer::Yes) return;
  control_.Cancel();
  BCancel->setEnabled(false);
  BCancel->setText("Stopping...");
}

void TFQvlpp::UDCnxClick(bool up) {
  if (up && maxConnections_ < kMaxConnections) ++maxConnections_;
  if (!up && maxConnections_ > kMinConnections) --maxConnections_;
  control_.SetMaxConnections(maxConnections_);
  ShowConnections();
}

void TFQvlpp::ShowConnections() { EdCnx->setText(QString::number(maxConnections_)); }

void TFQvlpp::closeEvent(QCloseEvent* event) {
  if (!running_) {
    event->accept();
    return;
  }
  event->ignore();
  BCancelClick();
}

void TFQvlpp::reject() {
  if (running_) {
    BCancelClick();
  } else {
    QDialog::reject();
  }
}

void TFQvlpp::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    UDCnxClick(event->key() == Qt::Key_Up);
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace qvl::ui
