// SPDX-License-Identifier: GPL-3.0-or-later
// make_stored_pages PROJECT PAGES: writes a project file and a URL database
// that lists PAGES stored pages (and PAGES / 2 images) as a crawl of the
// generated site would, without crawling: the desktop program's quick view
// can then be measured at a million pages in seconds. No page file is
// written; the database alone is what the list reads.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "project/entry.h"
#include "project/project.h"
#include "project/project_file.h"
#include "support/site_generator.h"

namespace {

// Titles of every kind the list shows: plain, with character references,
// long, and none (the address is shown instead).
std::string TitleOf(int page) {
  switch (page % 4) {
    case 0:
      return "Page " + std::to_string(page);
    case 1:
      return "Notes &amp; letters, part " + std::to_string(page);
    case 2:
      return std::string(70, 'w') + " " + std::to_string(page);
    default:
      return {};
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_stored_pages PROJECT PAGES\n");
    return 2;
  }
  char* end = nullptr;
  const long pages = std::strtol(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0' || pages < 1 || pages > 5000000) {
    std::fprintf(stderr, "make_stored_pages: PAGES must be a number from 1 to 5000000\n");
    return 2;
  }
  const std::string projectFile = argv[1];
  const std::size_t slash = projectFile.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : projectFile.substr(0, slash);
  std::unique_ptr<qvl::TProject> project = qvl::NewProject();
  std::snprintf(project->BaseDir, sizeof project->BaseDir, "%s/copy", dir.c_str());
  const char site[] = "http://127.0.0.1:8080";
  if (qvl::AddEntry(*project, qvl::NewEntryFromURL((std::string(site) + "/index.htm").c_str())) < 0 ||
      !qvl::SaveProject(projectFile.c_str(), *project)) {
    std::fprintf(stderr, "make_stored_pages: cannot write %s\n", projectFile.c_str());
    return 1;
  }

  qvl::UrlDatabase database;
  for (long i = 0; i < pages + pages / 2; ++i) {
    const bool page = i < pages;
    const int n = static_cast<int>(page ? i : i - pages);
    const std::string path = page ? qvl::bench::PagePath(n) : "/img/i" + std::to_string(n) + ".gif";
    const std::string name = path.substr(path.rfind('/') + 1);
    const int record = database.Add((site + path).c_str(), name.c_str());
    if (record < 0) return 1;
    qvl::UrlRecord& r = database.Get(record);
    r.state = qvl::UrlState::Stored;
    r.notHtml = page ? 0 : 1;
    r.level = static_cast<std::uint8_t>(1 + n % 5);
    r.queued = false;
    if (page) r.title = TitleOf(n);
  }
  const qvl::StorageLayout layout =
      qvl::MakeStorageLayout(project->BaseDir, projectFile.c_str(), project->StorageMode, "");
  if (!qvl::CreateDirectories(layout.baseDir) ||
      !database.Save(qvl::CompanionFile(layout, qvl::CompanionKind::Database).c_str())) {
    std::fprintf(stderr, "make_stored_pages: cannot write the database in %s\n", layout.baseDir.c_str());
    return 1;
  }
  std::printf("%s: %ld pages, %ld images\n", projectFile.c_str(), pages, pages / 2);
  return 0;
}
