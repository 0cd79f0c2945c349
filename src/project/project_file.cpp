#include "project/project_file.h"

#include "project/record_file.h"

namespace qvl {
namespace {

constexpr int kDescriptionMaximum = static_cast<int>(kProjectDescriptionSize) - 1;
constexpr int kBaseDirMaximum = static_cast<int>(kBaseDirSize) - 1;

}  // namespace

bool ProjectHoldsPassword(const TProject& project) {
  for (const auto& entry : project.Entries) {
    if (entry->Pass[0] != '\0') return true;
  }
  return false;
}

int SaveProject(const char* path, const TProject& project) {
  RecordFileOptions options;
  options.ownerOnly = ProjectHoldsPassword(project);
  std::unique_ptr<TRecordFile> file = TRecordFile::Open(path, true, options);
  if (!file) return 0;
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
  return file->Close() ? 1 : 0;
}

int LoadProject(const char* path, TProject& project) {
  std::unique_ptr<TRecordFile> file = TRecordFile::Open(path, false);
  if (!file) return 0;
  if (!file->CheckMagic(kProjectMagic)) return 0;
  file->ReadS16(project.SelIndex);
  file->ReadTextInto(project.Description, kDescriptionMaximum);
  file->ReadTextInto(project.BaseDir, kBaseDirMaximum);
  project.Entries.Load(*file);
  file->ReadU8(project.Spare1);
  file->ReadS16(project.Spare2);
  file->ReadS16(project.Spare3);
  file->ReadS16(project.DaysUpdate);
  file->ReadU8(project.ExtractEmail);
  file->ReadByteEnum(project.StorageMode);
  file->ReadU8(project.RemoveUnused);
  return 1;
}

}  // namespace qvl
