// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The download progress dialog: modal, it runs one crawl on a thread of its
// own once it is first shown, shows a row per connection, the times, the
// counts and a progress bar, lets the user change the number of connections
// and cancel, and closes itself when the crawl returns.
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "crawl/crawl_control.h"
#include "crawl/crawl_host.h"
#include "crawl/crawl_services.h"
#include "crawl/crawl_summary.h"
#include "net/host_cache.h"
#include "project/preferences.h"
#include "project/project.h"
#include "ui/crawl_inbox.h"
#include "ui/prompter.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace qvl::ui {

class TTFPro;

// What one crawl works on; everything must outlive the dialog.
struct CrawlRequest {
  const TProject& project;
  const char* projectFile;
  const TPreferences& prefs;
  HostCache* cache = nullptr;
  bool rebuild = false;
  CrawlServices services = {};
};

inline constexpr char kCancelQuestion[] =
    "Stop the crawl now? What was fetched so far is kept, and the index page and the log are still written.";

class TFQvlpp : public QDialog {
  Q_OBJECT

 public:
  TFQvlpp(const CrawlRequest& request, Prompter& prompter, QWidget* parent = nullptr);
  ~TFQvlpp() override;

  // Runs the crawl to its end; the window shows once its display begins.
  int exec() override;
  // After the dialog has closed: what the crawl reported.
  const CrawlSummary& Summary() const { return summary_; }
  bool Running() const { return running_; }
  bool CancelRequested() const { return control_.Cancelled(); }
  // Ends the crawl as Cancel does, without a question: the session or the
  // program is ending. Its questions are answered No and its notices go to
  // the standard error stream.
  void Stop();
  // Rows held back by the per-host limit, shown as one line.
  QString WaitingText() const;
  QWidget* Processing() const;

  void BCancelClick();
  void UDCnxClick(bool up);

  // NOLINTBEGIN(readability-identifier-naming): the form's controls keep the design's names (docs/style.md,
  // Names)
  QTreeWidget* ListView1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  QLabel* LBWaiting = nullptr;  // "N addresses wait for a free connection to HOST"
  QLabel* LBPerHost = nullptr;  // the per-host limit beside the connections
  QProgressBar* PBar = nullptr;
  QLineEdit* EdCnx = nullptr;
  QWidget* UDCnx = nullptr;
  QPushButton* BCancel = nullptr;
  // NOLINTEND(readability-identifier-naming)

 Q_SIGNALS:
  // The display began, or the crawl returned.
  void StateChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;  // Esc

 private:
  class Host;

  void FormActivate();
  // A nested loop without user input while condition holds, at most
  // timeoutMs (-1: no limit).
  void WaitWhile(const std::function<bool()>& condition, int timeoutMs);
  void TakeUpdates();
  void Apply(const DisplayOp& op);
  void AnswerCall(const DisplayOp& op);
  void ApplyProcessing(const DisplayOp& op);
  // The parts of the window, each making the controls it lays out.
  QTreeWidget* RowList();
  void MakeCounters();
  QHBoxLayout* ConnectionsRow();
  void WatchInbox();
  void CrawlReturned();
  void ShowConnections();
  void ShowWaitingRows();
  void Tell(const std::string& text, MessageIcon icon);
  QWidget* Owner();
  void RevealOnceBegun();

  CrawlRequest request_;
  Prompter& prompter_;
  CrawlControl control_;
  CrawlInbox inbox_;
  std::unique_ptr<Host> host_;
  std::thread thread_;
  CrawlSummary summary_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* poll_ = nullptr;  // only when no wake descriptor could be made
  TTFPro* processing_ = nullptr;
  int maxConnections_ = 1;
  static constexpr int kRevealAfterMs = 400;
  bool activated_ = false;
  bool running_ = true;
  bool begun_ = false;     // the crawl's display has begun: no refusal came
  bool stopping_ = false;  // Stop: nobody is there to answer
};

}  // namespace qvl::ui
