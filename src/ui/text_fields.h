// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts between the engine's fixed byte fields (UTF-8) and Qt's strings.
#include <QString>
#include <cstddef>

namespace qvl::ui {

inline QString FieldText(const char* field) { return QString::fromUtf8(field); }

// Stores text in a field of size bytes, cut to size - 1 bytes at a whole
// character so the field never ends in half a UTF-8 sequence.
void StoreField(char* field, std::size_t size, const QString& text);

template <std::size_t N>
void StoreField(char (&field)[N], const QString& text) {
  StoreField(field, N, text);
}

}  // namespace qvl::ui
