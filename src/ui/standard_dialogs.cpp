// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include "ui/about_box.h"
#include "ui/clipboard_scan.h"
#include "ui/entry_dialog.h"
#include "ui/local_options_dialog.h"
#include "ui/main_dialogs.h"
#include "ui/main_window.h"
#include "ui/preferences_dialog.h"
#include "ui/quick_view.h"

namespace qvl::ui {

MainDialogs StandardDialogs() {
  MainDialogs dialogs;
  dialogs.entry = [](QWidget* parent, TEntry& work, EntryDialogKind kind) {
    BoxPrompter boxes;
    return EditEntryDialog(parent, work, kind, boxes);
  };
  dialogs.localOptions = [](QWidget* parent, TProject& project) {
    BoxPrompter boxes;
    return EditLocalOptionsDialog(parent, project, boxes);
  };
  dialogs.preferences = [](QWidget* parent, TPreferences& prefs) {
    BoxPrompter boxes;
    return EditPreferencesDialog(parent, prefs, boxes);
  };
  // The listing mode lasts for the run, from one opening to the next; so
  // do the jobs that read and free the databases, waited for at the end.
  auto mode = std::make_shared<ListingMode>(ListingMode::Titles);
  auto jobs = std::make_shared<BackgroundJobs>();
  dialogs.quickView = [mode, jobs](QWidget* parent, const TProject& project, const char* projectFile,
                                   const TPreferences& prefs) {
    BoxPrompter boxes;
    // Whether it closed with OK changes nothing here.
    static_cast<void>(ShowQuickView(parent, project, projectFile, boxes, *mode, *jobs, SystemProgramStarter(),
                                    prefs.WebBrowser));
  };
  dialogs.scanClipboard = [](TFMain& window) {
    const std::vector<int> added =
        ScanTextIntoProject(&window, ClipboardText(), window.Document().Project(), window.Prompts());
    // Many new entries: one refill costs less than inserting each.
    if (added.size() > 100) {
      window.RefillList();
    } else {
      for (int index : added) window.InsertListItem(index);
    }
    if (!added.empty()) window.MarkModified();
  };
  dialogs.about = ShowAboutBox;
  return dialogs;
}

}  // namespace qvl::ui
