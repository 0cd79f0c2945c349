#include <memory>

#include "ui/main_dialogs.h"
#include "ui/tfentry.h"
#include "ui/tflocal.h"
#include "ui/tfoption.h"
#include "ui/tfqvlbrow.h"

namespace qvl::ui {

MainDialogs StandardDialogs() {
  MainDialogs dialogs;
  dialogs.entry = [](QWidget* parent, TEntry& work, EntryDialogKind kind) {
    BoxPrompter boxes;
    return EditEntryDialog(parent, work, kind, boxes);
  };
  dialogs.localOptions = [](QWidget* parent, TProject& project) {
    return EditLocalOptionsDialog(parent, project);
  };
  dialogs.preferences = [](QWidget* parent, TPreferences& prefs) {
    BoxPrompter boxes;
    return EditPreferencesDialog(parent, prefs, boxes);
  };
  // The listing mode lasts for the run, from one opening to the next.
  auto mode = std::make_shared<ListingMode>(ListingMode::Titles);
  dialogs.quickView = [mode](QWidget* parent, const TProject& project, const char* projectFile,
                             const TPreferences&) {
    BoxPrompter boxes;
    (void)ShowQuickView(parent, project, projectFile, boxes, *mode);
  };
  return dialogs;
}

}  // namespace qvl::ui
