// SPDX-License-Identifier: GPL-3.0-or-later
// The URL database loader on arbitrary bytes: no crash; a file that loads
// was whole (every record it claims was there, and no piece of a file is
// taken for all of it) and in range, and saves back to a file that loads to
// the same records.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "crawl/url_database.h"
#include "fuzz/fuzz_scratch.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void RequireInRange(const qvl::UrlRecord& r) {
  Require(!r.Url().empty() && r.Url().size() <= qvl::UrlDatabase::kMaxUrlLength);
  Require(r.FinalUrl().size() <= qvl::UrlDatabase::kMaxUrlLength);
  Require(!r.LocalName().empty() && r.LocalName().size() <= qvl::UrlDatabase::kMaxLocalNameLength);
  Require(r.LocalName().find('/') == std::string::npos && r.LocalName() != "." && r.LocalName() != "..");
  Require(r.title.size() <= qvl::UrlDatabase::kMaxTitleLength);
  Require(r.state <= qvl::UrlState::Failed && r.notHtml <= 1 && r.entryIndex >= 0);
  const qvl::DateStamp& d = r.firstSeen;
  Require(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour < 24 && d.minute < 60 &&
          d.second <= 60);
}

// Whole: the file a loaded database saves is exactly what its records take,
// so any shorter piece of it ends inside a record and must be refused.
void RequireCutsRefused(const std::string& path, std::size_t cut) {
  struct stat info {};
  Require(::stat(path.c_str(), &info) == 0);
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  if (size == 0) return;
  // Longest first: each cut shortens the file, never pads it with zeros.
  for (const std::size_t at : {size - 1, cut % size}) {
    Require(::truncate(path.c_str(), static_cast<off_t>(at)) == 0);
    qvl::UrlDatabase cutShort;
    Require(cutShort.Load(path.c_str()) != qvl::DatabaseLoad::Loaded && cutShort.Count() == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string name = qvl::fuzzing::ProcessScratchDir() + "/db-XXXXXX";
  char* pattern = name.data();
  const int fd = ::mkstemp(pattern);
  if (fd < 0) return 0;
  const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  qvl::UrlDatabase db;
  if (written && db.Load(pattern) == qvl::DatabaseLoad::Loaded) {
    const std::string again = std::string(pattern) + ".again";
    qvl::UrlDatabase reloaded;
    Require(db.Save(again.c_str()) && reloaded.Load(again.c_str()) == qvl::DatabaseLoad::Loaded);
    // Whole: writing the records back takes no more bytes than they came in.
    struct stat info {};
    Require(::stat(again.c_str(), &info) == 0 && static_cast<std::size_t>(info.st_size) <= size);
    Require(reloaded.Count() == db.Count() && db.Count() <= qvl::UrlDatabase::kMaxRecords);
    for (int i = 0; i < db.Count(); ++i) {
      const auto& a = db.Get(i);
      const auto& b = reloaded.Get(i);
      RequireInRange(a);
      Require(a.Url() == b.Url() && a.FinalUrl() == b.FinalUrl() && a.LocalName() == b.LocalName() &&
              a.title == b.title && a.state == b.state && a.level == b.level &&
              a.entryIndex == b.entryIndex && a.firstSeen == b.firstSeen);
    }
    RequireCutsRefused(again, size > 0 ? data[size - 1] * 131u + size : 0);
    std::remove(again.c_str());
  }
  std::remove(pattern);
  return 0;
}
