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

}  // namespace qvl
