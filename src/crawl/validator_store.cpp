// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/validator_store.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "crawl/bounded_file_read.h"
#include "net/http_request.h"
#include "platform/atomic_file.h"

namespace qvl {
namespace {

constexpr const char kHeaderLine[] = "Vix Quorvalen validators 1";
// Far more than a project of millions of addresses needs; a file past it
// is not ours.
constexpr std::size_t kMaxFileBytes = 8ULL * 1024 * 1024 * 1024;
constexpr std::size_t kMaxUrlLength = 4096;
constexpr std::size_t kSaveChunkBytes = 64 * 1024;

// Wants exactly two tabs and a non-empty address; one validator may be empty, not both. On false,
// url and v may already be overwritten.
bool ReadLine(const std::string& line, std::string& url, StoredValidators& v) {
  const std::size_t first = line.find('\t');
  if (first == std::string::npos || first == 0) return false;
  const std::size_t second = line.find('\t', first + 1);
  if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos) return false;
  url = line.substr(0, first);
  v.etag = line.substr(first + 1, second - first - 1);
  v.lastModified = line.substr(second + 1);
  return IsPlainText(url, kMaxUrlLength) && IsPlainText(v.etag, kValidatorSize) &&
         IsPlainText(v.lastModified, kValidatorSize) && !(v.etag.empty() && v.lastModified.empty());
}

}  // namespace

void ValidatorStore::Load(const char* path) {
  entries_.Clear();
  index_.Clear();
  live_ = 0;
  const bool read = ForEachLineAfterHeader(path, kMaxFileBytes, kHeaderLine, [&](std::string_view line) {
    std::string url;
    StoredValidators v;
    if (ReadLine(std::string(line), url, v)) Set(url, v.etag.c_str(), v.lastModified.c_str());
    return true;
  });
  if (read) return;
  entries_.Clear();
  index_.Clear();
  live_ = 0;
}

IoResult ValidatorStore::Save(const char* path) const {
  IoResult made;
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, {}, &made);
  if (!file) return made;
  // Written in pieces: the whole text of a large site would be a second
  // copy of every validator at each checkpoint.
  std::string buffer = std::string(kHeaderLine) + "\n";
  IoResult written;
  for (std::uint32_t i = 0; i < entries_.Size(); ++i) {
    const std::string entry = entries_.Get(i);
    if (entry.empty()) continue;
    buffer += entry;
    buffer += '\n';
    if (buffer.size() < kSaveChunkBytes) continue;
    if (written) written = file->Write(buffer);
    buffer.clear();
  }
  if (written) written = file->Write(buffer);
  if (!written) file->MarkFailed();
  const IoResult committed = file->Commit();
  return written ? committed : written;
}

long ValidatorStore::IndexOf(std::string_view url, std::string& entry) const {
  long found = -1;
  index_.ForEach(RecordIndex::Hash(url), [&](std::uint32_t i) {
    entry = entries_.Get(i);
    if (entry.size() <= url.size() || entry.compare(0, url.size(), url) != 0 || entry[url.size()] != '\t') {
      return false;
    }
    found = i;
    return true;
  });
  return found;
}

std::optional<StoredValidators> ValidatorStore::Find(const std::string& url) const {
  std::string entry;
  const long found = IndexOf(url, entry);
  if (found < 0) return std::nullopt;
  const std::size_t first = url.size();
  const std::size_t second = entry.find('\t', first + 1);
  return StoredValidators{entry.substr(first + 1, second - first - 1), entry.substr(second + 1)};
}

void ValidatorStore::Set(const std::string& url, const char* etag, const char* lastModified) {
  const std::string_view e(etag != nullptr ? etag : "");
  const std::string_view m(lastModified != nullptr ? lastModified : "");
  std::string known;
  const long found = IndexOf(url, known);
  const bool keep = !(e.empty() && m.empty()) && IsPlainText(url, kMaxUrlLength) &&
                    IsPlainText(e, kValidatorSize) && IsPlainText(m, kValidatorSize);
  if (!keep) {
    if (found < 0) return;
    index_.Erase(RecordIndex::Hash(url), static_cast<std::uint32_t>(found));
    entries_.Replace(static_cast<std::uint32_t>(found), std::string_view());
    --live_;
    return;
  }
  std::string entry;
  entry.reserve(url.size() + e.size() + m.size() + 2);
  entry.append(url).append(1, '\t').append(e).append(1, '\t').append(m);
  if (found >= 0) {
    // An update mostly hears what it knew: the scratch file need not grow.
    if (known != entry) entries_.Replace(static_cast<std::uint32_t>(found), entry);
    return;
  }
  index_.Insert(RecordIndex::Hash(url), entries_.Add(entry));
  ++live_;
}

}  // namespace qvl
