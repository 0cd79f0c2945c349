// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>

#include "platform/secret.h"
#include "project/record_file.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ReadWholeFile;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;

// AltHost is left out on purpose: it is not written to the file, so it would differ after a round
// trip.
void ExpectSameEntry(const TEntry& a, const TEntry& b) {
  EXPECT_STREQ(a.URL, b.URL);
  EXPECT_STREQ(a.Description, b.Description);
  EXPECT_STREQ(a.Include, b.Include);
  EXPECT_STREQ(a.Exclude, b.Exclude);
  EXPECT_STREQ(a.User, b.User);
  EXPECT_STREQ(a.Pass, b.Pass);
  EXPECT_STREQ(a.Spare8, b.Spare8);
  // Compares twelve adjacent one-byte fields starting at Enabled, so their order and adjacency in
  // TEntry matter to this check and to FullEntry.
  EXPECT_EQ(0, std::memcmp(&a.Enabled, &b.Enabled, 12)) << "the twelve-byte block";
  EXPECT_EQ(a.QuickFilter, b.QuickFilter);
  EXPECT_EQ(a.Spare1, b.Spare1);
  EXPECT_EQ(a.Spare2, b.Spare2);
  EXPECT_EQ(a.Spare3, b.Spare3);
  EXPECT_EQ(a.Spare4, b.Spare4);
  EXPECT_EQ(a.Spare5, b.Spare5);
  EXPECT_EQ(a.Spare6, b.Spare6);
  EXPECT_EQ(0, std::memcmp(a.Spare7, b.Spare7, sizeof a.Spare7));
}

void ExpectSameProject(const TProject& a, const TProject& b) {
  EXPECT_EQ(a.SelIndex, b.SelIndex);
  EXPECT_STREQ(a.Description, b.Description);
  EXPECT_STREQ(a.BaseDir, b.BaseDir);
  EXPECT_EQ(a.Spare1, b.Spare1);
  EXPECT_EQ(a.Spare2, b.Spare2);
  EXPECT_EQ(a.Spare3, b.Spare3);
  EXPECT_EQ(a.DaysUpdate, b.DaysUpdate);
  EXPECT_EQ(a.ExtractEmail, b.ExtractEmail);
  EXPECT_EQ(a.StorageMode, b.StorageMode);
  EXPECT_EQ(a.RemoveUnused, b.RemoveUnused);
  // ASSERT leaves this function when the counts differ, so the loop below cannot ask the shorter
  // list for an entry it lacks. The calling test still continues.
  ASSERT_EQ(a.Entries.Count(), b.Entries.Count());
  for (int i = 0; i < a.Entries.Count(); ++i) ExpectSameEntry(*a.Entries.Get(i), *b.Entries.Get(i));
}

// Every field set to a value unlike its default.
std::unique_ptr<TEntry> FullEntry(int seed, const char* pass) {
  auto entry = NewEntryFromURL(("http://host" + std::to_string(seed) + ".example/dir/").c_str());
  // The byte 0xE9 lies outside ASCII and shows that texts are stored and read back as raw bytes.
  std::strcpy(entry->Description, "Description \xe9");
  std::strcpy(entry->Include, "*.html;*.htm");
  std::strcpy(entry->Exclude, "*cgi*");
  std::strcpy(entry->User, "user");
  std::strcpy(entry->Pass, pass);
  std::strcpy(entry->Spare8, "spare eight");
  std::uint8_t* block = &entry->Enabled;
  // Seed 1 gives the values 3 to 14 and seed 2 gives 4 to 15. No two neighbours are equal, so a
  // swapped, shifted or dropped byte shows up, as does a mix-up of two entries.
  for (int i = 0; i < 12; ++i) block[i] = static_cast<std::uint8_t>(seed + i + 2);
  entry->QuickFilter = TQuickFilter::qfDirAll;
  entry->Spare1 = 0xf1;
  entry->Spare2 = 0xf2;
  entry->Spare3 = -12345;
  entry->Spare4 = 4;
  entry->Spare5 = 5;
  entry->Spare6 = 6;
  for (std::size_t i = 0; i < sizeof entry->Spare7; ++i)
    entry->Spare7[i] = static_cast<std::uint8_t>(0x70 + i);
  // Set so that the tests can prove its absence from the saved bytes and from the loaded entry.
  std::strcpy(entry->AltHost, "never.saved");
  return entry;
}

class ProjectFile : public ::testing::Test {
 protected:
  ProjectFile() : home_("QUORVALEN_HOME", scratch_ / "config") { mkdir((scratch_ / "config").c_str(), 0700); }
  std::string Path(const char* name = "site.QVL") const { return scratch_ / name; }

  ScratchDir scratch_;
  ScopedEnv home_;
};

// The fields in order: 15 bytes of magic, selection index, description length, base directory
// length, entry count, Spare1, Spare2, Spare3, DaysUpdate, ExtractEmail, StorageMode and
// RemoveUnused. Two-byte numbers have the low byte first, so 0a 00 is the default of 10 days. The
// sum is 15 + 4*2 + 1 + 3*2 + 3 = 33.
const char kEmptyFile[] =
    "\x1a"
    "VIXORQuorvalen"
    "\x00\x00"
    "\x00\x00"
    "\x00\x00"
    "\x00\x00"
    "\x00"
    "\x00\x00"
    "\x00\x00"
    "\x0a\x00"
    "\x00"
    "\x01"
    "\x00";

TEST_F(ProjectFile, EmptyProjectIsThe33ByteFileAndLoadsBack) {
  auto project = NewProject();
  project->BaseDir[0] = '\0';
  ASSERT_TRUE(SaveProject(Path().c_str(), *project));
  EXPECT_EQ(ReadWholeFile(Path()), std::string(kEmptyFile, 33));

  auto loaded = NewProject();
  ASSERT_EQ(LoadProject(Path().c_str(), *loaded), ProjectLoad::Loaded);
  ExpectSameProject(*loaded, *project);
}

TEST_F(ProjectFile, EntriesRoundTripWithEverySpareAndAProtectedPassword) {
  auto project = NewProject();
  project->SelIndex = 1;
  std::strcpy(project->Description, "My sites");
  std::strcpy(project->BaseDir, "/data/sites");
  project->Spare1 = 0x81;
  project->Spare2 = -2;
  project->Spare3 = 0x7abc;
  project->DaysUpdate = 0;
  project->ExtractEmail = 1;
  project->StorageMode = TStorageMode::smLong;
  project->RemoveUnused = 1;
  EXPECT_GE(project->Entries.Append(FullEntry(1, "s3cr3t-Pa55")), 0);
  EXPECT_GE(project->Entries.Append(FullEntry(2, "")), 0);
  std::string longPass(254, 'p');
  EXPECT_GE(project->Entries.Append(FullEntry(3, longPass.c_str())), 0);

  ASSERT_TRUE(SaveProject(Path().c_str(), *project));
  std::string bytes = ReadWholeFile(Path());
  EXPECT_EQ(bytes.find("s3cr3t-Pa55"), std::string::npos) << "no password in the clear";
  EXPECT_EQ(bytes.find(longPass), std::string::npos);
  EXPECT_EQ(bytes.find("never.saved"), std::string::npos);
  struct stat info;
  ASSERT_EQ(stat(Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "a file holding passwords is owner-only";

  // A file first saved without a password is narrowed once it holds one.
  ASSERT_EQ(chmod(Path().c_str(), 0644), 0);
  ASSERT_TRUE(SaveProject(Path().c_str(), *project));
  ASSERT_EQ(stat(Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto loaded = NewProject();
  ASSERT_EQ(LoadProject(Path().c_str(), *loaded), ProjectLoad::Loaded);
  ExpectSameProject(*loaded, *project);
  EXPECT_STREQ(loaded->Entries.Get(0)->AltHost, "");
}

// Writes the layout field by field, for files this program would not write
// itself: plain passwords of old files and texts longer than their fields.
void WriteOldStyleFile(const std::string& path, const std::string& description, const std::string& url,
                       const char* pass) {
  auto file = TRecordFile::Open(path.c_str(), true);
  ASSERT_TRUE(file);
  file->WriteMagic(kProjectMagic);
  file->WriteS16(0);
  file->WriteText(description.c_str());
  file->WriteText("/base");
  file->WriteS16(1);
  for (int i = 0; i < 7; ++i) file->WriteU8(0);  // Spare1 to Spare6, Spare3 being two bytes
  std::uint8_t spare7[14] = {};
  file->WriteBytes(spare7, 14);
  // The texts follow the entry's spare bytes in a fixed order, with the URL second and the
  // password last. The password is written as it stands, without the protection SaveProject
  // applies.
  for (const char* text : {"", url.c_str(), "desc", "", "", "user", pass}) file->WriteText(text);
  // The first twelve bytes are the block that starts at Enabled and the thirteenth is QuickFilter.
  // The 3 at index 8 is what the test reads back as MaxLevels.
  const std::uint8_t block[13] = {
      1, 1, 0, 0, 0, 0, 0, 0, 3, 0, 0, 1, static_cast<std::uint8_t>(TQuickFilter::qfPageAll)};
  file->WriteBytes(block, 13);
  file->WriteU8(0);
  file->WriteS16(0);
  file->WriteS16(0);
  file->WriteS16(30);
  file->WriteU8(1);
  file->WriteByteEnum(TStorageMode::smSingle);
  file->WriteU8(0);
  ASSERT_TRUE(file->Close());
}

// The rendering options take the byte earlier versions always wrote as 0:
// an entry without them is written exactly as before, and with them the
// file differs in that byte alone.
TEST_F(ProjectFile, RenderingOptionsTakeTheSixthSpareByteOnly) {
  const auto bytesWith = [this](bool run, bool shown) {
    auto project = NewProject();
    auto entry = NewEntryFromURL("http://127.0.0.1/");
    SetRenderOptions(*entry, run, shown);
    EXPECT_GE(project->Entries.Append(std::move(entry)), 0);
    EXPECT_TRUE(SaveProject(Path().c_str(), *project));
    return ReadWholeFile(Path());
  };
  const std::string plain = bytesWith(false, false);
  for (const auto& [run, shown, value] : {std::tuple{true, false, 1}, std::tuple{true, true, 3}}) {
    const std::string with = bytesWith(run, shown);
    ASSERT_EQ(with.size(), plain.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) differ += plain[i] != with[i];
    EXPECT_EQ(differ, 1u);
    auto loaded = NewProject();
    ASSERT_EQ(LoadProject(Path().c_str(), *loaded), ProjectLoad::Loaded);
    const TEntry& entry = *loaded->Entries.Get(0);
    EXPECT_EQ(entry.Spare6, value);
    EXPECT_EQ(RunsScripts(entry), run);
    EXPECT_EQ(StoresPageShown(entry), shown);
  }
  // Storing as shown means nothing without running the scripts.
  TEntry entry;
  entry.Spare6 = kStorePageShown;
  EXPECT_FALSE(StoresPageShown(entry));
}

TEST_F(ProjectFile, PlainPasswordsAndOverlongTextsOfOtherWritersLoad) {
  WriteOldStyleFile(Path(), std::string(300, 'd'), std::string(300, 'u'), "plainpw");
  auto loaded = NewProject();
  ASSERT_EQ(LoadProject(Path().c_str(), *loaded), ProjectLoad::Loaded);
  EXPECT_STREQ(loaded->Description, "") << "longer than its maximum: empty";
  EXPECT_STREQ(loaded->BaseDir, "/base") << "the rest of the description was skipped";
  ASSERT_EQ(loaded->Entries.Count(), 1);
  const TEntry& entry = *loaded->Entries.Get(0);
  // An overlong URL is cut to 254 characters, unlike the overlong description, which becomes
  // empty.
  EXPECT_EQ(std::string(entry.URL), std::string(254, 'u'));
  EXPECT_STREQ(entry.Description, "desc");
  EXPECT_STREQ(entry.Pass, "plainpw");
  EXPECT_EQ(entry.MaxLevels, 3);
  EXPECT_EQ(entry.QuickFilter, TQuickFilter::qfPageAll);
  EXPECT_EQ(loaded->DaysUpdate, 30);
  EXPECT_EQ(loaded->StorageMode, TStorageMode::smSingle);
}

TEST_F(ProjectFile, ForeignAndTruncatedFiles) {
  std::string text = scratch_.Write("notes.QVL", "This is a text file, not a project.\n");
  auto fromText = NewProject();
  EXPECT_NE(LoadProject(text.c_str(), *fromText), ProjectLoad::Loaded);
  ExpectSameProject(*fromText, *NewProject());
  // The reason travels with the result: the message names it.
  ProjectLoadProblem problem;
  EXPECT_EQ(LoadProject(Path("absent.QVL").c_str(), *fromText, &problem), ProjectLoad::Unreadable);
  EXPECT_EQ(problem.error, ENOENT);
  EXPECT_EQ(LoadProject(Path("config").c_str(), *fromText, &problem), ProjectLoad::Unreadable);
  EXPECT_EQ(problem.error, EISDIR) << "a directory opens, yet it is named as what it is";
}

// A file cut short or holding a value no writer gives is refused whole and
// names its first bad field: half a project saved back would lose the rest.
TEST_F(ProjectFile, DamagedFilesAreRefusedNamingTheField) {
  auto project = NewProject();
  std::strcpy(project->Description, "desc");
  std::strcpy(project->BaseDir, "/copies");
  project->DaysUpdate = 55;
  EXPECT_GE(project->Entries.Append(FullEntry(1, "")), 0);
  EXPECT_GE(project->Entries.Append(FullEntry(2, "")), 0);
  ASSERT_TRUE(SaveProject(Path().c_str(), *project));
  const std::string whole = ReadWholeFile(Path());
  const std::size_t countAt = 15 + 2 + (2 + 4) + (2 + 7);
  const std::size_t secondUrl = whole.find("host2");
  struct Case {
    const char* name;
    std::string bytes;
    const char* field;
  } cases[] = {
      {"cut inside the description", whole.substr(0, 15 + 2 + 3), "Description"},
      {"cut inside the first entry's URL", whole.substr(0, whole.find("host1") + 2), "entry 1 URL"},
      {"cut between the entries", whole.substr(0, secondUrl - 40), "entry 2 spare fields"},
      {"cut before the last byte", whole.substr(0, whole.size() - 1), "RemoveUnused"},
      {"a count promising more entries", whole.substr(0, countAt) + '\x05' + whole.substr(countAt + 1),
       "entry 3 spare fields"},
      {"the header and then 0xFF bytes", whole.substr(0, 15) + std::string(40, '\xFF'), "Description"},
      {"days below zero", whole.substr(0, whole.size() - 5) + "\xFF\xFF" + whole.substr(whole.size() - 3),
       "DaysUpdate"},
      {"storage mode 3", whole.substr(0, whole.size() - 2) + "\x03" + whole.substr(whole.size() - 1),
       "StorageMode"},
      {"removal neither on nor off", whole.substr(0, whole.size() - 1) + "\xFF", "RemoveUnused"},
  };
  for (const Case& c : cases) {
    const std::string path = scratch_.Write("damaged.QVL", c.bytes);
    auto loaded = NewProject();
    ProjectLoadProblem problem;
    EXPECT_EQ(LoadProject(path.c_str(), *loaded, &problem), ProjectLoad::Damaged) << c.name;
    EXPECT_EQ(problem.damagedField, c.field) << c.name;
    EXPECT_EQ(loaded->Entries.Count(), 0) << c.name << ": nothing of it is used";
  }
  auto loaded = NewProject();
  EXPECT_EQ(LoadProject(Path().c_str(), *loaded), ProjectLoad::Loaded);
  ExpectSameProject(*loaded, *project);
}

TEST_F(ProjectFile, FailedSaveReportsAndKeepsTheOldFile) {
  auto project = NewProject();
  const IoResult missing = SaveProject(Path("missing/dir.QVL").c_str(), *project);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.error, ENOENT);

  ASSERT_TRUE(SaveProject(Path().c_str(), *project));
  std::string before = ReadWholeFile(Path());
  // Without a usable key the password cannot be protected: refuse the save
  // rather than write a file that has lost it.
  std::string blocker = scratch_.Write("blocker", "");
  ScopedEnv noKey("QUORVALEN_HOME", blocker + "/config");
  EXPECT_GE(project->Entries.Append(FullEntry(1, "pw")), 0);
  EXPECT_FALSE(SaveProject(Path().c_str(), *project));
  EXPECT_EQ(ReadWholeFile(Path()), before);
}

}  // namespace
}  // namespace qvl
