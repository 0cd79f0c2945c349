// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project.h"

#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"
#include "platform/paths.h"

namespace qvl {
namespace {

// Length of address without one trailing "/".
std::size_t LengthWithoutSlash(const char* address) {
  std::size_t length = std::strlen(address);
  // Only one slash goes: "a/b//" counts 4 characters, and "/" alone counts 0, so it matches an
  // empty address.
  if (length > 0 && address[length - 1] == '/') --length;
  return length;
}

int MatchURL(const TEntry& entry, const char* const& address) {
  std::size_t storedLength = LengthWithoutSlash(entry.URL);
  std::size_t wantedLength = LengthWithoutSlash(address);
  if (storedLength != wantedLength) return 1;
  // Both lengths are equal by now, so the bounded compare stays inside both strings and leaves out
  // a trailing slash: "a/b/" and "A/B" compare over 3 characters.
  return CompareNoCaseN(entry.URL, address, storedLength) == 0 ? 0 : 1;
}

}  // namespace

std::unique_ptr<TProject> NewProject() {
  auto project = std::make_unique<TProject>();
  CopyBounded(project->BaseDir, DefaultBaseDirectory().c_str());
  return project;
}

std::unique_ptr<TProject> CopyProject(const TProject& project) {
  auto copy = std::make_unique<TProject>();
  copy->SelIndex = project.SelIndex;
  CopyBounded(copy->Description, project.Description);
  CopyBounded(copy->BaseDir, project.BaseDir);
  copy->Spare1 = project.Spare1;
  copy->Spare2 = project.Spare2;
  copy->Spare3 = project.Spare3;
  copy->DaysUpdate = project.DaysUpdate;
  copy->ExtractEmail = project.ExtractEmail;
  copy->StorageMode = project.StorageMode;
  copy->RemoveUnused = project.RemoveUnused;
  copy->KeepCookies = project.KeepCookies;
  CopyBounded(copy->CookieFile, project.CookieFile);
  copy->Entries.SetCapacity(project.Entries.Capacity());
  for (int i = 0; i < project.Entries.Count(); ++i) {
    auto entry = NewEntry();
    AssignEntry(*entry, *project.Entries.Get(i));
    // The original holds no more than a list can, so every entry fits.
    [[maybe_unused]] const int index = copy->Entries.Append(std::move(entry));
  }
  return copy;
}

int FindEntryByURL(const TProject& project, const char* address) {
  // The matcher measures address with strlen, which must not be given null.
  if (!address) return -1;
  return project.Entries.Find(address, -1, MatchURL);
}

int AddEntry(TProject& project, std::unique_ptr<TEntry>&& entry) {
  int count = project.Entries.Count();
  // SelIndex may be stale (a loaded file, -1 after the last delete, the
  // clipboard scan does not refresh it): an entry is never refused for that.
  int index = 0;
  // With 3 entries, SelIndex 1 inserts at 2, 9 is cut to 3 (the end), and -5 becomes 0.
  if (count > 0) {
    index = project.SelIndex + 1;
    if (index < 0) index = 0;
    if (index > count) index = count;
  }
  index = project.Entries.Insert(index, std::move(entry));
  if (index >= 0) project.SelIndex = static_cast<std::int16_t>(index);
  return index;
}

int ReplaceEntry(TProject& project, int index, const TEntry& entry) {
  if (index < 0 || index >= project.Entries.Count()) return 0;
  // The copy is made before Replace() runs, so entry may be the very element being replaced.
  return project.Entries.Replace(index, CopyEntry(entry));
}

int DeleteEntry(TProject& project, int index) {
  if (!project.Entries.Remove(index)) return -1;
  int count = project.Entries.Count();
  if (count == 0) return -1;
  // The count is taken after the removal. Of 5 entries, removing index 1 returns 1, the entry that
  // moved up; removing index 4 returns 3, the new last one.
  return index < count - 1 ? index : count - 1;
}

}  // namespace qvl
