// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project_document.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "common/bounded.h"
#include "project/project_file.h"

namespace qvl {
namespace {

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

ProjectDocument::ProjectDocument(DocumentPrompts& prompts, char* lastProject, std::size_t lastProjectSize)
    : prompts_(prompts),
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

int ProjectDocument::LoadCurrent() {
  prompts_.ShowStatus(DocumentStatus::Loading);
  project_ = NewProject();
  modified_ = false;
  const ProjectLoad loaded = LoadProject(fileName_, *project_);
  // Saving the empty project must not write over the damaged file.
  if (loaded == ProjectLoad::Damaged) fileName_[0] = '\0';
  const int result = loaded == ProjectLoad::Loaded ? 1 : 0;
  prompts_.ShowStatus(DocumentStatus::Ready);
  if (result) {
    RememberLastProject();
  } else if (fileName_[0] != '\0') {
    prompts_.LoadFailed(fileName_);
  }
  return result;
}

int ProjectDocument::SaveCurrent() {
  prompts_.ShowStatus(DocumentStatus::Saving);
  int result = SaveProject(fileName_, *project_);
  if (result) {
    modified_ = false;
    RememberLastProject();
  }
  prompts_.ShowStatus(DocumentStatus::Ready);
  if (!result) prompts_.SaveFailed(fileName_);
  return result;
}

bool ProjectDocument::SavePrompt() {
  if (!modified_) return true;
  switch (prompts_.AskSaveChanges()) {
    case PromptAnswer::Yes:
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
  fileName_[0] = '\0';
  static_cast<void>(LoadCurrent());  // without a name: the new, empty project
  return true;
}

int ProjectDocument::Open() {
  std::string chosen;
  if (!prompts_.ChooseFileToOpen(fileName_, chosen)) return 0;
  if (std::strlen(chosen.c_str()) >= sizeof fileName_) return 0;
  if (!SavePrompt()) return 0;
  if (!SetFileName(chosen.c_str())) return 0;
  return LoadCurrent();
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
  if (!SetFileName(chosen.c_str())) return 0;
  return SaveCurrent();
}

std::string ProjectDocument::Caption(const char* title) const {
  char caption[kProjectFileNameSize + 256];
  if (fileName_[0] != '\0') {
    std::snprintf(caption, sizeof caption, "%s - %s", title, NameWithoutDirectory(fileName_));
  } else {
    std::snprintf(caption, sizeof caption, "%s %s", title, kUntitledText);
  }
  return caption;
}

}  // namespace qvl
