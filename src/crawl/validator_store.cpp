// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/validator_store.h"

#include <cstdio>
#include <cstring>

#include "crawl/bounded_file_read.h"
#include "net/http_request.h"
#include "platform/atomic_file.h"

namespace qvl {
namespace {

constexpr const char kHeaderLine[] = "Vix Quorvalen validators 1";
// Far more than any project needs; a file past it is not ours.
constexpr std::size_t kMaxFileBytes = 64L * 1024 * 1024;
constexpr std::size_t kMaxUrlLength = 4096;

// Printable ASCII without tabs: what the response handling keeps, and what
// a line of the file can carry.
bool IsPlainText(const std::string& text, std::size_t limit) {
  if (text.size() >= limit) return false;
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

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
  entries_.clear();
  std::string text;
  const bool whole = ReadBoundedFile(path, kMaxFileBytes, text);
  if (!whole || text.compare(0, sizeof kHeaderLine, std::string(kHeaderLine) + "\n") != 0) return;
  std::size_t at = sizeof kHeaderLine;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a last line cut short
    std::string url;
    StoredValidators v;
    if (ReadLine(text.substr(at, end - at), url, v)) entries_[url] = std::move(v);
    at = end + 1;
  }
}

bool ValidatorStore::Save(const char* path) const {
  std::string text = std::string(kHeaderLine) + "\n";
  for (const auto& [url, v] : entries_) text += url + "\t" + v.etag + "\t" + v.lastModified + "\n";
  return WriteFileAtomically(path, text);
}

const StoredValidators* ValidatorStore::Find(const std::string& url) const {
  const auto it = entries_.find(url);
  return it == entries_.end() ? nullptr : &it->second;
}

void ValidatorStore::Set(const std::string& url, const char* etag, const char* lastModified) {
  StoredValidators v{etag != nullptr ? etag : "", lastModified != nullptr ? lastModified : ""};
  if ((v.etag.empty() && v.lastModified.empty()) || !IsPlainText(url, kMaxUrlLength) ||
      !IsPlainText(v.etag, kValidatorSize) || !IsPlainText(v.lastModified, kValidatorSize)) {
    entries_.erase(url);
    return;
  }
  entries_[url] = std::move(v);
}

}  // namespace qvl
