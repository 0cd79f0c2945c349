// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/lists.h"

#include <cstring>

namespace qvl {
namespace {

// strcmp compares as unsigned char, so a lower byte value sorts first.
int CompareBytes(const char* const& a, const char* const& b) { return std::strcmp(a, b); }

const char* KeyOfString(const std::string& text) { return text.c_str(); }

void SaveString(TRecordFile& file, const std::string& text) { file.WriteText(text.c_str()); }

std::unique_ptr<std::string> LoadString(TRecordFile& file) {
  return std::make_unique<std::string>(file.ReadTextAlloc(TStringSet::kMaxLoadedText + 1));
}

}  // namespace

TStringSet::TStringSet(int initialCapacity, int growBy)
    : list_(initialCapacity, growBy, true, CompareBytes, KeyOfString, SaveString, LoadString) {}

int TStringSet::Add(const char* text) { return list_.Add(std::make_unique<std::string>(text ? text : "")); }

int TStringSet::IndexOf(const char* text) const { return list_.IndexOf(text ? text : ""); }

const char* TStringSet::Get(int index) const {
  const std::string* text = list_.Get(index);
  return text ? text->c_str() : nullptr;
}

// Written through the record file so that a failed write keeps the old list.
IoResult TStringSet::WriteLines(const char* path) const {
  IoResult opened;
  std::unique_ptr<TRecordFile> file = TRecordFile::Open(path, true, {}, &opened);
  if (!file) return opened;
  for (const auto& text : list_) {
    const char* bytes = text->c_str();
    int left = static_cast<int>(std::strlen(bytes));
    while (left > 0) {
      int written = file->WriteBytes(bytes, left);
      bytes += written;
      left -= written;
    }
    file->WriteBytes("\n", 1);
  }
  return file->Close();
}

}  // namespace qvl
