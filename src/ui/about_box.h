// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about box: the program's name and version, and what it is for.
#include <QDialog>

class QLabel;

namespace qvl::ui {

inline constexpr char kAboutTitle[] = "About Vix Quorvalen";

class TAboutB1 : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutB1(QWidget* parent = nullptr);

  QLabel* Id1() const { return Id1_; }

 private:
  // NOLINTBEGIN(readability-identifier-naming): the form's controls keep the design's names (docs/style.md,
  // Names)
  QLabel* Id1_;
  QLabel* Id2_;
  // NOLINTEND(readability-identifier-naming)
};

// About1's action: shows the box modally.
void ShowAboutBox(QWidget* parent);

}  // namespace qvl::ui
