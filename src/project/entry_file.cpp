// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "common/bounded.h"
#include "platform/secret.h"
#include "project/entry.h"
#include "project/record_file.h"

namespace qvl {
namespace {

// Entry texts keep at most 254 characters.
constexpr int kEntryTextLimit = static_cast<int>(kEntryTextSize);
// The protected form of a 254-character password is longer than the
// password itself and is read in full.
constexpr int kStoredPassLimit = 4096;

void ReadEntryText(TRecordFile& file, char (&destination)[kEntryTextSize]) {
  CopyBounded(destination, file.ReadTextAlloc(kEntryTextLimit).c_str());
}

// Any stored length is read in full and then cut to its field.
constexpr int kLongestText = 32767;

// A text longer than its field is cut, as the format has always allowed;
// one that ends early or has a negative length is damage.
bool ReadWholeText(TRecordFile& file, std::string& text, int maximum) {
  const TRecordFile::TextRead read = file.ReadTextChecked(text, maximum);
  if (read == TRecordFile::TextRead::TooLong) text.clear();
  return read == TRecordFile::TextRead::Whole || read == TRecordFile::TextRead::TooLong;
}

}  // namespace

void SaveEntry(TRecordFile& file, const TEntry& entry) {
  file.WriteU8(entry.Spare1);
  file.WriteU8(entry.Spare2);
  file.WriteS16(entry.Spare3);
  file.WriteU8(entry.Spare4);
  file.WriteU8(entry.Spare5);
  file.WriteU8(entry.Spare6);
  file.WriteBytes(entry.Spare7, static_cast<int>(kEntrySpare7Size));
  file.WriteText(entry.Spare8);
  file.WriteText(entry.URL);
  file.WriteText(entry.Description);
  file.WriteText(entry.Include);
  file.WriteText(entry.Exclude);
  file.WriteText(entry.User);
  std::string protectedPass = ProtectSecret(entry.Pass);
  // Without the key the password would be lost: fail the save instead.
  if (entry.Pass[0] != '\0' && protectedPass.empty()) file.MarkFailed();
  file.WriteText(protectedPass.c_str());
  const std::uint8_t block[] = {entry.Enabled,   entry.Images,  entry.Audio,    entry.Video,
                                entry.Java,      entry.ActiveX, entry.Plugins,  entry.Other,
                                entry.MaxLevels, entry.Spare9,  entry.External, entry.SameDir};
  file.WriteBytes(block, static_cast<int>(sizeof block));
  file.WriteByteEnum(entry.QuickFilter);
}

std::unique_ptr<TEntry> LoadEntry(TRecordFile& file) {
  // A count larger than what a cut file holds must not conjure up blank,
  // enabled entries; an entry cut short is still kept as far as it goes.
  if (file.AtEnd()) return nullptr;
  auto entry = NewEntry();
  file.ReadU8(entry->Spare1);
  file.ReadU8(entry->Spare2);
  file.ReadS16(entry->Spare3);
  file.ReadU8(entry->Spare4);
  file.ReadU8(entry->Spare5);
  file.ReadU8(entry->Spare6);
  file.ReadBytes(entry->Spare7, static_cast<int>(kEntrySpare7Size));
  ReadEntryText(file, entry->Spare8);
  ReadEntryText(file, entry->URL);
  ReadEntryText(file, entry->Description);
  ReadEntryText(file, entry->Include);
  ReadEntryText(file, entry->Exclude);
  ReadEntryText(file, entry->User);
  // Older files hold the password itself; UnprotectSecret takes those as they are.
  std::string stored = file.ReadTextAlloc(kStoredPassLimit);
  // A password sealed with another key reads as none: the user types it again.
  static_cast<void>(UnprotectSecret(stored.c_str(), entry->Pass, sizeof entry->Pass));
  std::uint8_t* block[] = {&entry->Enabled,   &entry->Images,  &entry->Audio,    &entry->Video,
                           &entry->Java,      &entry->ActiveX, &entry->Plugins,  &entry->Other,
                           &entry->MaxLevels, &entry->Spare9,  &entry->External, &entry->SameDir};
  for (std::uint8_t* field : block) file.ReadU8(*field);
  file.ReadByteEnum(entry->QuickFilter);
  return entry;
}

std::unique_ptr<TEntry> LoadWholeEntry(TRecordFile& file, const char** damaged) {
  auto entry = NewEntry();
  const auto fail = [damaged](const char* field) {
    *damaged = field;
    return nullptr;
  };
  if (file.ReadU8(entry->Spare1) != 1 || file.ReadU8(entry->Spare2) != 1 ||
      file.ReadS16(entry->Spare3) != 2 || file.ReadU8(entry->Spare4) != 1 ||
      file.ReadU8(entry->Spare5) != 1 || file.ReadU8(entry->Spare6) != 1 ||
      file.ReadBytes(entry->Spare7, static_cast<int>(kEntrySpare7Size)) !=
          static_cast<int>(kEntrySpare7Size)) {
    return fail("spare fields");
  }
  struct Text {
    const char* name;
    char* field;
  } texts[] = {{"Spare8", entry->Spare8},   {"URL", entry->URL},         {"Description", entry->Description},
               {"Include", entry->Include}, {"Exclude", entry->Exclude}, {"User", entry->User}};
  std::string text;
  for (const Text& t : texts) {
    if (!ReadWholeText(file, text, kLongestText)) return fail(t.name);
    CopyBounded(t.field, text.c_str(), kEntryTextSize);
  }
  if (!ReadWholeText(file, text, kLongestText)) return fail("Pass");
  // A password sealed with another key reads as none: the user types it again.
  static_cast<void>(UnprotectSecret(text.c_str(), entry->Pass, sizeof entry->Pass));
  // The class and option bytes are kept as they are, like the spares; only
  // the values the crawl counts with must be in range.
  struct Byte {
    const char* name;
    std::uint8_t* field;
    int low, high;
  } bytes[] = {{"Enabled", &entry->Enabled, 0, 255},    {"Images", &entry->Images, 0, 255},
               {"Audio", &entry->Audio, 0, 255},        {"Video", &entry->Video, 0, 255},
               {"Java", &entry->Java, 0, 255},          {"ActiveX", &entry->ActiveX, 0, 255},
               {"Plugins", &entry->Plugins, 0, 255},    {"Other", &entry->Other, 0, 255},
               {"MaxLevels", &entry->MaxLevels, 1, 99}, {"Spare9", &entry->Spare9, 0, 255},
               {"External", &entry->External, 0, 255},  {"SameDir", &entry->SameDir, 0, 255}};
  for (const Byte& byte : bytes) {
    if (file.ReadU8(*byte.field) != 1 || *byte.field < byte.low || *byte.field > byte.high)
      return fail(byte.name);
  }
  if (file.ReadByteEnum(entry->QuickFilter) != 1 || entry->QuickFilter > TQuickFilter::qfSiteAll) {
    return fail("QuickFilter");
  }
  return entry;
}

}  // namespace qvl
