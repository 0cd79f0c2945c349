// SPDX-License-Identifier: GPL-3.0-or-later
// Loads arbitrary bytes as a project file. Whatever loads is whole and in
// range, and saves and loads back to the same project, field by field.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/secret.h"
#include "project/project_extension.h"
#include "project/project_file.h"

namespace {

const std::string& WorkDirectory() {
  // Every input writes two files: TMPDIR=/dev/shm makes a long run faster.
  static const std::string directory = [] {
    const std::string& scratch = qvl::fuzzing::ProcessScratchDir();
    // The password key goes here too, never into the user's configuration.
    setenv("QUORVALEN_HOME", scratch.c_str(), 1);
    return scratch;
  }();
  return directory;
}

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

template <std::size_t N>
bool Terminated(const char (&text)[N]) {
  return std::memchr(text, '\0', N) != nullptr;
}

// Whole: a saved project file holds nothing but its fields, so any shorter
// piece of it ends inside one and must be refused.
// oldForm: where the original layout ends, when an extension block follows
// it (0 without one). A file cut exactly there is a whole file of the old
// form, as earlier versions wrote it, and loads.
void RequireCutsRefused(const std::string& path, std::size_t cut, std::size_t oldForm) {
  struct stat info {};
  Require(::stat(path.c_str(), &info) == 0 && info.st_size > 0);
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  // Longest first: each cut shortens the file, never pads it with zeros.
  for (const std::size_t at : {size - 1, cut % size}) {
    if (at == oldForm && oldForm != 0) continue;
    Require(::truncate(path.c_str(), static_cast<off_t>(at)) == 0);
    auto cutShort = qvl::NewProject();
    Require(qvl::LoadProject(path.c_str(), *cutShort) != qvl::ProjectLoad::Loaded &&
            cutShort->Entries.Count() == 0);
  }
}

void RequireSameEntry(const qvl::TEntry& a, const qvl::TEntry& b) {
  for (auto field : {&qvl::TEntry::URL, &qvl::TEntry::Description, &qvl::TEntry::Include,
                     &qvl::TEntry::Exclude, &qvl::TEntry::User, &qvl::TEntry::Pass, &qvl::TEntry::Spare8}) {
    Require(std::strcmp(a.*field, b.*field) == 0);
  }
  Require(std::memcmp(&a.Enabled, &b.Enabled, 12) == 0);
  Require(a.QuickFilter == b.QuickFilter && a.Spare1 == b.Spare1 && a.Spare2 == b.Spare2 &&
          a.Spare3 == b.Spare3 && a.Spare4 == b.Spare4 && a.Spare5 == b.Spare5 && a.Spare6 == b.Spare6);
  Require(std::memcmp(a.Spare7, b.Spare7, sizeof a.Spare7) == 0);
  Require(a.IgnoreRobots == b.IgnoreRobots && a.DelayMs == b.DelayMs && a.Headers == b.Headers);
}

void RequireSameProject(const qvl::TProject& a, const qvl::TProject& b) {
  Require(a.SelIndex == b.SelIndex && a.Spare1 == b.Spare1 && a.Spare2 == b.Spare2 && a.Spare3 == b.Spare3);
  Require(a.DaysUpdate == b.DaysUpdate && a.ExtractEmail == b.ExtractEmail &&
          a.StorageMode == b.StorageMode && a.RemoveUnused == b.RemoveUnused);
  Require(std::strcmp(a.Description, b.Description) == 0 && std::strcmp(a.BaseDir, b.BaseDir) == 0);
  Require(a.KeepCookies == b.KeepCookies && std::strcmp(a.CookieFile, b.CookieFile) == 0);
  Require(a.Entries.Count() == b.Entries.Count());
  for (int i = 0; i < a.Entries.Count(); ++i) RequireSameEntry(*a.Entries.Get(i), *b.Entries.Get(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = WorkDirectory() + "/input.QVL";
  std::string again = WorkDirectory() + "/again.QVL";
  std::FILE* file = std::fopen(input.c_str(), "wb");
  if (!file) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  auto loaded = qvl::NewProject();
  if (qvl::LoadProject(input.c_str(), *loaded) != qvl::ProjectLoad::Loaded) return 0;
  // Loaded means in range: what the crawl counts with holds a value a writer gives.
  Require(loaded->DaysUpdate >= 0 && loaded->DaysUpdate <= 100 && loaded->ExtractEmail <= 1 &&
          loaded->StorageMode <= qvl::TStorageMode::smLong && loaded->RemoveUnused <= 1);
  Require(Terminated(loaded->Description) && Terminated(loaded->BaseDir));
  Require(loaded->Entries.Count() <= qvl::kMaxListItems);
  for (const auto& entry : loaded->Entries) {
    Require(entry->MaxLevels >= 1 && entry->MaxLevels <= 99 &&
            entry->QuickFilter <= qvl::TQuickFilter::qfSiteAll);
    for (const char* text : {entry->URL, entry->Description, entry->Include, entry->Exclude, entry->User,
                             entry->Pass, entry->Spare8}) {
      Require(std::memchr(text, '\0', qvl::kEntryTextSize) != nullptr);
    }
  }
  Require(qvl::SaveProject(again.c_str(), *loaded).ok);
  auto reloaded = qvl::NewProject();
  Require(qvl::LoadProject(again.c_str(), *reloaded) == qvl::ProjectLoad::Loaded);
  RequireSameProject(*loaded, *reloaded);
  std::size_t oldForm = 0;
  if (qvl::ProjectNeedsExtension(*loaded)) {
    // The same project without what only the block holds: the old form's length.
    auto plain = qvl::CopyProject(*loaded);
    plain->KeepCookies = 0;
    plain->CookieFile[0] = '\0';
    for (auto& entry : plain->Entries) {
      entry->IgnoreRobots = 0;
      entry->DelayMs = 0;
      entry->Headers.clear();
    }
    const std::string plainPath = WorkDirectory() + "/plain.QVL";
    Require(qvl::SaveProject(plainPath.c_str(), *plain).ok);
    struct stat info {};
    Require(::stat(plainPath.c_str(), &info) == 0);
    oldForm = static_cast<std::size_t>(info.st_size);
  }
  RequireCutsRefused(again, size > 0 ? data[size - 1] * 131u + size : 0, oldForm);
  return 0;
}
