// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each server said identifies its copy (ETag, Last-Modified), kept in
// a companion file of the project so the next update can ask "changed
// since?" in the server's own words. The URL database stays as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/io_result.h"
#include "crawl/record_index.h"
#include "crawl/spilled_texts.h"

namespace qvl {

struct StoredValidators {
  std::string etag;
  std::string lastModified;
};

class ValidatorStore {
 public:
  // A missing or unreadable file leaves the store empty: the next crawl
  // then asks by date only. Lines that do not read whole are skipped.
  void Load(const char* path);
  // Replaces the file whole, or leaves the old one and says why.
  IoResult Save(const char* path) const;

  [[nodiscard]] std::optional<StoredValidators> Find(const std::string& url) const;
  // Both empty: the address has none any more.
  void Set(const std::string& url, const char* etag, const char* lastModified);
  std::size_t Size() const { return live_; }

 private:
  // -1 when url has none; entry then holds its text.
  [[nodiscard]] long IndexOf(std::string_view url, std::string& entry) const;

  // One text per address, "url TAB etag TAB last-modified" (none of them
  // holds a tab), empty once the address has none; in a scratch file, as a
  // large site's validators are read once per address at most.
  SpilledTexts entries_;
  RecordIndex index_;
  std::size_t live_ = 0;
};

}  // namespace qvl
