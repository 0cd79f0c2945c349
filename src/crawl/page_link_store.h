// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The links each stored page gave the crawl when it was last scanned, kept
// in a companion file of the project. An update that finds a page not
// modified (or still fresh) and its stored copy untouched since that scan
// hands the links on again instead of parsing the page a second time: the
// scan of an unchanged copy would only find the same links and write
// nothing.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/io_result.h"
#include "crawl/record_index.h"
#include "crawl/stored_file.h"

namespace qvl {

// One link handed to the crawl: the known address it was recorded as and the
// queue fields it was registered with.
struct StoredLink {
  std::uint32_t address = 0;  // into the store's address table
  std::uint8_t level = 0;
  std::uint8_t notHtml = 0;
  std::int16_t entryIndex = 0;
};

struct StoredPageLinks {
  FileFingerprint file;
  // Everything besides the page's bytes that decides what its scan finds
  // (levels, entry, filters, where the page came from).
  std::uint64_t context = 0;
  std::vector<StoredLink> links;
};

class PageLinkStore {
 public:
  // A missing, damaged or foreign file leaves the store empty: every page is
  // then scanned. Pages whose lines do not read whole are skipped.
  void Load(const char* path);
  // Replaces the file whole, or leaves the old one and says why.
  IoResult Save(const char* path) const;

  const StoredPageLinks* Find(const std::string& page) const;
  const std::string& Address(std::uint32_t index) const { return addresses_[index]; }
  // The URL database record the address was found as in this crawl, kept
  // by the caller: -2 until it is looked up, -1 when it is not known.
  int& RecordOf(std::uint32_t index) {
    if (records_.size() < addresses_.size()) records_.resize(addresses_.size(), -2);
    return records_[index];
  }

  // The links of page are recorded anew from here (what was known is gone);
  // null when the page cannot be kept in the file.
  StoredPageLinks* Begin(const std::string& page, std::uint64_t context);
  // One link of the page Begin returned, found as the URL database record
  // at index record; false when the file cannot carry it.
  [[nodiscard]] bool Add(StoredPageLinks& page, int record, const char* address, int level, bool notHtml,
                         int entryIndex);
  // The page's file is now as file tells (a size of -1 forgets the page).
  void SetFingerprint(const std::string& page, const FileFingerprint& file);
  void Forget(const std::string& page) { Erase(FindPage(page)); }
  std::size_t Size() const { return livePages_; }

 private:
  struct PageEntry {
    std::uint32_t address = 0;  // the page's own address, in addresses_
    bool gone = false;
    StoredPageLinks links;
  };
  void Clear();
  void Keep(std::string_view page, StoredPageLinks links);
  std::uint32_t Intern(std::string_view address);
  // The first index of address in addresses_, -1 when it has none.
  [[nodiscard]] long FindAddress(std::string_view address) const;
  [[nodiscard]] long FindPage(std::string_view page) const;
  void Erase(long page);

  // Deques: a large site's tables grow without copies or room for twice them.
  std::deque<std::string> addresses_;
  std::vector<int> records_;
  // The address each record of this crawl was noted as: most links lead to
  // addresses noted already.
  std::vector<std::uint32_t> addressOfRecord_;
  RecordIndex addressIndex_;
  std::deque<PageEntry> pages_;
  RecordIndex pageIndex_;
  std::size_t livePages_ = 0;
};

// A 64-bit FNV-1a step over bytes: stable across builds, for the context.
[[nodiscard]] std::uint64_t HashBytes(std::uint64_t hash, const void* bytes, std::size_t size);
[[nodiscard]] std::uint64_t HashText(std::uint64_t hash, const char* text);
inline constexpr std::uint64_t kHashSeed = 14695981039346656037ULL;

}  // namespace qvl
