// SPDX-License-Identifier: GPL-3.0-or-later
// Local names and paths from arbitrary addresses and stored names always lie
// under the base directory and hold no empty, "." or ".." component.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"

namespace {
void CheckContained(const std::string& path, const std::string& base) {
  if (path.compare(0, base.size() + 1, base + "/") != 0) std::abort();
  std::size_t start = base.size() + 1;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") std::abort();
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input: mode byte, then address and stored name separated by a zero byte.
  if (size < 1) return 0;
  const auto mode = static_cast<qvl::TStorageMode>(data[0] % 4);
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t zero = rest.find('\0');
  const std::string address = rest.substr(0, zero).substr(0, 4000);
  const std::string stored = zero == std::string::npos ? "" : rest.substr(zero + 1).substr(0, 400);

  const std::string base = "/base/dir";
  const qvl::StorageLayout layout = qvl::MakeStorageLayout(base.c_str(), "/p/x.QVL", mode, "/tmp/t");
  qvl::UrlDatabase db;
  if (db.Add("http://h/page.htm", "page.htm") < 0) std::abort();
  char name[qvl::kLocalNameSize];
  qvl::MakeLocalName(name, address.c_str(), db, mode);
  if (std::strlen(name) >= qvl::kLocalNameSize) std::abort();
  CheckContained(qvl::LocalPath(layout, address.c_str(), name), base);
  CheckContained(qvl::LocalPath(layout, address.c_str(), stored.c_str()), base);
  return 0;
}
