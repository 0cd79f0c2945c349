// The URL database loader on arbitrary bytes: no crash, and a file that
// loads saves back to a file that loads to the same records.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "crawl/url_database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char pattern[] = "/tmp/qvl-dbfuzz-XXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd < 0) return 0;
  const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  qvl::UrlDatabase db;
  if (written && db.Load(pattern)) {
    const std::string again = std::string(pattern) + ".again";
    qvl::UrlDatabase reloaded;
    if (!db.Save(again.c_str()) || !reloaded.Load(again.c_str())) std::abort();
    if (reloaded.Count() != db.Count()) std::abort();
    for (int i = 0; i < db.Count(); ++i) {
      const auto& a = db.Get(i);
      const auto& b = reloaded.Get(i);
      if (a.Url() != b.Url() || a.FinalUrl() != b.FinalUrl() || a.LocalName() != b.LocalName() ||
          a.title != b.title || a.state != b.state || a.level != b.level || a.entryIndex != b.entryIndex) {
        std::abort();
      }
    }
    std::remove(again.c_str());
  }
  std::remove(pattern);
  return 0;
}
