// Update Pages and Rebuild Pages.
#include <QTreeWidget>

#include "ui/tfmain.h"

namespace qvl::ui {

void TFMain::UpdatePages1Click() { Crawl(false); }

void TFMain::Download1Click() { Crawl(true); }

void TFMain::Crawl(bool rebuild) {
  (void)rebuild;
  const int selected = SelectedIndex();
  RefillList();
  if (selected >= 0) SelectItem(selected);
}

}  // namespace qvl::ui
