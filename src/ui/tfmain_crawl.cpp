// SPDX-License-Identifier: GPL-3.0-or-later
// Update Pages and Rebuild Pages.
#include <QTreeWidget>

#include "crawl/crawl_summary.h"
#include "ui/tfmain.h"
#include "ui/tfqvlpp.h"

namespace qvl::ui {

void TFMain::UpdatePages1Click() { Crawl(false); }

void TFMain::Download1Click() { Crawl(true); }

void TFMain::Crawl(bool rebuild) {
  TProject& project = document_->Project();
  if (project.Entries.Count() > 0) {
    const CrawlSummary summary = RunCrawlDialog(
        this, services_.prompter,
        CrawlRequest{project, document_->FileName(), prefs_, &cache_, rebuild, services_.crawl});
    ApplyProjectChanges(project, summary.changes);
    // Descriptions taken from titles and addresses made plain are the
    // project's now: Save and the question at Exit must keep them.
    if (!summary.changes.Empty()) MarkModified();
  }
  const int selected = SelectedIndex();
  RefillList();
  if (selected >= 0) SelectItem(selected);
}

}  // namespace qvl::ui
