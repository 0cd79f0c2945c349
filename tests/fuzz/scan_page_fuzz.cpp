// SPDX-License-Identifier: GPL-3.0-or-later
// Scans an arbitrary page with every link fetched, then checks that a page
// whose tags carry no attribute values and whose STYLE elements name no file
// comes out byte for byte as it went in, and that a stored copy settles:
// once scanned again (as an update does), a further scan changes nothing.
// The scan in two steps (links read, registered, then the copy written), as
// page or as stylesheet, writes the same bytes, title and addresses and
// asks the registry the same things in the same order as the one-call scan.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bounded.h"
#include "fuzz/fuzz_scratch.h"
#include "pages/email_collector.h"
#include "pages/html_scanner.h"
#include "pages/link_registry.h"
#include "pages/page_scan.h"
#include "pages/stylesheet_links.h"
#include "project/project.h"

namespace {

class NameFromPath final : public qvl::LinkRegistry {
 public:
  bool RegisterLink(const char* absolute, int level, bool notHtml, int entry,
                    qvl::LinkPlace& place) override {
    asked += std::string(absolute) + ' ' + std::to_string(level) + (notHtml ? "n" : "h") +
             std::to_string(entry) + '\n';
    const char* slash = std::strrchr(absolute, '/');
    qvl::CopyBounded(place.localName, slash != nullptr ? slash + 1 : absolute);
    // What the crawl answers depends on the address alone, as with a real
    // database, so a rescan meets the same answers: now and then the
    // address cannot be recorded, a name is long enough that a rewritten
    // tag or srcset may no longer fit, a file lies under another address.
    const std::size_t hash = std::hash<std::string_view>{}(absolute);
    if (hash % 5 == 3) std::memset(place.localName, 'n', sizeof place.localName - 1);
    if (hash % 3 == 1) qvl::CopyBounded(place.address, "http://h/e/f/g/");
    return hash % 7 != 0;
  }
  void NoteLinkLeftAsItIs(const char* link) override { asked += std::string("left ") + link + '\n'; }
  std::string asked;  // every call, in order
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

enum class Form { OneCall, TwoSteps };

// What one scan gave: the stored bytes, the title, the addresses and the
// registry's calls.
struct Scanned {
  std::string stored;
  std::string title;
  std::string emails;
  std::string asked;
  bool operator==(const Scanned&) const = default;
};

Scanned Scan(const std::string& page, int storageMode, bool follow, qvl::ScanSubject subject, Form form) {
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
  const bool asPage = subject == qvl::ScanSubject::Page;
  if (form == Form::OneCall) {
    if (!(asPage ? qvl::ScanPage(context) : qvl::ScanStylesheet(context))) std::abort();
  } else {
    qvl::PageScan scan(context, subject);
    if (!scan.ReadLinks()) std::abort();
    qvl::PageLinkAnswers answers;
    qvl::RegisterPageLinks(scan.Links(), registry, answers);
    if (!scan.Write(answers)) std::abort();
  }
  if (std::strlen(title) > sizeof title - 2) std::abort();
  Scanned scanned{ReadFile(output), title, "", registry.asked};
  for (int i = 0; i < emails.addresses.Count(); ++i)
    scanned.emails += std::string(emails.addresses.Get(i)) + '\n';
  return scanned;
}

std::string Scan(const std::string& page, int storageMode, bool follow) {
  return Scan(page, storageMode, follow, qvl::ScanSubject::Page, Form::OneCall).stored;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;
  const std::string page(reinterpret_cast<const char*>(data), size);
  const int mode = size > 0 ? data[0] % 3 : 1;
  const std::string stored = Scan(page, mode, true);
  const std::string updated = Scan(stored, mode, true);
  if (Scan(updated, mode, true) != updated) std::abort();
  for (const qvl::ScanSubject subject : {qvl::ScanSubject::Page, qvl::ScanSubject::Stylesheet}) {
    if (Scan(page, mode, true, subject, Form::TwoSteps) != Scan(page, mode, true, subject, Form::OneCall)) {
      std::abort();
    }
  }

  // Without "=" no attribute has a value, so no tag has a link to rewrite;
  // without "(" and "@" a STYLE element has no url() and no @import.
  std::string plain = page;
  for (char& c : plain) {
    if (c == '=' || c == '(' || c == '@') c = '_';
  }
  if (Scan(plain, mode, true) != plain) std::abort();
  return 0;
}
