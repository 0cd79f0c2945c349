// SPDX-License-Identifier: GPL-3.0-or-later
// Adding, editing and deleting entries through the main window's list.
#include <QTreeWidget>
#include <memory>

#include "ui/main_window.h"

namespace qvl::ui {

namespace {
constexpr char kNoSelection[] = "Select an entry in the list first.";
}

int TFMain::TakeSelectedEntry() {
  const int index = SelectedIndex();
  if (index < 0) {
    ShowMessage(kNoSelection, MessageIcon::Information);
    return -1;
  }
  document_->Project().SelIndex = static_cast<std::int16_t>(index);
  return index;
}

void TFMain::AddEntry1Click() {
  if (!services_.dialogs.entry) return;
  TProject& project = document_->Project();
  const int selected = SelectedIndex();
  project.SelIndex = static_cast<std::int16_t>(selected < 0 ? 0 : selected);
  std::unique_ptr<TEntry> work = NewEntry();
  if (!services_.dialogs.entry(this, *work, EntryDialogKind::Add)) return;
  const int index = AddEntry(project, CopyEntry(*work));
  if (index < 0) {
    ShowMessage("The project holds as many entries as it can; delete one to add another.",
                MessageIcon::Exclamation);
    return;
  }
  InsertListItem(index);
  SelectItem(index);
  MarkModified();
}

void TFMain::EditEntry1Click() {
  if (!services_.dialogs.entry) return;
  const int index = TakeSelectedEntry();
  if (index < 0) return;
  TProject& project = document_->Project();
  const TEntry* entry = project.Entries.Get(index);
  if (entry == nullptr) return;
  std::unique_ptr<TEntry> work = NewEntry();
  AssignEntry(*work, *entry);
  if (!services_.dialogs.entry(this, *work, EntryDialogKind::Edit)) return;
  if (ReplaceEntry(project, index, *work) == 0) return;
  FillItem(ListView1->topLevelItem(index), *project.Entries.Get(index));
  MarkModified();
}

void TFMain::DeleteEntry1Click() {
  const int index = TakeSelectedEntry();
  if (index < 0) return;
  TProject& project = document_->Project();
  if (index >= project.Entries.Count()) return;
  const int next = DeleteEntry(project, index);
  const std::unique_ptr<QTreeWidgetItem> removed(ListView1->takeTopLevelItem(index));
  if (next >= 0) SelectItem(next);
  MarkModified();
}

}  // namespace qvl::ui
