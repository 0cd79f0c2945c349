// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/stored_pages_model.h"

#include "crawl/stored_pages.h"
#include "ui/text_fields.h"

namespace qvl::ui {

void StoredPagesModel::Show(const UrlDatabase* database, std::vector<int> records, bool byTitle) {
  beginResetModel();
  database_ = database;
  records_ = std::move(records);
  byTitle_ = byTitle;
  endResetModel();
}

void StoredPagesModel::SetByTitle(bool byTitle) {
  if (byTitle == byTitle_) return;
  byTitle_ = byTitle;
  if (!records_.empty()) Q_EMIT dataChanged(index(0), index(static_cast<int>(records_.size()) - 1));
}

int StoredPagesModel::RecordAt(int row) const {
  return row >= 0 && row < static_cast<int>(records_.size()) ? records_[static_cast<std::size_t>(row)] : -1;
}

QModelIndex StoredPagesModel::index(int row, int column, const QModelIndex& parent) const {
  const bool inside = row >= 0 && static_cast<std::size_t>(row) < records_.size() && column == 0;
  return inside && !parent.isValid() ? createIndex(row, column) : QModelIndex();
}

int StoredPagesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QVariant StoredPagesModel::data(const QModelIndex& index, int role) const {
  const int record = RecordAt(index.row());
  if (role != Qt::DisplayRole || record < 0 || database_ == nullptr) return {};
  return FieldText(StoredPageText(database_->Get(record), byTitle_).c_str());
}

}  // namespace qvl::ui
