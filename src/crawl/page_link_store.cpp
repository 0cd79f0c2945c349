// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/page_link_store.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "common/little_endian.h"
#include "crawl/bounded_file_read.h"
#include "platform/atomic_file.h"

namespace qvl {
namespace {

constexpr const char kHeaderLine[] = "Vix Quorvalen page links 1";
// Far more than a project of millions of pages needs; a file past it is
// not ours.
constexpr std::size_t kMaxFileBytes = 64ULL * 1024 * 1024 * 1024;
constexpr std::size_t kMaxUrlLength = 4096;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
constexpr std::size_t kSaveChunkBytes = 64 * 1024;

// A field of a line: printable, not empty.
bool IsPlainField(std::string_view text) { return !text.empty() && IsPlainText(text, kMaxUrlLength); }

// The next field up to separator (or the end), moving text past it.
std::string_view TakeField(std::string_view& text, char separator) {
  // Without a separator the whole rest is the field and text ends up empty; one more call gives an
  // empty field, which ReadNumber refuses.
  const std::size_t end = text.find(separator);
  const std::string_view field = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return field;
}

template <typename Number>
bool ReadNumber(std::string_view field, Number& out) {
  if (field.empty()) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), out);
  // The whole field must be used up: "12x" fails, and so does a number too large for the type.
  return error == std::errc() && end == field.data() + field.size();
}

bool ReadFingerprint(std::string_view text, StoredPageLinks& page) {
  FileFingerprint& f = page.file;
  // Relies on && going from left to right, as each TakeField moves text on: "120 7 5 5 9" gives
  // size 120 and context 9, and a sixth number is refused.
  return ReadNumber(TakeField(text, ' '), f.size) && ReadNumber(TakeField(text, ' '), f.inode) &&
         ReadNumber(TakeField(text, ' '), f.modifiedNs) && ReadNumber(TakeField(text, ' '), f.changedNs) &&
         ReadNumber(TakeField(text, ' '), page.context) && text.empty() && f.size >= 0;
}

// numbered: the store's index of each address line of the file, in file
// order; kUnread for a line that did not read.
constexpr std::uint32_t kUnread = UINT32_MAX;

bool ReadLink(std::string_view text, const std::vector<std::uint32_t>& numbered, StoredLink& link) {
  unsigned level = 0;
  unsigned notHtml = 0;
  std::uint32_t number = 0;
  if (!ReadNumber(TakeField(text, ','), number) || !ReadNumber(TakeField(text, ','), level) ||
      !ReadNumber(TakeField(text, ','), notHtml) || !ReadNumber(TakeField(text, ','), link.entryIndex)) {
    return false;
  }
  link.level = static_cast<std::uint8_t>(level);
  link.notHtml = static_cast<std::uint8_t>(notHtml);
  if (number >= numbered.size() || numbered[number] == kUnread) return false;
  link.address = numbered[number];
  return text.empty() && level <= 0xFF && notHtml <= 1 && link.entryIndex >= 0;
}

bool ReadLinks(std::string_view text, const std::vector<std::uint32_t>& numbered,
               std::vector<StoredLink>& links) {
  while (!text.empty()) {
    StoredLink link;
    if (!ReadLink(TakeField(text, ' '), numbered, link)) return false;
    links.push_back(link);
  }
  return true;
}

template <typename Number>
void AppendNumber(std::string& out, Number value, char separator) {
  // Enough for a 64-bit number, which takes at most 20 characters with its sign.
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  if (error == std::errc()) out.append(digits, end);
  if (separator != '\0') out += separator;
}

}  // namespace

// FNV-1a; passing the last result in as hash chains several values. Contexts are saved with the
// pages, so a change here makes the stored ones stop matching.
std::uint64_t HashBytes(std::uint64_t hash, const void* bytes, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * kFnvPrime;
  return hash;
}

std::uint64_t HashText(std::uint64_t hash, const char* text) {
  const std::string_view view(text != nullptr ? text : "");
  // The terminator too, so that "ab","c" and "a","bc" differ.
  return HashBytes(hash, view.data(), view.size() + 1);
}

void PageLinkStore::Clear() {
  addresses_.Clear();
  records_.clear();
  addressOfRecord_.clear();
  addressIndex_.Clear();
  pages_.clear();
  held_.clear();
  pageIndex_.Clear();
  livePages_ = 0;
}

void PageLinkStore::Load(const char* path) {
  Clear();
  // Read line by line: the file of a large site is larger than the store
  // it fills, and must not sit in memory beside it.
  std::vector<std::uint32_t> numbered;
  const bool read = ForEachLineAfterHeader(path, kMaxFileBytes, kHeaderLine, [&](std::string_view line) {
    const std::string_view kind = TakeField(line, '\t');
    if (kind == "A") {
      // Every address line counts, so the numbers of the links stay right;
      // one that does not read is one no page may use.
      numbered.push_back(IsPlainField(line) ? Intern(line) : kUnread);
    } else if (kind == "P") {
      const std::string_view page = TakeField(line, '\t');
      const std::string_view fingerprint = TakeField(line, '\t');
      StoredPageLinks links;
      if (IsPlainField(page) && ReadFingerprint(fingerprint, links) &&
          ReadLinks(line, numbered, links.links)) {
        Keep(page, std::move(links));
      }
    }
    return true;
  });
  if (!read) Clear();
}

// The links of page as read; a page read twice keeps its last line.
void PageLinkStore::Keep(std::string_view page, StoredPageLinks links) {
  links.links.shrink_to_fit();
  const long known = FindPage(page);
  std::uint32_t number = 0;
  if (known >= 0) {
    number = static_cast<std::uint32_t>(known);
  } else {
    const std::uint32_t address = Intern(page);
    number = static_cast<std::uint32_t>(pages_.size());
    pageIndex_.Insert(RecordIndex::Hash(page), number);
    PageEntry entry;
    entry.address = address;
    pages_.push_back(entry);
    ++livePages_;
  }
  PageEntry& entry = pages_[number];
  entry.file = links.file;
  entry.context = links.context;
  entry.spilled = false;
  held_[number] = std::move(links);
  Spill(number);
}

IoResult PageLinkStore::Save(const char* path) const {
  IoResult made;
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, {}, &made);
  if (!file) return made;
  // Written in pieces: the whole text of a large site would double the
  // crawl's memory at its end.
  std::string buffer = std::string(kHeaderLine) + "\n";
  IoResult written;
  const auto flushIfFull = [&](bool last) {
    if (!last && buffer.size() < kSaveChunkBytes) return;
    if (written) written = file->Write(buffer);
    buffer.clear();
  };
  // Only the addresses some page still links to, numbered afresh, before
  // the pages that use them.
  std::vector<std::uint32_t> renumbered(addresses_.Size(), UINT32_MAX);
  std::uint32_t next = 0;
  std::vector<StoredLink> links;
  for (std::uint32_t number = 0; number < pages_.size(); ++number) {
    if (pages_[number].gone) continue;
    if (!LinksOf(number, links) && written) written = IoResult::Failed(EIO);
    for (const StoredLink& link : links) {
      if (renumbered[link.address] != UINT32_MAX) continue;
      renumbered[link.address] = next++;
      buffer += "A\t";
      buffer += addresses_.Get(link.address);
      buffer += '\n';
      flushIfFull(false);
    }
  }
  for (std::uint32_t number = 0; number < pages_.size(); ++number) {
    const PageEntry& entry = pages_[number];
    if (entry.gone) continue;
    if (!LinksOf(number, links) && written) written = IoResult::Failed(EIO);
    buffer += "P\t";
    buffer += addresses_.Get(entry.address);
    buffer += '\t';
    AppendNumber(buffer, entry.file.size, ' ');
    AppendNumber(buffer, entry.file.inode, ' ');
    AppendNumber(buffer, entry.file.modifiedNs, ' ');
    AppendNumber(buffer, entry.file.changedNs, ' ');
    AppendNumber(buffer, entry.context, '\t');
    for (std::size_t i = 0; i < links.size(); ++i) {
      const StoredLink& link = links[i];
      if (i != 0) buffer += ' ';
      AppendNumber(buffer, renumbered[link.address], ',');
      AppendNumber(buffer, link.level, ',');
      AppendNumber(buffer, link.notHtml, ',');
      AppendNumber(buffer, link.entryIndex, '\0');
    }
    buffer += '\n';
    flushIfFull(false);
  }
  flushIfFull(true);
  if (!written) file->MarkFailed();
  const IoResult committed = file->Commit();
  return written ? committed : written;
}

long PageLinkStore::FindAddress(std::string_view address) const {
  long first = -1;
  addressIndex_.ForEach(RecordIndex::Hash(address), [&](std::uint32_t i) {
    if ((first < 0 || i < first) && addresses_.Equals(i, address)) first = i;
    return false;
  });
  return first;
}

long PageLinkStore::FindPage(std::string_view page) const {
  long found = -1;
  pageIndex_.ForEach(RecordIndex::Hash(page), [&](std::uint32_t i) {
    const PageEntry& entry = pages_[i];
    if (entry.gone || !addresses_.Equals(entry.address, page)) return false;
    found = i;
    return true;
  });
  return found;
}

void PageLinkStore::Erase(long page) {
  if (page < 0) return;
  PageEntry& entry = pages_[static_cast<std::size_t>(page)];
  pageIndex_.Erase(RecordIndex::Hash(addresses_.Get(entry.address)), static_cast<std::uint32_t>(page));
  entry.gone = true;
  entry.spilled = false;
  held_.erase(static_cast<std::uint32_t>(page));
  --livePages_;
}

std::optional<StoredPageLinks> PageLinkStore::Find(const std::string& page) const {
  const long found = FindPage(page);
  if (found < 0) return std::nullopt;
  const PageEntry& entry = pages_[static_cast<std::size_t>(found)];
  StoredPageLinks copy;
  copy.file = entry.file;
  copy.context = entry.context;
  // Links that cannot be read back (a failing disk): the page is scanned.
  if (!LinksOf(static_cast<std::uint32_t>(found), copy.links)) return std::nullopt;
  return copy;
}

std::optional<FileFingerprint> PageLinkStore::FindFile(const std::string& page) const {
  const long found = FindPage(page);
  if (found < 0) return std::nullopt;
  return pages_[static_cast<std::size_t>(found)].file;
}

StoredPageLinks* PageLinkStore::Begin(const std::string& page, std::uint64_t context) {
  long found = FindPage(page);
  if (!IsPlainField(page)) {
    Erase(found);
    return nullptr;
  }
  if (found < 0) {
    const std::uint32_t address = Intern(page);
    found = static_cast<long>(pages_.size());
    pageIndex_.Insert(RecordIndex::Hash(page), static_cast<std::uint32_t>(found));
    PageEntry entry;
    entry.address = address;
    pages_.push_back(std::move(entry));
    ++livePages_;
  }
  PageEntry& known = pages_[static_cast<std::size_t>(found)];
  known.spilled = false;
  known.file = FileFingerprint{};
  known.context = context;
  StoredPageLinks& links = held_[static_cast<std::uint32_t>(found)];
  links = StoredPageLinks{};
  links.context = context;
  return &links;
}

bool PageLinkStore::Add(StoredPageLinks& page, int record, const char* address, int level, bool notHtml,
                        int entryIndex) {
  if (level < 0 || level > 0xFF || entryIndex < 0 || entryIndex > INT16_MAX || record < 0) return false;
  const auto known = static_cast<std::size_t>(record);
  if (known >= addressOfRecord_.size()) addressOfRecord_.resize(known + 1, UINT32_MAX);
  std::uint32_t& index = addressOfRecord_[known];
  if (index == UINT32_MAX) {
    if (!IsPlainField(address)) return false;
    index = Intern(address);
  }
  page.links.push_back(StoredLink{index, static_cast<std::uint8_t>(level),
                                  static_cast<std::uint8_t>(notHtml ? 1 : 0),
                                  static_cast<std::int16_t>(entryIndex)});
  return true;
}

void PageLinkStore::SetFingerprint(const std::string& page, const FileFingerprint& file) {
  const long found = FindPage(page);
  if (found < 0) return;
  if (file.size < 0) {
    Erase(found);
    return;
  }
  PageEntry& entry = pages_[static_cast<std::size_t>(found)];
  entry.file = file;
  // Read again only by an update of this page or the save.
  if (!entry.spilled) Spill(static_cast<std::uint32_t>(found));
}

namespace {
// A link in the scratch file: address, level, notHtml, entry.
constexpr std::size_t kSpilledLinkBytes = 8;
}  // namespace

void PageLinkStore::Spill(std::uint32_t page) {
  const auto held = held_.find(page);
  if (held == held_.end()) return;
  std::vector<StoredLink>& links = held->second.links;
  if (links.empty()) {
    held_.erase(held);
    return;
  }
  if (!spillFailed_ && !spill_) spill_ = SpillFile::Create();
  if (!spill_) {
    spillFailed_ = true;
    links.shrink_to_fit();
    return;
  }
  std::vector<unsigned char> bytes(links.size() * kSpilledLinkBytes);
  for (std::size_t i = 0; i < links.size(); ++i) {
    unsigned char* at = &bytes[i * kSpilledLinkBytes];
    PutLe32(at, links[i].address);
    at[4] = links[i].level;
    at[5] = links[i].notHtml;
    PutLe16(at + 6, static_cast<std::uint16_t>(links[i].entryIndex));
  }
  const std::uint64_t at = spill_->Size();
  if (!spill_->Append(bytes.data(), bytes.size())) {
    // A full disk: this page and those after it stay in memory.
    spillFailed_ = true;
    links.shrink_to_fit();
    return;
  }
  PageEntry& entry = pages_[page];
  entry.spilled = true;
  entry.spillAt = at;
  entry.spillCount = static_cast<std::uint32_t>(links.size());
  held_.erase(held);
}

bool PageLinkStore::LinksOf(std::uint32_t page, std::vector<StoredLink>& out) const {
  const PageEntry& entry = pages_[page];
  if (!entry.spilled) {
    const auto held = held_.find(page);
    if (held != held_.end()) {
      out = held->second.links;
    } else {
      out.clear();
    }
    return true;
  }
  std::vector<unsigned char> bytes(std::size_t{entry.spillCount} * kSpilledLinkBytes);
  out.clear();
  if (!spill_->ReadAt(entry.spillAt, bytes.data(), bytes.size())) return false;
  out.resize(entry.spillCount);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char* at = &bytes[i * kSpilledLinkBytes];
    out[i] = StoredLink{GetLe32(at), at[4], at[5], static_cast<std::int16_t>(GetLe16(at + 6))};
  }
  return true;
}

std::uint32_t PageLinkStore::Intern(std::string_view address) {
  const long known = FindAddress(address);
  if (known >= 0) return static_cast<std::uint32_t>(known);
  const std::uint32_t index = addresses_.Add(address);
  addressIndex_.Insert(RecordIndex::Hash(address), index);
  return index;
}

}  // namespace qvl
