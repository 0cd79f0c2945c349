// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every address a crawl of the project has met, with its local file, state,
// title, level and entry. Records keep the order in which they were created.
// Find and the name lookups of local file naming go through hash indexes
// of record numbers kept beside the list; they give exactly the results of
// scanning the list in order (first record wins, address matches before
// final-address matches). A name index is made when first asked: a crawl
// uses the one its storage mode names files by.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

#include "common/io_result.h"
#include "common/packed_text.h"
#include "crawl/record_index.h"
#include "platform/date_stamp.h"
#include "project/project.h"

namespace qvl {

enum class UrlState : std::uint8_t { Pending = 0, Stored = 1, Failed = 2 };

// Missing: no file, unreadable, or not a database (its magic differs).
// Damaged: a database whose records end before its count or hold values out
// of range; none of it is taken.
enum class DatabaseLoad { Loaded, Missing, Damaged };

class UrlDatabase;

struct UrlRecord {
  // Indexed fields: read here, changed only through UrlDatabase.
  const PackedText& Url() const { return url_; }
  const PackedText& FinalUrl() const { return finalUrl_; }
  const PackedText& LocalName() const { return localName_; }

  // Small fields first: a million records pack without padding.
  UrlState state = UrlState::Pending;
  std::uint8_t notHtml = 0;
  std::uint8_t level = 0;
  std::int16_t entryIndex = 0;
  std::uint8_t reserved[10] = {};
  DateStamp firstSeen;
  // Memory only.
  bool queued = false;
  bool unvisited = false;
  // Made by the running crawl: no file on disk can be its own yet.
  bool addedNow = false;
  PackedText title;

 private:
  friend class UrlDatabase;
  PackedText url_;        // UrlKey form, at most 1999 characters
  PackedText finalUrl_;   // at most 1999 characters
  PackedText localName_;  // at most 259 characters
};

class UrlDatabase {
 public:
  // Up to this many records the file keeps its first form (a 16-bit count),
  // so copies made by earlier versions stay as they are; a larger database
  // puts kExtendedCountMark where that count stands, then a 32-bit count.
  static constexpr int kOldFormRecords = 16380;
  static constexpr std::int16_t kExtendedCountMark = -1;
  // Records are numbered with an int; the disk is the real limit.
  static constexpr int kMaxRecords = 0x7FFFFFF0;
  static constexpr std::size_t kMaxUrlLength = 1999;
  static constexpr std::size_t kMaxLocalNameLength = 259;
  static constexpr std::size_t kMaxTitleLength = 1999;

  UrlDatabase() = default;
  UrlDatabase(const UrlDatabase&) = delete;
  UrlDatabase& operator=(const UrlDatabase&) = delete;

  // Leaves the database as it was unless the whole file loaded.
  [[nodiscard]] DatabaseLoad Load(const char* path);
  // Atomic: the old file stays unless the new one was written whole; failed,
  // and why, when it could not be.
  IoResult Save(const char* path) const;

  [[nodiscard]] int Count() const { return static_cast<int>(records_.size()); }
  const UrlRecord& Get(int index) const { return records_[static_cast<std::size_t>(index)]; }
  UrlRecord& Get(int index) { return records_[static_cast<std::size_t>(index)]; }

  // First record whose address, else whose final address, equals the
  // comparison form of address, ignoring the case of scheme and host only;
  // -1 when none. byFinalUrl,
  // when given, tells which of the two matched.
  [[nodiscard]] int Find(const char* address, bool* byFinalUrl = nullptr) const;
  // Appends a pending record (queued mark set); -1 when the database is full.
  [[nodiscard]] int Add(const char* address, const char* localName);
  void SetFinalUrl(int index, const char* finalUrl);
  // Gives the record another local name (a first copy named after what its
  // response turned out to be); the caller has made it unique.
  void SetLocalName(int index, const char* localName);

  // Name lookups of local file naming, names compared as files on disk
  // (ignoring case, "%20" as a blank); the record's address or else its final
  // address must be on address's host (without port), and for the last one
  // also map to the same stored directory.
  [[nodiscard]] int FindName(const char* localName) const;
  [[nodiscard]] int FindNameOnHost(const char* localName, const char* address) const;
  [[nodiscard]] int FindNameInDirectory(const char* localName, const char* address) const;

  // Local naming tries base0.ext, base1.ext, ... in one directory. While
  // names are only added, every counter below the last one handed out stays
  // taken, so the next search may start there: naming stays linear however
  // many addresses share one name. Any change that can free a name forgets
  // the hints.
  [[nodiscard]] long CounterHint(const std::string& base, const std::string& extension, const char* address,
                                 TStorageMode mode) const;
  void SetCounterHint(const std::string& base, const std::string& extension, const char* address,
                      TStorageMode mode, long counter) const;

  void SetAllQueued(bool value);
  void SetAllUnvisited(bool value);
  [[nodiscard]] int CountUnvisited(bool value) const;

  void Remove(int index);
  // Removes every record the predicate selects in one pass.
  void RemoveWhere(const std::function<bool(const UrlRecord&)>& predicate);

 private:
  // The indexes of local names, built on first use: by the name alone, by
  // name and host, by name and directory.
  enum class NameIndex { Name, NameHost, NameDirectory };
  static constexpr int kNameIndexes = 3;
  void IndexRecord(int index);
  void UnindexFinal(int index);
  void IndexFinal(int index);
  void IndexNames(NameIndex which, int index) const;
  const RecordIndex& NamesBy(NameIndex which) const;
  [[nodiscard]] int FirstNamed(NameIndex which, const std::string& key, const char* localName) const;
  [[nodiscard]] int FirstNamedWhere(const char* localName,
                                    const std::function<bool(const UrlRecord&)>& also) const;
  void Reindex();
  [[nodiscard]] bool Append(UrlRecord record);

  static std::string CounterScope(const char* address, TStorageMode mode);

  // A deque: growing never copies the records, nor needs room for twice them.
  std::deque<UrlRecord> records_;
  // Scope (see CounterScope), then base and extension: the counter to start at.
  mutable std::unordered_map<std::string, std::unordered_map<std::string, long>> counterHints_;
  RecordIndex byUrl_;
  // Only records that have a final address.
  RecordIndex byFinalUrl_;
  mutable RecordIndex byName_[kNameIndexes];
  mutable bool nameIndexed_[kNameIndexes] = {};
};

}  // namespace qvl
