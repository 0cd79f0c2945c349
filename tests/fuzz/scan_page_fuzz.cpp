// SPDX-License-Identifier: GPL-3.0-or-later
// Scans an arbitrary page with every link fetched, then checks that a page
// whose tags carry no attribute values and whose STYLE elements name no file
// comes out byte for byte as it went in, and that a stored copy settles:
// once scanned again (as an update does), a further scan changes nothing.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "common/bounded.h"
#include "fuzz/fuzz_scratch.h"
#include "pages/email_collector.h"
#include "pages/html_scanner.h"
#include "pages/link_registry.h"
#include "project/project.h"

namespace {

class NameFromPath final : public qvl::LinkRegistry {
 public:
  bool RegisterLink(const char* absolute, int, bool, int, qvl::LinkPlace& place) override {
    const char* slash = std::strrchr(absolute, '/');
    qvl::CopyBounded(place.localName, slash != nullptr ? slash + 1 : absolute);
    // Now and then an address cannot be recorded. Which one depends on the
    // address alone, as with a real database, so a rescan meets the same refusals.
    return std::hash<std::string_view>{}(absolute) % 7 != 0;
  }
};

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char block[4096];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
  std::fclose(file);
  return bytes;
}

std::string Scan(const std::string& page, int storageMode, bool follow) {
  static const std::string input = qvl::fuzzing::ProcessScratchDir() + "/in.tmp";
  static const std::string output = qvl::fuzzing::ProcessScratchDir() + "/out.htm";
  if (!WriteFile(input, page)) std::abort();

  auto project = qvl::NewProject();
  project->StorageMode = static_cast<qvl::TStorageMode>(storageMode);
  auto entry = qvl::NewEntry();
  qvl::CopyBounded(entry->URL, "http://h/d/a.htm");
  entry->Images = entry->Audio = entry->Video = entry->Java = entry->ActiveX = entry->Plugins = entry->Other =
      entry->External = 1;
  if (project->Entries.Append(std::move(entry)) < 0) std::abort();

  NameFromPath registry;
  qvl::EmailCollector emails(true);
  char title[qvl::kPageTitleCapacity];
  qvl::PageContext context;
  context.inputPath = input.c_str();
  context.outputPath = output.c_str();
  context.page = {"http://h/d/a.htm", 1, "a.htm", false, 0};
  context.location = {"http://h/d/old/a.htm", 1, "a.htm", false, 0};
  context.project = project.get();
  context.emails = &emails;
  context.title = title;
  context.titleCapacity = sizeof title;
  context.followLinks = follow;
  context.registry = &registry;
  if (!qvl::ScanPage(context)) std::abort();
  if (std::strlen(title) > sizeof title - 2) std::abort();
  return ReadFile(output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;
  const std::string page(reinterpret_cast<const char*>(data), size);
  const int mode = size > 0 ? data[0] % 3 : 1;
  const std::string stored = Scan(page, mode, true);
  const std::string updated = Scan(stored, mode, true);
  if (Scan(updated, mode, true) != updated) std::abort();

  // Without "=" no attribute has a value, so no tag has a link to rewrite;
  // without "(" and "@" a STYLE element has no url() and no @import.
  std::string plain = page;
  for (char& c : plain) {
    if (c == '=' || c == '(' || c == '@') c = '_';
  }
  if (Scan(plain, mode, true) != plain) std::abort();
  return 0;
}
