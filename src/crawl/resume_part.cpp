// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/resume_part.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "crawl/bounded_file_read.h"
#include "crawl/local_storage.h"
#include "crawl/page_link_store.h"
#include "net/content_range.h"
#include "net/http_request.h"
#include "platform/atomic_file.h"

namespace qvl {
namespace {

constexpr const char kHeaderLine[] = "Vix Quorvalen part 1";
constexpr std::size_t kMaxUrlLength = 4096;
// A record is five short lines; a larger file is not one of ours.
constexpr std::size_t kMaxRecordBytes = kMaxUrlLength + 3 * kValidatorSize + 64;
constexpr std::string_view kBodySuffix = ".part";
constexpr std::string_view kRecordSuffix = ".about";
constexpr std::size_t kKeyLength = 16;

// The file names of an address: 64 bits of its hash, so that names stay
// short whatever the address; the record names the address in full, so two
// addresses of one name never take each other's part.
std::string KeyOf(std::string_view url) {
  const std::uint64_t hash = HashBytes(kHashSeed, url.data(), url.size());
  char key[kKeyLength + 1];
  std::snprintf(key, sizeof key, "%016" PRIx64, hash);
  return key;
}

bool ReadTotal(std::string_view text, std::int64_t& total) {
  if (text == "-1") {
    total = -1;
    return true;
  }
  if (text.empty() || text.size() > 18) return false;
  total = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    total = total * 10 + (c - '0');
  }
  return true;
}

// The key of a name of ours ("<16 hex digits><suffix>"), or empty.
std::string_view KeyOfName(std::string_view name, std::string_view suffix) {
  if (name.size() != kKeyLength + suffix.size() || !name.ends_with(suffix)) return {};
  for (const char c : name.substr(0, kKeyLength)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  }
  return name.substr(0, kKeyLength);
}

bool IsRegularFile(const std::string& path, std::int64_t* size = nullptr) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (size != nullptr) *size = info.st_size;
  return true;
}

// Best effort: a file that cannot go is looked at again by the next sweep.
void RemoveFile(const std::string& path) { (void)::unlink(path.c_str()); }

}  // namespace

std::optional<PartRecord> PartRecordFor(const std::string& url, const TransferRequest& request) {
  if (request.bodyCoded) return std::nullopt;
  PartRecord record;
  record.url = url;
  if (IsStrongEtag(request.etag)) record.etag = request.etag;
  record.lastModified = request.lastModified;
  record.total = request.wholeLength;
  if ((record.etag.empty() && record.lastModified.empty()) || !IsPlainText(url, kMaxUrlLength)) {
    return std::nullopt;
  }
  return record;
}

std::string FormatPartRecord(const PartRecord& record) {
  std::string text = kHeaderLine;
  text += '\n';
  text += record.url + '\n' + record.etag + '\n' + record.lastModified + '\n';
  text += std::to_string(record.total < 0 ? -1 : record.total);
  text += '\n';
  return text;
}

std::optional<PartRecord> ParsePartRecord(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A last line without its break was cut short.
    if (end == std::string_view::npos || lines.size() == 5) return std::nullopt;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() != 5 || lines[0] != kHeaderLine) return std::nullopt;
  PartRecord record;
  record.url = lines[1];
  record.etag = lines[2];
  record.lastModified = lines[3];
  if (record.url.empty() || !IsPlainText(record.url, kMaxUrlLength) ||
      !IsPlainText(record.etag, kValidatorSize) || !IsPlainText(record.lastModified, kValidatorSize) ||
      (!record.etag.empty() && !IsStrongEtag(record.etag)) ||
      (record.etag.empty() && record.lastModified.empty()) || !ReadTotal(lines[4], record.total)) {
    return std::nullopt;
  }
  return record;
}

bool ResumeParts::Open(const StorageLayout& layout) {
  directory_.clear();
  kept_.clear();
  const std::string directory = CompanionFile(layout, CompanionKind::Parts);
  struct stat info {};
  // lstat: a link planted at the name could lead the parts anywhere.
  if (::lstat(directory.c_str(), &info) != 0 && ::mkdir(directory.c_str(), 0777) != 0) return false;
  if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  directory_ = directory;
  recorded_.clear();
  for (const std::string& name : ListNames()) {
    const std::string_view key = KeyOfName(name, kRecordSuffix);
    if (!key.empty()) recorded_.emplace(key);
  }
  return true;
}

std::vector<std::string> ResumeParts::ListNames() const {
  std::vector<std::string> names;
  DIR* listing = ::opendir(directory_.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  (void)::closedir(listing);  // read-only: nothing to lose
  return names;
}

std::string ResumeParts::BodyPath(std::string_view url) const {
  return directory_ + "/" + KeyOf(url) + std::string(kBodySuffix);
}

std::string ResumeParts::RecordPath(std::string_view url) const {
  return directory_ + "/" + KeyOf(url) + std::string(kRecordSuffix);
}

std::optional<HeldPart> ResumeParts::Find(const std::string& url) {
  if (!IsOpen()) return std::nullopt;
  // Most addresses have no part: no look at the disk for them.
  const auto known = recorded_.find(KeyOf(url));
  if (known == recorded_.end()) return std::nullopt;
  const std::string recordPath = RecordPath(url);
  std::string text;
  if (!IsRegularFile(recordPath) || !ReadBoundedFile(recordPath.c_str(), kMaxRecordBytes, text)) {
    return std::nullopt;
  }
  std::optional<PartRecord> record = ParsePartRecord(text);
  HeldPart held;
  // A record of another address of the same name goes too: this fetch is
  // about to write over the bytes it names.
  if (record && record->url == url && IsRegularFile(BodyPath(url), &held.length) && held.length > 0 &&
      (record->total < 0 || held.length < record->total)) {
    held.record = std::move(*record);
    return held;
  }
  RemoveFile(recordPath);
  RemoveFile(BodyPath(url));
  recorded_.erase(known);
  return std::nullopt;
}

bool ResumeParts::Record(const PartRecord& record) {
  if (!IsOpen()) return false;
  AtomicFileOptions options;
  options.durable = true;
  // Noted before the write: a record half written is still looked for.
  recorded_.insert(KeyOf(record.url));
  return WriteFileAtomically(RecordPath(record.url).c_str(), FormatPartRecord(record), options).ok;
}

void ResumeParts::ForgetRecord(std::string_view url) {
  if (!IsOpen()) return;
  kept_.erase(KeyOf(url));
  recorded_.erase(KeyOf(url));
  RemoveFile(RecordPath(url));
}

void ResumeParts::Keep(std::string_view url) { kept_.insert(KeyOf(url)); }

void ResumeParts::Sweep(bool everyReached) {
  if (!IsOpen()) return;
  const std::vector<std::string> names = ListNames();
  const auto wanted = [&](std::string_view key) {
    const std::string base = directory_ + "/" + std::string(key);
    return IsRegularFile(base + std::string(kRecordSuffix)) &&
           IsRegularFile(base + std::string(kBodySuffix)) &&
           (!everyReached || kept_.contains(std::string(key)));
  };
  for (const std::string& name : names) {
    std::string_view key = KeyOfName(name, kBodySuffix);
    if (key.empty()) key = KeyOfName(name, kRecordSuffix);
    if (!key.empty() && wanted(key)) continue;
    if (const std::string_view record = KeyOfName(name, kRecordSuffix); !record.empty()) {
      recorded_.erase(std::string(record));
    }
    const std::string path = directory_ + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) RemoveFile(path);
  }
}

void ResumeParts::Close(bool everyReached) {
  if (!IsOpen()) return;
  Sweep(everyReached);
  // Fails while a part is kept in it, as it should.
  (void)::rmdir(directory_.c_str());
  directory_.clear();
  kept_.clear();
  recorded_.clear();
}

}  // namespace qvl
