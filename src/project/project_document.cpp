// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project_document.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "common/bounded.h"
#include "project/project_file.h"

namespace qvl {
namespace {

// A directory counts as existing too, and a path that stat cannot examine counts as absent.
bool FileExists(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0;
}

const char* NameWithoutDirectory(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

const char* DocumentStatusText(DocumentStatus status) {
  switch (status) {
    case DocumentStatus::Loading:
      return kStatusLoading;
    case DocumentStatus::Saving:
      return kStatusSaving;
    case DocumentStatus::Ready:
      break;
  }
  return kStatusReady;
}

ProjectDocument::ProjectDocument(DocumentPrompts& prompts, char* lastProject, std::size_t lastProjectSize,
                                 ProjectFileLock* fileLock)
    : prompts_(prompts),
      fileLock_(fileLock),
      lastProject_(lastProject),
      lastProjectSize_(lastProjectSize),
      project_(NewProject()) {}

bool ProjectDocument::SetFileName(const char* name) {
  if (!name) name = "";
  if (std::strlen(name) >= sizeof fileName_) return false;
  CopyBounded(fileName_, name);
  return true;
}

void ProjectDocument::RememberLastProject() {
  if (lastProject_ && lastProjectSize_ > 0) CopyBounded(lastProject_, fileName_, lastProjectSize_);
}

std::unique_ptr<TProject> ProjectDocument::ReadProject(const char* path) {
  prompts_.ShowStatus(DocumentStatus::Loading);
  auto project = NewProject();
  ProjectLoadProblem problem;
  const ProjectLoad loaded = LoadProject(path, *project, &problem);
  const int error = problem.error;
  prompts_.ShowStatus(DocumentStatus::Ready);
  switch (loaded) {
    case ProjectLoad::Loaded:
      return project;
    case ProjectLoad::Unreadable:
      prompts_.LoadFailed(path, error != 0 ? std::strerror(error) : "it is not a file that can be read");
      break;
    case ProjectLoad::NotProject:
      prompts_.LoadFailed(path, "it is not a Vix Quorvalen project");
      break;
    case ProjectLoad::Damaged:
      prompts_.LoadFailed(path, ("it is damaged: " + problem.damagedField).c_str());
      break;
  }
  return nullptr;
}

int ProjectDocument::LoadCurrent() {
  modified_ = false;
  std::unique_ptr<TProject> loaded = fileName_[0] != '\0' ? ReadProject(fileName_) : nullptr;
  if (loaded == nullptr) {
    project_ = NewProject();
    // Saving the empty project must not write over the file that failed.
    fileName_[0] = '\0';
    return 0;
  }
  project_ = std::move(loaded);
  RememberLastProject();
  return 1;
}

bool ProjectDocument::WriteUnderLock(std::string& reason) {
  if (fileLock_ != nullptr && !fileLock_->Take(fileName_, *project_, reason)) return false;
  const IoResult saved = SaveProject(fileName_, *project_);
  if (fileLock_ != nullptr) fileLock_->Release();
  if (!saved) {
    reason = saved.error != 0 ? std::strerror(saved.error) : "the file cannot be written";
    return false;
  }
  modified_ = false;
  RememberLastProject();
  return true;
}

int ProjectDocument::SaveCurrent() {
  prompts_.ShowStatus(DocumentStatus::Saving);
  std::string reason;
  const bool saved = WriteUnderLock(reason);
  prompts_.ShowStatus(DocumentStatus::Ready);
  if (!saved && prompts_.SaveFailed(fileName_, reason.c_str())) return SaveAs();
  return saved ? 1 : 0;
}

bool ProjectDocument::SaveUnprompted(std::string& reason) {
  reason.clear();
  if (fileName_[0] == '\0') {
    reason = "the project has no file";
    return false;
  }
  return WriteUnderLock(reason);
}

void ProjectDocument::Adopt(std::unique_ptr<TProject> project, const char* name) {
  project_ = std::move(project);
  if (!SetFileName(name)) fileName_[0] = '\0';
  modified_ = true;
}

bool ProjectDocument::SavePrompt() {
  if (!modified_) return true;
  switch (prompts_.AskSaveChanges()) {
    case PromptAnswer::Yes:
      // An unnamed project goes on to SaveAs here, so cancelling its file chooser also stops the
      // command that asked.
      return Save() != 0;
    case PromptAnswer::No:
      return true;
    case PromptAnswer::Cancel:
      break;
  }
  return false;
}

bool ProjectDocument::New() {
  if (!SavePrompt()) return false;
  // TRecordFile::Open refuses an empty path, so LoadCurrent does no more than install a new
  // project and clear the modified flag.
  fileName_[0] = '\0';
  static_cast<void>(LoadCurrent());  // without a name: the new, empty project
  return true;
}

int ProjectDocument::Open() {
  std::string chosen;
  if (!prompts_.ChooseFileToOpen(fileName_, chosen)) return 0;
  if (std::strlen(chosen.c_str()) >= sizeof fileName_) return 0;
  if (!SavePrompt()) return 0;
  std::unique_ptr<TProject> loaded = ReadProject(chosen.c_str());
  if (loaded == nullptr || !SetFileName(chosen.c_str())) return 0;
  project_ = std::move(loaded);
  modified_ = false;
  RememberLastProject();
  return 1;
}

int ProjectDocument::Save() {
  if (fileName_[0] == '\0') return SaveAs();
  return SaveCurrent();
}

int ProjectDocument::SaveAs() {
  std::string chosen;
  if (!prompts_.ChooseFileToSave(fileName_, chosen) || chosen.empty()) return 0;
  if (std::strlen(chosen.c_str()) >= sizeof fileName_) return 0;
  if (FileExists(chosen.c_str()) && prompts_.AskOverwrite(chosen.c_str()) != PromptAnswer::Yes) return 0;
  char previous[kProjectFileNameSize];
  CopyBounded(previous, fileName_);
  if (!SetFileName(chosen.c_str())) return 0;
  const int result = SaveCurrent();
  // A name that could not be written is not the project's.
  if (result == 0) CopyBounded(fileName_, previous);
  return result;
}

std::string ProjectDocument::Caption(const char* title) const {
  char caption[kProjectFileNameSize + 256];
  if (fileName_[0] != '\0') {
    // snprintf cuts a caption that is too long for the buffer and still terminates it.
    std::snprintf(caption, sizeof caption, "%s - %s", title, NameWithoutDirectory(fileName_));
  } else {
    std::snprintf(caption, sizeof caption, "%s %s", title, kUntitledText);
  }
  return caption;
}

}  // namespace qvl
