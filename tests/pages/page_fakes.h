// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stand-ins for what the crawl gives the scanner and the link rewriter.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/bounded.h"
#include "pages/link_registry.h"
#include "pages/link_rewriter.h"
#include "pages/page_context.h"
#include "pages/page_output.h"
#include "project/project.h"
#include "support/scoped_env.h"
#include "url/percent_escapes.h"

namespace qvl::testing_support {

class StringOutput final : public PageOutput {
 public:
  void Write(const char* data, std::size_t length) override { text.append(data, length); }
  std::string text;
};

// Remembers every address once, with the decoded file name of its path as
// local name, and queues it only the first time, as the URL database does.
class FakeLinkRegistry final : public LinkRegistry {
 public:
  struct Push {
    std::string url;
    int level;
    bool notHtml;
    int entryIndex;
  };

  bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex,
                    LinkPlace& place) override {
    ++calls;
    if (refuse) return false;
    std::string key = absolute;
    key = key.substr(0, key.find('#'));
    auto found = names.find(key);
    if (found == names.end()) {
      std::string path = key.substr(0, key.find('?'));
      std::string name = path.substr(path.rfind('/') + 1);
      if (name.empty()) name = "index.htm";
      DecodePercentEscapes(name.data());
      name.resize(std::strlen(name.c_str()));
      found = names.emplace(key, name).first;
      pushes.push_back({key, level, notHtml, entryIndex});
    }
    std::string name = found->second;
    // Long names make a rewritten tag grow.
    if (name.size() < nameLength) name.insert(0, nameLength - name.size(), 'n');
    CopyBounded(place.localName, name.c_str());
    // As a record's address, never cut: an address too long for it stays out.
    if (key.size() < sizeof place.address) CopyBounded(place.address, key.c_str());
    return true;
  }

  void NoteLinkLeftAsItIs(const char* link) override { leftAsItIs.emplace_back(link); }

  std::map<std::string, std::string> names;
  std::vector<Push> pushes;
  std::vector<std::string> leftAsItIs;
  int calls = 0;
  bool refuse = false;
  std::size_t nameLength = 0;  // local names are padded in front to this length
};

// A project with one entry on host h, its links fetched, and a context for
// a page of it that the rewriter writes into a string.
struct PageSetup {
  explicit PageSetup(const char* pageUrl = "http://h/a.htm", TStorageMode storageMode = TStorageMode::smShort)
      : project(NewProject()), url(pageUrl) {
    project->StorageMode = storageMode;
    auto entry = NewEntry();
    CopyBounded(entry->URL, "http://h/a.htm");
    entry->Images = 1;
    entry->Java = 1;
    entry->MaxLevels = 3;
    EXPECT_GE(project->Entries.Append(std::move(entry)), 0);
    context.page = {url.c_str(), 1, "a.htm", false, 0};
    context.location = context.page;
    context.project = project.get();
    context.followLinks = true;
    context.registry = &registry;
    context.base = base;
    context.output = &output;
  }

  TEntry& Entry() { return *project->Entries.Get(0); }

  // The text HandleTag writes for one tag.
  std::string Handle(const std::string& tag) {
    output.text.clear();
    HandleTag(tag.c_str(), context);
    return output.text;
  }

  std::unique_ptr<TProject> project;
  std::string url;
  FakeLinkRegistry registry;
  StringOutput output;
  char base[kPageBaseSize] = "";
  PageContext context;
};

// A download in a scratch directory scanned into a file beside it.
struct FileScanSetup : PageSetup {
  FileScanSetup(const std::string& body, const char* pageUrl) : PageSetup(pageUrl, TStorageMode::smShort) {
    inputPath = dir.Write("in.tmp", body);
    outputPath = dir / "a.htm";
    context.inputPath = inputPath.c_str();
    context.outputPath = outputPath.c_str();
    context.title = title;
    context.titleCapacity = kPageTitleCapacity;
  }

  ScratchDir dir;
  std::string inputPath;
  std::string outputPath;
  char title[kPageTitleCapacity] = "stale";
};

}  // namespace qvl::testing_support
