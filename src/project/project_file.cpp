// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project_file.h"

#include "common/bounded.h"
#include "project/entry.h"
#include "project/lists.h"
#include "project/project_extension.h"
#include "project/record_file.h"

namespace qvl {

bool ProjectHoldsPassword(const TProject& project) {
  for (const auto& entry : project.Entries) {
    if (entry->Pass[0] != '\0') return true;
  }
  return false;
}

IoResult SaveProject(const char* path, const TProject& project, ProjectSaveOptions saveOptions) {
  RecordFileOptions options;
  // The user's own file: a link they made to it stays a link.
  options.followLink = true;
  options.ownerOnly = saveOptions.ownerOnly || ProjectHoldsPassword(project);
  IoResult opened;
  std::unique_ptr<TRecordFile> file = TRecordFile::Open(path, true, options, &opened);
  if (!file) return opened;
  file->WriteMagic(kProjectMagic);
  file->WriteS16(project.SelIndex);
  file->WriteText(project.Description);
  file->WriteText(project.BaseDir);
  project.Entries.Save(*file);
  file->WriteU8(project.Spare1);
  file->WriteS16(project.Spare2);
  file->WriteS16(project.Spare3);
  file->WriteS16(project.DaysUpdate);
  file->WriteU8(project.ExtractEmail);
  file->WriteByteEnum(project.StorageMode);
  file->WriteU8(project.RemoveUnused);
  SaveProjectExtension(*file, project);
  return file->Close();
}

namespace {

// Reads the fields in file order, stopping at the first that is damaged.
class ProjectReader {
 public:
  explicit ProjectReader(TRecordFile& file) : file_(file) {}
  const char* Damaged() const { return damaged_; }

  void S16(const char* name, std::int16_t& field, int low, int high) {
    if (damaged_ == nullptr && (file_.ReadS16(field) != 2 || field < low || field > high)) damaged_ = name;
  }
  void U8(const char* name, std::uint8_t& field, int high) {
    if (damaged_ == nullptr && (file_.ReadU8(field) != 1 || field > high)) damaged_ = name;
  }
  void Mode(const char* name, TStorageMode& field) {
    if (damaged_ == nullptr && (file_.ReadByteEnum(field) != 1 || field > TStorageMode::smLong))
      damaged_ = name;
  }
  // A text longer than its field becomes empty, as the format has always
  // read it; one that ends early or has a negative length is damage.
  template <std::size_t N>
  void Text(const char* name, char (&field)[N]) {
    if (damaged_ != nullptr) return;
    std::string text;
    const TRecordFile::TextRead read = file_.ReadTextChecked(text, static_cast<int>(N) - 1);
    if (read == TRecordFile::TextRead::Whole) CopyBounded(field, text.c_str());
    if (read == TRecordFile::TextRead::Short || read == TRecordFile::TextRead::Negative) damaged_ = name;
  }
  void Extension(TProject& project) {
    if (damaged_ == nullptr) damaged_ = LoadProjectExtension(file_, project);
  }
  void Entries(TProject& project) {
    std::int16_t count = 0;
    S16("the entry count", count, 0, kMaxListItems);
    for (int i = 0; i < count && damaged_ == nullptr; ++i) {
      const char* field = nullptr;
      std::unique_ptr<TEntry> entry = LoadWholeEntry(file_, &field);
      if (!entry) {
        entryField_ = "entry " + std::to_string(i + 1) + " " + field;
        damaged_ = entryField_.c_str();
        return;
      }
      // The count was checked against the list's ceiling above.
      static_cast<void>(project.Entries.Append(std::move(entry)));
    }
  }

 private:
  TRecordFile& file_;
  const char* damaged_ = nullptr;
  std::string entryField_;
};

}  // namespace

ProjectLoad LoadProject(const char* path, TProject& project, ProjectLoadProblem* problem) {
  IoResult opened;
  std::unique_ptr<TRecordFile> file = TRecordFile::Open(path, false, {}, &opened);
  if (!file) {
    if (problem != nullptr) problem->error = opened.error;
    return ProjectLoad::Unreadable;
  }
  if (!file->CheckMagic(kProjectMagic)) return ProjectLoad::NotProject;
  ProjectReader reader(*file);
  reader.S16("SelIndex", project.SelIndex, -32768, 32767);
  reader.Text("Description", project.Description);
  reader.Text("BaseDir", project.BaseDir);
  reader.Entries(project);
  reader.U8("Spare1", project.Spare1, 255);
  reader.S16("Spare2", project.Spare2, -32768, 32767);
  reader.S16("Spare3", project.Spare3, -32768, 32767);
  reader.S16("DaysUpdate", project.DaysUpdate, 0, 100);
  reader.U8("ExtractEmail", project.ExtractEmail, 1);
  reader.Mode("StorageMode", project.StorageMode);
  reader.U8("RemoveUnused", project.RemoveUnused, 1);
  reader.Extension(project);
  // Closing a file that was only read cannot fail.
  static_cast<void>(file->Close());
  if (reader.Damaged() == nullptr) return ProjectLoad::Loaded;
  if (problem != nullptr) problem->damagedField = reader.Damaged();
  // Nothing of a damaged file stays in the project.
  project.Entries.Clear();
  return ProjectLoad::Damaged;
}

}  // namespace qvl
