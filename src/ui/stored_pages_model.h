// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick view's list as a model: the record numbers of the stored pages,
// with each line's text made only when the view asks for it.
#include <QAbstractListModel>
#include <vector>

#include "crawl/url_database.h"

namespace qvl::ui {

class StoredPagesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit StoredPagesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // database must outlive the model or the next Show.
  void Show(const UrlDatabase* database, std::vector<int> records, bool byTitle);
  void SetByTitle(bool byTitle);
  int RecordAt(int row) const;

  // The view asks for every row's index while it lays the lines out: made
  // here without the base class's three virtual checks.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const UrlDatabase* database_ = nullptr;
  std::vector<int> records_;
  bool byTitle_ = true;
};

}  // namespace qvl::ui
