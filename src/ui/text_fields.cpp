// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_fields.h"

#include <QByteArray>
#include <cstring>

namespace qvl::ui {

void StoreField(char* field, std::size_t size, const QString& text) {
  if (size == 0) return;
  const QByteArray bytes = text.toUtf8();
  std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), size - 1);
  // Back off to the start of a character: continuation bytes are 10xxxxxx.
  while (length > 0 && length < static_cast<std::size_t>(bytes.size()) &&
         (static_cast<unsigned char>(bytes[static_cast<qsizetype>(length)]) & 0xC0) == 0x80) {
    --length;
  }
  std::memcpy(field, bytes.constData(), length);
  field[length] = '\0';
}

}  // namespace qvl::ui
