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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/io_result.h"
#include "crawl/record_index.h"
#include "crawl/spilled_texts.h"
#include "crawl/stored_file.h"
#include "platform/spill_file.h"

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

  // A copy: the links of pages done with wait in a scratch file.
  [[nodiscard]] std::optional<StoredPageLinks> Find(const std::string& page) const;
  // The page's file as its scan left it, without reading its links back.
  [[nodiscard]] std::optional<FileFingerprint> FindFile(const std::string& page) const;
  std::string Address(std::uint32_t index) const { return addresses_.Get(index); }
  // The URL database record the address was found as in this crawl, kept
  // by the caller: -2 until it is looked up, -1 when it is not known.
  int& RecordOf(std::uint32_t index) {
    if (records_.size() < addresses_.Size()) records_.resize(addresses_.Size(), -2);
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
    // The links are in the scratch file from spillAt on, or in held_.
    std::uint32_t spillCount = 0;
    std::uint64_t spillAt = 0;
    FileFingerprint file;
    std::uint64_t context = 0;
    bool gone = false;
    bool spilled = false;
  };
  // Moves the page's links from held_ to the scratch file; they stay held
  // when no file takes them.
  void Spill(std::uint32_t page);
  // False when the scratch file does not give them back.
  [[nodiscard]] bool LinksOf(std::uint32_t page, std::vector<StoredLink>& out) const;
  void Clear();
  void Keep(std::string_view page, StoredPageLinks links);
  std::uint32_t Intern(std::string_view address);
  // The first index of address in addresses_, -1 when it has none.
  [[nodiscard]] long FindAddress(std::string_view address) const;
  [[nodiscard]] long FindPage(std::string_view page) const;
  void Erase(long page);

  // Deques: a large site's tables grow without copies or room for twice them.
  // In a scratch file: looked up once per address and crawl, and saved.
  SpilledTexts addresses_;
  std::vector<int> records_;
  // The address each record of this crawl was noted as: most links lead to
  // addresses noted already.
  std::vector<std::uint32_t> addressOfRecord_;
  RecordIndex addressIndex_;
  std::deque<PageEntry> pages_;
  // The links of pages being scanned, by page number (and of all pages
  // when no scratch file can be had).
  std::unordered_map<std::uint32_t, StoredPageLinks> held_;
  RecordIndex pageIndex_;
  std::size_t livePages_ = 0;
  std::unique_ptr<SpillFile> spill_;
  bool spillFailed_ = false;
};

// A 64-bit FNV-1a step over bytes: stable across builds, for the context.
[[nodiscard]] std::uint64_t HashBytes(std::uint64_t hash, const void* bytes, std::size_t size);
[[nodiscard]] std::uint64_t HashText(std::uint64_t hash, const char* text);
inline constexpr std::uint64_t kHashSeed = 14695981039346656037ULL;

}  // namespace qvl
