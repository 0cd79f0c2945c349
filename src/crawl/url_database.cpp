// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/url_database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/ascii.h"
#include "pages/local_reference.h"
#include "pages/local_segments.h"
#include "project/project.h"
#include "project/record_file.h"
#include "url/percent_escapes.h"
#include "url/url.h"

namespace qvl {

namespace {
constexpr char kMagic[] = "\x1AVIXORGb0B1URL1.4";
constexpr char kKeySeparator = '\x01';

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

// Scheme and host name no case, but a server's paths do: "FAQ.html" and
// "faq.html" may be two pages, and folding them would lose one.
std::string AddressKey(std::string_view address) {
  const std::size_t scheme = address.find("://");
  const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t hostEnd = std::min(address.find_first_of("/?#", hostStart), address.size());
  // Built in place: every link of every page is looked up through it.
  std::string key(address);
  for (std::size_t i = 0; i < hostEnd; ++i) key[i] = ToLowerAscii(key[i]);
  return key;
}

// Names and directories are compared as they lie on disk, where "%20" is a
// blank: "a%20b.htm" and "a b.htm" would otherwise share one file.
std::string DiskKey(std::string_view text) { return Lower(ReplaceEncodedBlanks(std::string(text))); }

// The host of a web address without its port, lower-cased; empty for an
// address that is not a web address. A fragment is no part of the host, even
// where no "/" comes before it.
std::string HostKey(std::string_view address) {
  char host[kHostSize];
  char bare[kHostNameSize];
  const std::string whole(address.substr(0, address.find('#')));
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitWebAddress(whole.c_str(), host, nullptr, nullptr);
  // Dropped: always true.
  (void)SplitHostPort(host, bare, nullptr);
  return DiskKey(bare);
}

// The directory as stored on disk, so that names are unique where the files
// really lie: directories that differ only in empty or dot segments share
// one, and so do long ones whose directory part did not fit and was left out.
std::string DirectoryKey(std::string_view address) {
  char local[kRelativeDirectorySize];
  RelativeLocalDirectory(local, TStorageMode::smLong, std::string(address).c_str());
  return DiskKey(local);
}

std::string NameHostKey(std::string_view name, std::string_view address) {
  return DiskKey(name) + kKeySeparator + HostKey(address);
}

std::string NameDirectoryKey(std::string_view name, std::string_view address) {
  return NameHostKey(name, address) + kKeySeparator + DirectoryKey(address);
}

// Whether stored, brought into its key form by AddressKey, is key, without
// making that form: every lookup compares at least one record this way.
bool HasAddressKey(std::string_view stored, std::string_view key) {
  if (stored.size() != key.size()) return false;
  const std::size_t scheme = stored.find("://");
  const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t hostEnd = std::min(stored.find_first_of("/?#", hostStart), stored.size());
  for (std::size_t i = 0; i < hostEnd; ++i) {
    if (ToLowerAscii(stored[i]) != key[i]) return false;
  }
  return stored.substr(hostEnd) == key.substr(hostEnd);
}

std::uint32_t Number(int index) { return static_cast<std::uint32_t>(index); }

bool WholeText(TRecordFile& file, std::string* text, std::size_t maximum) {
  return file.ReadTextChecked(*text, static_cast<int>(maximum)) == TRecordFile::TextRead::Whole &&
         text->find('\0') == std::string::npos;
}

// A name for a file in one directory, never a path.
bool IsPlainName(const std::string& name) {
  return name.find('/') == std::string::npos && !IsUnsafeSegment(name.c_str(), name.size());
}

bool InRange(const DateStamp& d) {
  return d.day >= 1 && d.day <= 31 && d.month >= 1 && d.month <= 12 && d.hour < 24 && d.minute < 60 &&
         d.second <= 60;
}

// False when the record did not arrive whole or holds a value this program
// never writes.
bool ReadRecord(TRecordFile& file, UrlRecord* record, PackedText* url, PackedText* finalUrl,
                PackedText* localName) {
  std::string text;
  bool ok = WholeText(file, &text, UrlDatabase::kMaxUrlLength) && !text.empty();
  *url = text;
  ok = ok && WholeText(file, &text, UrlDatabase::kMaxLocalNameLength) && IsPlainName(text);
  *localName = text;
  ok = ok && WholeText(file, &text, UrlDatabase::kMaxUrlLength);
  *finalUrl = text;
  ok = ok && file.ReadByteEnum(record->state) == 1 && record->state <= UrlState::Failed;
  ok = ok && file.ReadU8(record->notHtml) == 1 && record->notHtml <= 1;
  ok = ok && WholeText(file, &text, UrlDatabase::kMaxTitleLength);
  record->title = text;
  ok = ok && file.ReadU8(record->level) == 1;
  ok = ok && file.ReadS16(record->entryIndex) == 2 && record->entryIndex >= 0;
  ok = ok &&
       file.ReadBytes(record->reserved, sizeof record->reserved) == static_cast<int>(sizeof record->reserved);
  unsigned char date[kDateStampFileSize];
  ok = ok && file.ReadBytes(date, sizeof date) == static_cast<int>(sizeof date);
  if (ok) record->firstSeen = UnpackDateStamp(date);
  return ok && InRange(record->firstSeen);
}

void WriteRecord(TRecordFile& file, const UrlRecord& record) {
  file.WriteText(record.Url().c_str());
  file.WriteText(record.LocalName().c_str());
  file.WriteText(record.FinalUrl().c_str());
  file.WriteByteEnum(record.state);
  file.WriteU8(record.notHtml);
  file.WriteText(record.title.c_str());
  file.WriteU8(record.level);
  file.WriteS16(record.entryIndex);
  file.WriteBytes(record.reserved, sizeof record.reserved);
  unsigned char date[kDateStampFileSize];
  PackDateStamp(record.firstSeen, date);
  date[7] = 0;
  file.WriteBytes(date, sizeof date);
}

// The record count in either form; -1 when it is not one this program
// writes (the extended form only ever holds more than the first form can).
long ReadCount(TRecordFile& file) {
  std::int16_t count = 0;
  if (file.ReadS16(count) != 2) return -1;
  if (count != UrlDatabase::kExtendedCountMark) {
    return count >= 0 && count <= UrlDatabase::kOldFormRecords ? count : -1;
  }
  std::uint32_t extended = 0;
  if (file.ReadU32(extended) != 4 || extended <= static_cast<std::uint32_t>(UrlDatabase::kOldFormRecords) ||
      extended > static_cast<std::uint32_t>(UrlDatabase::kMaxRecords)) {
    return -1;
  }
  return static_cast<long>(extended);
}

// The smallest record on disk: four empty texts and the fixed fields.
constexpr long kMinRecordBytes = 4 * 2 + 1 + 1 + 1 + 2 + 10 + kDateStampFileSize;
}  // namespace

namespace {
// The key record i has in a name index, through its address or else its
// final address (empty: it has none).
std::string NameKeyOf(int which, std::string_view name, std::string_view address) {
  if (which == 0) return DiskKey(name);
  return which == 1 ? NameHostKey(name, address) : NameDirectoryKey(name, address);
}
}  // namespace

DatabaseLoad UrlDatabase::Load(const char* path) {
  auto file = TRecordFile::Open(path, false);
  if (!file || file->CheckMagic(kMagic) != 1) return DatabaseLoad::Missing;
  const long count = ReadCount(*file);
  if (count < 0) return DatabaseLoad::Damaged;
  // A count is not trusted with memory beyond what the file could hold.
  struct stat info {};
  const long fileBytes = ::stat(path, &info) == 0 ? static_cast<long>(info.st_size) : 0;
  if (count > fileBytes / kMinRecordBytes) return DatabaseLoad::Damaged;
  std::deque<UrlRecord> loaded;
  for (long i = 0; i < count; ++i) {
    UrlRecord record;
    if (!ReadRecord(*file, &record, &record.url_, &record.finalUrl_, &record.localName_)) {
      return DatabaseLoad::Damaged;
    }
    loaded.push_back(std::move(record));
  }
  records_ = std::move(loaded);
  Reindex();
  return DatabaseLoad::Loaded;
}

IoResult UrlDatabase::Save(const char* path) const {
  IoResult opened;
  auto file = TRecordFile::Open(path, true, {}, &opened);
  if (!file) return opened;
  file->WriteMagic(kMagic);
  if (Count() <= kOldFormRecords) {
    file->WriteS16(static_cast<std::int16_t>(Count()));
  } else {
    file->WriteS16(kExtendedCountMark);
    file->WriteU32(static_cast<std::uint32_t>(Count()));
  }
  for (const auto& record : records_) WriteRecord(*file, record);
  return file->Close();
}

namespace {

// The address's key fits its buffer: a cut key would be another address's.
bool KeyWhole(const char* address) {
  const char* hash = std::strchr(address, '#');
  const std::size_t length =
      hash != nullptr ? static_cast<std::size_t>(hash - address) : std::strlen(address);
  return length < kUrlSize;
}

}  // namespace

int UrlDatabase::Find(const char* address, bool* byFinalUrl) const {
  if (byFinalUrl != nullptr) *byFinalUrl = true;
  if (!KeyWhole(address)) return -1;
  char key[kUrlSize];
  UrlKey(key, address);
  const std::string wanted = AddressKey(key);
  const std::uint32_t hash = RecordIndex::Hash(wanted);
  int first = -1;
  byUrl_.ForEach(hash, [&](std::uint32_t i) {
    if ((first < 0 || static_cast<int>(i) < first) && HasAddressKey(records_[i].url_, wanted)) {
      first = static_cast<int>(i);
    }
    return false;
  });
  if (byFinalUrl != nullptr) *byFinalUrl = first < 0;
  if (first >= 0) return first;
  byFinalUrl_.ForEach(hash, [&](std::uint32_t i) {
    if ((first < 0 || static_cast<int>(i) < first) && HasAddressKey(records_[i].finalUrl_, wanted)) {
      first = static_cast<int>(i);
    }
    return false;
  });
  return first;
}

int UrlDatabase::Add(const char* address, const char* localName) {
  if (!KeyWhole(address)) return -1;
  char key[kUrlSize];
  UrlKey(key, address);
  UrlRecord record;
  record.url_ = key;
  record.localName_ = std::string(localName).substr(0, kMaxLocalNameLength);
  record.firstSeen = DateNow();
  record.queued = true;
  record.addedNow = true;
  if (!Append(std::move(record))) return -1;
  return Count() - 1;
}

bool UrlDatabase::Append(UrlRecord record) {
  if (Count() >= kMaxRecords) return false;
  records_.push_back(std::move(record));
  IndexRecord(Count() - 1);
  return true;
}

void UrlDatabase::SetLocalName(int index, const char* localName) {
  UrlRecord& record = records_[static_cast<std::size_t>(index)];
  for (int which = 0; which < kNameIndexes; ++which) {
    if (!nameIndexed_[which]) continue;
    RecordIndex& names = byName_[which];
    names.Erase(RecordIndex::Hash(NameKeyOf(which, record.localName_, record.url_)), Number(index));
    if (!record.finalUrl_.empty()) {
      names.Erase(RecordIndex::Hash(NameKeyOf(which, record.localName_, record.finalUrl_)), Number(index));
    }
  }
  // The old name is free again: naming must look at every counter anew.
  counterHints_.clear();
  record.localName_ = std::string(localName).substr(0, kMaxLocalNameLength);
  for (int which = 0; which < kNameIndexes; ++which) {
    if (nameIndexed_[which]) IndexNames(static_cast<NameIndex>(which), index);
  }
}

void UrlDatabase::SetFinalUrl(int index, const char* finalUrl) {
  // The old final address may have held the record's name on its host and
  // in its directory: naming there must look at every counter again.
  const std::string oldFinal = records_[static_cast<std::size_t>(index)].finalUrl_.str();
  // Most fetches end where they began: nothing to move in the indexes.
  if (oldFinal == finalUrl) return;
  counterHints_.erase(CounterScope(oldFinal.c_str(), TStorageMode::smShort));
  counterHints_.erase(CounterScope(oldFinal.c_str(), TStorageMode::smLong));
  UnindexFinal(index);
  records_[static_cast<std::size_t>(index)].finalUrl_ = std::string(finalUrl).substr(0, kMaxUrlLength);
  IndexFinal(index);
}

int UrlDatabase::FindName(const char* localName) const {
  return FirstNamed(NameIndex::Name, DiskKey(localName), localName);
}

int UrlDatabase::FindNameOnHost(const char* localName, const char* address) const {
  return FirstNamed(NameIndex::NameHost, NameHostKey(localName, address), localName);
}

int UrlDatabase::FindNameInDirectory(const char* localName, const char* address) const {
  return FirstNamed(NameIndex::NameDirectory, NameDirectoryKey(localName, address), localName);
}

void UrlDatabase::SetAllQueued(bool value) {
  for (auto& record : records_) record.queued = value;
}

void UrlDatabase::SetAllUnvisited(bool value) {
  for (auto& record : records_) record.unvisited = value;
}

int UrlDatabase::CountUnvisited(bool value) const {
  return static_cast<int>(std::count_if(records_.begin(), records_.end(),
                                        [value](const UrlRecord& r) { return r.unvisited == value; }));
}

void UrlDatabase::Remove(int index) {
  if (index < 0 || index >= Count()) return;
  records_.erase(records_.begin() + index);
  Reindex();
}

void UrlDatabase::RemoveWhere(const std::function<bool(const UrlRecord&)>& predicate) {
  records_.erase(std::remove_if(records_.begin(), records_.end(), predicate), records_.end());
  Reindex();
}

void UrlDatabase::IndexRecord(int index) {
  const UrlRecord& record = records_[static_cast<std::size_t>(index)];
  byUrl_.Insert(RecordIndex::Hash(AddressKey(record.url_)), Number(index));
  if (!record.finalUrl_.empty())
    byFinalUrl_.Insert(RecordIndex::Hash(AddressKey(record.finalUrl_)), Number(index));
  for (int which = 0; which < kNameIndexes; ++which) {
    if (nameIndexed_[which]) IndexNames(static_cast<NameIndex>(which), index);
  }
}

// The name under the record's address and, when it has one, its final
// address. A record without a final address is not found by a lookup for
// an address without a host, which naming never makes.
void UrlDatabase::IndexNames(NameIndex which, int index) const {
  const int at = static_cast<int>(which);
  const UrlRecord& record = records_[static_cast<std::size_t>(index)];
  RecordIndex& names = byName_[at];
  const std::string own = NameKeyOf(at, record.localName_, record.url_);
  names.Insert(RecordIndex::Hash(own), Number(index));
  if (record.finalUrl_.empty() || which == NameIndex::Name) return;
  names.Insert(RecordIndex::Hash(NameKeyOf(at, record.localName_, record.finalUrl_)), Number(index));
}

const RecordIndex& UrlDatabase::NamesBy(NameIndex which) const {
  const int at = static_cast<int>(which);
  if (!nameIndexed_[at]) {
    nameIndexed_[at] = true;
    byName_[at].Reserve(records_.size() * (which == NameIndex::Name ? 1 : 2));
    for (int i = 0; i < Count(); ++i) IndexNames(which, i);
  }
  return byName_[at];
}

int UrlDatabase::FirstNamed(NameIndex which, const std::string& key, const char* localName) const {
  const int at = static_cast<int>(which);
  int first = -1;
  NamesBy(which).ForEach(RecordIndex::Hash(key), [&](std::uint32_t i) {
    if (first >= 0 && static_cast<int>(i) > first) return false;
    const UrlRecord& record = records_[i];
    if (NameKeyOf(at, record.localName_, record.url_) == key ||
        (which != NameIndex::Name && !record.finalUrl_.empty() &&
         NameKeyOf(at, record.localName_, record.finalUrl_) == key)) {
      first = static_cast<int>(i);
    }
    return false;
  });
  // An address without a host is where an empty final address lies too:
  // those records are not indexed under it, but the in-order scan finds them.
  if (which == NameIndex::Name || key != NameKeyOf(at, localName, std::string())) return first;
  const int unredirected = FirstNamedWhere(localName, [](const UrlRecord& r) { return r.finalUrl_.empty(); });
  return first < 0 || (unredirected >= 0 && unredirected < first) ? unredirected : first;
}

int UrlDatabase::FirstNamedWhere(const char* localName,
                                 const std::function<bool(const UrlRecord&)>& also) const {
  const std::string key = DiskKey(localName);
  int first = -1;
  NamesBy(NameIndex::Name).ForEach(RecordIndex::Hash(key), [&](std::uint32_t i) {
    const UrlRecord& record = records_[i];
    if ((first < 0 || static_cast<int>(i) < first) && DiskKey(record.localName_) == key && also(record)) {
      first = static_cast<int>(i);
    }
    return false;
  });
  return first;
}

void UrlDatabase::IndexFinal(int index) {
  const UrlRecord& record = records_[static_cast<std::size_t>(index)];
  if (record.finalUrl_.empty()) return;
  byFinalUrl_.Insert(RecordIndex::Hash(AddressKey(record.finalUrl_)), Number(index));
  for (int which = static_cast<int>(NameIndex::NameHost); which < kNameIndexes; ++which) {
    if (!nameIndexed_[which]) continue;
    byName_[which].Insert(RecordIndex::Hash(NameKeyOf(which, record.localName_, record.finalUrl_)),
                          Number(index));
  }
}

void UrlDatabase::UnindexFinal(int index) {
  const UrlRecord& record = records_[static_cast<std::size_t>(index)];
  if (record.finalUrl_.empty()) return;
  byFinalUrl_.Erase(RecordIndex::Hash(AddressKey(record.finalUrl_)), Number(index));
  // Keep the entries that the record's own address provides.
  for (int which = static_cast<int>(NameIndex::NameHost); which < kNameIndexes; ++which) {
    if (!nameIndexed_[which]) continue;
    const std::string key = NameKeyOf(which, record.localName_, record.finalUrl_);
    if (key != NameKeyOf(which, record.localName_, record.url_)) {
      byName_[which].Erase(RecordIndex::Hash(key), Number(index));
    }
  }
}

// Where a name must be unique: the project, the host, or the directory.
std::string UrlDatabase::CounterScope(const char* address, TStorageMode mode) {
  if (mode == TStorageMode::smSingle) return std::string();
  const std::string host = HostKey(address);
  if (mode == TStorageMode::smShort) return std::string(1, '1') + kKeySeparator + host;
  return std::string(1, '2') + kKeySeparator + host + kKeySeparator + DirectoryKey(address);
}

long UrlDatabase::CounterHint(const std::string& base, const std::string& extension, const char* address,
                              TStorageMode mode) const {
  const auto scope = counterHints_.find(CounterScope(address, mode));
  if (scope == counterHints_.end()) return 0;
  const auto found = scope->second.find(DiskKey(base) + kKeySeparator + DiskKey(extension));
  return found == scope->second.end() ? 0 : found->second;
}

void UrlDatabase::SetCounterHint(const std::string& base, const std::string& extension, const char* address,
                                 TStorageMode mode, long counter) const {
  counterHints_[CounterScope(address, mode)][DiskKey(base) + kKeySeparator + DiskKey(extension)] = counter;
}

void UrlDatabase::Reindex() {
  counterHints_.clear();
  byUrl_.Clear();
  byFinalUrl_.Clear();
  for (int which = 0; which < kNameIndexes; ++which) {
    byName_[which].Clear();
    nameIndexed_[which] = false;
  }
  // Sized once for what is coming, instead of growing record by record.
  byUrl_.Reserve(records_.size());
  for (int i = 0; i < Count(); ++i) IndexRecord(i);
}

}  // namespace qvl
