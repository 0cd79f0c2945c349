// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's document: the ordered entries and the project's local options.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "project/entry.h"
#include "project/lists.h"

namespace qvl {

inline constexpr std::size_t kProjectDescriptionSize = 256;  // 255 characters
inline constexpr std::size_t kBaseDirSize = 257;             // 256 characters
inline constexpr std::size_t kCookieFileSize = 260;          // 259 characters

enum class TStorageMode : std::uint8_t {
  smSingle = 0,
  smShort = 1,
  smLong = 2,
};

// NOLINTBEGIN(readability-identifier-naming): the field names of the record file (docs/style.md, Names)
struct TProject {
  TPtrList<TEntry> Entries{20, 5, SaveEntry, LoadEntry};
  // The entry the last Add, Edit or Delete worked on; saved and loaded only.
  std::int16_t SelIndex = 0;
  char Description[kProjectDescriptionSize] = {};
  char BaseDir[kBaseDirSize] = {};
  std::uint8_t Spare1 = 0;
  std::int16_t Spare2 = 0;
  std::int16_t Spare3 = 0;
  // An update fetches a page again when its copy is at least this many days old.
  std::int16_t DaysUpdate = 10;
  std::uint8_t ExtractEmail = 0;
  TStorageMode StorageMode = TStorageMode::smShort;
  std::uint8_t RemoveUnused = 0;
  // In the file's extension block (project_extension.h): keep the crawl's
  // cookies beside the project between updates, and a cookies.txt file
  // every crawl starts from.
  std::uint8_t KeepCookies = 0;
  char CookieFile[kCookieFileSize] = {};
};
// NOLINTEND(readability-identifier-naming)

// The defaults with the default base directory.
[[nodiscard]] std::unique_ptr<TProject> NewProject();

// A deep copy, entries with every field (AltHost too), for work that must
// not touch the original.
std::unique_ptr<TProject> CopyProject(const TProject& project);

// Index of the first entry whose URL equals address ignoring letter case and
// one trailing "/" on either side, or -1.
[[nodiscard]] int FindEntryByURL(const TProject& project, const char* address);

// Empty list: the entry goes to index 0. Otherwise to SelIndex + 1 (kept
// within 0 to count, as SelIndex may be stale). SelIndex then names the new
// entry. Result: the index, or -1 when the list is full (the entry then
// stays with the caller).
[[nodiscard]] int AddEntry(TProject& project, std::unique_ptr<TEntry>&& entry);

// Replaces the entry at index by a deep copy of entry; nothing when the
// index is outside the list. 1 when replaced.
[[nodiscard]] int ReplaceEntry(TProject& project, int index, const TEntry& entry);

// Removes and frees the entry at index. Result: the index to select next,
// min(index, count - 1), or -1 when none remains or index was outside.
[[nodiscard]] int DeleteEntry(TProject& project, int index);

}  // namespace qvl
