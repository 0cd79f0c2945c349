// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One starting address with the rules that decide what is fetched with it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qvl {

class TRecordFile;

// Every text of an entry holds at most 254 characters.
inline constexpr std::size_t kEntryTextSize = 255;
inline constexpr std::size_t kAltHostSize = 100;
inline constexpr std::size_t kEntrySpare7Size = 14;
// An entry's extra header lines: how many, and how long each.
inline constexpr std::size_t kMaxEntryHeaders = 50;
inline constexpr std::size_t kMaxHeaderLength = 1000;
inline constexpr std::uint32_t kMaxDelayMs = 3600 * 1000;

enum class TQuickFilter : std::uint8_t {
  qfCustomize = 0,
  qfPageTextImages = 1,
  qfPageAll = 2,
  qfDirTextImages = 3,
  qfDirAll = 4,
  qfSiteTextImages = 5,
  qfSiteAll = 6,
};

// NOLINTBEGIN(readability-identifier-naming): the field names of the record file (docs/style.md, Names)
struct TEntry {
  char URL[kEntryTextSize] = {};
  char Description[kEntryTextSize] = {};

  // One block of twelve consecutive bytes, stored in this order.
  std::uint8_t Enabled = 1;
  std::uint8_t Images = 0;
  std::uint8_t Audio = 0;
  std::uint8_t Video = 0;
  std::uint8_t Java = 0;
  std::uint8_t ActiveX = 0;
  std::uint8_t Plugins = 0;
  std::uint8_t Other = 0;
  std::uint8_t MaxLevels = 1;
  std::uint8_t Spare9 = 0;
  std::uint8_t External = 0;
  std::uint8_t SameDir = 0;

  char Include[kEntryTextSize] = {};
  char Exclude[kEntryTextSize] = {};
  char User[kEntryTextSize] = {};
  char Pass[kEntryTextSize] = {};
  TQuickFilter QuickFilter = TQuickFilter::qfCustomize;

  // Not used; carried through copy, load and save.
  std::uint8_t Spare1 = 0;
  std::uint8_t Spare2 = 0;
  std::int16_t Spare3 = 0;
  std::uint8_t Spare4 = 0;
  std::uint8_t Spare5 = 0;
  std::uint8_t Spare6 = 0;  // the rendering options below; other bits carried
  std::uint8_t Spare7[kEntrySpare7Size] = {};
  char Spare8[kEntryTextSize] = {};

  // Kept in the project file's extension block, which is written only when
  // one of these (or a project option beside them) differs from its
  // default, so files without them stay as they were.
  // 1: robots.txt is not asked (for sites the user owns).
  std::uint8_t IgnoreRobots = 0;
  // Milliseconds between two requests to one host; the larger of this and
  // the preferences' delay is kept.
  std::uint32_t DelayMs = 0;
  // "Name: value" lines sent to the entry's own host, each checked by
  // CheckHeaderLine when it was entered.
  std::vector<std::string> Headers;

  // Run-time only: the host a redirected starting page really came from.
  // Never saved, not copied by CopyEntry.
  char AltHost[kAltHostSize] = {};
};
// NOLINTEND(readability-identifier-naming)

// The rendering options live in the byte that earlier versions kept as
// Spare6 and always wrote as 0: their files load with rendering off, and an
// entry without it is written byte for byte as before.
inline constexpr std::uint8_t kRunScripts = 0x01;      // "Run the pages' scripts"
inline constexpr std::uint8_t kStorePageShown = 0x02;  // "Store the page as shown"
[[nodiscard]] inline bool RunsScripts(const TEntry& entry) { return (entry.Spare6 & kRunScripts) != 0; }
// Only a page whose scripts ran can be stored as shown.
[[nodiscard]] inline bool StoresPageShown(const TEntry& entry) {
  return RunsScripts(entry) && (entry.Spare6 & kStorePageShown) != 0;
}
inline void SetRenderOptions(TEntry& entry, bool runScripts, bool storeShown) {
  entry.Spare6 =
      static_cast<std::uint8_t>((entry.Spare6 & ~(kRunScripts | kStorePageShown)) |
                                (runScripts ? kRunScripts : 0) | (storeShown ? kStorePageShown : 0));
}

// A blank work entry: texts empty, Enabled 1, MaxLevels 1, the rest 0.
[[nodiscard]] std::unique_ptr<TEntry> NewEntry();
// A blank entry whose URL is the address (cut to 254 characters).
[[nodiscard]] std::unique_ptr<TEntry> NewEntryFromURL(const char* address);
// A deep copy without AltHost.
[[nodiscard]] std::unique_ptr<TEntry> CopyEntry(const TEntry& entry);
// Every field of source into target.
void AssignEntry(TEntry& target, const TEntry& source);
// Makes URL start with "http://" or "https://" in lower case ("http://" is
// added when neither is there, a prefix in capitals is lower-cased).
void NormaliseEntryURL(TEntry& entry);

// The entry layout of the project file; the password is stored protected.
void SaveEntry(TRecordFile& file, const TEntry& entry);
// Nothing when the file has already ended.
[[nodiscard]] std::unique_ptr<TEntry> LoadEntry(TRecordFile& file);
// Nothing, with *damaged naming the first field that ended early or holds
// a value no writer gives it, unless the whole entry arrived in range.
[[nodiscard]] std::unique_ptr<TEntry> LoadWholeEntry(TRecordFile& file, const char** damaged);

}  // namespace qvl
