// SPDX-License-Identifier: GPL-3.0-or-later
// Update Pages and Rebuild Pages.
#include <QTreeWidget>

#include "crawl/crawl_preflight.h"
#include "crawl/crawl_summary.h"
#include "ui/download_dialog.h"
#include "ui/main_window.h"

namespace qvl::ui {

void TFMain::UpdatePages1Click() { Crawl(false); }

void TFMain::Download1Click() { Crawl(true); }

void TFMain::Crawl(bool rebuild) {
  if (crawl_ != nullptr) return;
  TProject& project = document_->Project();
  // Refused here, in words and before any progress window opens.
  const std::string problem = CrawlStartProblem(project, document_->FileName());
  if (!problem.empty()) {
    ShowMessage(QString::fromLocal8Bit(problem.c_str()), MessageIcon::Exclamation);
  } else if (project.Entries.Count() > 0) {
    TFQvlpp dialog(CrawlRequest{project, document_->FileName(), prefs_, &cache_, rebuild, services_.crawl},
                   services_.prompter, this);
    crawl_ = &dialog;
    // The session may have ended while the dialog was being made.
    if (endingSession_) dialog.Stop();
    dialog.exec();
    crawl_ = nullptr;
    const CrawlSummary& summary = dialog.Summary();
    ApplyProjectChanges(project, summary.changes);
    // Descriptions taken from titles and addresses made plain are the
    // project's now: Save and the question at Exit must keep them.
    if (!summary.changes.Empty()) MarkModified();
  }
  const int selected = SelectedIndex();
  RefillList();
  if (selected >= 0) SelectItem(selected);
  if (endingSession_) {
    Q_EMIT CrawlEnded();
    CloseForSessionEnd();
  }
}

}  // namespace qvl::ui
