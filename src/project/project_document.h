// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open project with its file name and modified flag, and the document
// commands New, Open, Save and Save As, free of any user interface: the
// questions and file choosers reach the user through DocumentPrompts.
#include <cstddef>
#include <memory>
#include <string>

#include "project/project.h"

namespace qvl {

inline constexpr std::size_t kProjectFileNameSize = 260;  // 259 characters

// Wording shared by the front ends.
inline constexpr char kStatusLoading[] = "Loading project...";
inline constexpr char kStatusSaving[] = "Saving project...";
inline constexpr char kStatusReady[] = "Ready";
inline constexpr char kSaveChangesQuestion[] = "The project has been changed. Save the changes?";
inline constexpr char kOverwriteQuestion[] = "%s already exists. Replace it?";
inline constexpr char kOpenTitle[] = "Open Project";
inline constexpr char kSaveAsTitle[] = "Save Project As";
inline constexpr char kUntitledText[] = "(untitled)";
inline constexpr char kProjectFilter[] = "Vix Quorvalen projects (*.QVL)";

enum class PromptAnswer { Yes, No, Cancel };
enum class DocumentStatus { Loading, Saving, Ready };

// Text for a status; the front end shows it in its status bar.
const char* DocumentStatusText(DocumentStatus status);

class DocumentPrompts {
 public:
  virtual ~DocumentPrompts() = default;
  virtual void ShowStatus(DocumentStatus status) = 0;
  // kSaveChangesQuestion with Yes, No and Cancel.
  [[nodiscard]] virtual PromptAnswer AskSaveChanges() = 0;
  // kOverwriteQuestion about path, with Yes, No and Cancel.
  [[nodiscard]] virtual PromptAnswer AskOverwrite(const char* path) = 0;
  // The open and save-as file choosers, starting at currentName (may be
  // empty). True with the chosen full path when the user confirms.
  [[nodiscard]] virtual bool ChooseFileToOpen(const char* currentName, std::string& chosen) = 0;
  [[nodiscard]] virtual bool ChooseFileToSave(const char* currentName, std::string& chosen) = 0;
  // A named file could not be read as a project (reason: why, as a
  // sentence's end: "No such file or directory", "it is damaged: ...").
  // Silent unless the front end says it.
  virtual void LoadFailed(const char* path, const char* reason) { (void)path, (void)reason; }
  // The project could not be written to path; true when the user wants to
  // save it under another name instead.
  [[nodiscard]] virtual bool SaveFailed(const char* path, const char* reason) {
    (void)path, (void)reason;
    return false;
  }
};

// The lock a project's file is written under, so that a save never lands
// between the read and the write of another process (a crawl saving what
// it learnt); the front end implements it with the project's lock, which
// lives in a layer above this one.
class ProjectFileLock {
 public:
  virtual ~ProjectFileLock() = default;
  // Takes the lock for writing project to path; false, with why not (the
  // holder named) in refusal, when another process holds it. Held until
  // Release.
  [[nodiscard]] virtual bool Take(const char* path, const TProject& project, std::string& refusal) = 0;
  virtual void Release() = 0;
};

class ProjectDocument {
 public:
  // lastProject (lastProjectSize bytes) receives the file name of every
  // successful load or save; it lives in the preferences.
  // fileLock (may be null: no lock) must outlive the document.
  ProjectDocument(DocumentPrompts& prompts, char* lastProject, std::size_t lastProjectSize,
                  ProjectFileLock* fileLock = nullptr);

  TProject& Project() { return *project_; }
  const TProject& Project() const { return *project_; }
  const char* FileName() const { return fileName_; }
  // False (name unchanged) for a name longer than 259 characters: a cut
  // path would name another file.
  [[nodiscard]] bool SetFileName(const char* name);
  [[nodiscard]] bool Modified() const { return modified_; }
  void SetModified(bool modified = true) { modified_ = modified; }

  // Replaces the project by a new one and reads the current file into it.
  // A failed read leaves the new, empty project under the current name
  // (none for a damaged file, so that Save cannot write over it).
  [[nodiscard]] int LoadCurrent();
  // Writes the project under the current name, under the file lock; clears
  // the modified flag on success. A lock held elsewhere fails the save as
  // any other reason would, the project and its changes kept.
  [[nodiscard]] int SaveCurrent();
  // Writes the project under the current name as SaveCurrent does, but asks
  // and tells nothing (nobody answers at a session's end); false, with why
  // in reason, without a name, with the lock held elsewhere or a failed write.
  [[nodiscard]] bool SaveUnprompted(std::string& reason);
  // A project read from elsewhere (a recovery copy) becomes the open one,
  // under name (none: untitled) and modified, so that Exit still asks.
  void Adopt(std::unique_ptr<TProject> project, const char* name);
  // True when the command that asked may go on (not modified, No, or Yes
  // and the save worked).
  [[nodiscard]] bool SavePrompt();

  // False when the save prompt stopped it.
  [[nodiscard]] bool New();
  // 1 when a chosen file was loaded; 0 when cancelled or the load failed,
  // which leaves the open project and its name as they were.
  [[nodiscard]] int Open();
  [[nodiscard]] int Save();
  // 0 when the chooser or the overwrite question was cancelled.
  [[nodiscard]] int SaveAs();
  // Before the main window closes.
  [[nodiscard]] bool CanClose() { return SavePrompt(); }

  // "title - name.QVL", or "title (untitled)" without a file name.
  std::string Caption(const char* title) const;

 private:
  void RememberLastProject();
  // The write of SaveCurrent and SaveUnprompted: under the file lock, the
  // modified flag cleared on success; false with why in reason.
  [[nodiscard]] bool WriteUnderLock(std::string& reason);
  // Reads path into a new project; nullptr after telling the prompts why.
  std::unique_ptr<TProject> ReadProject(const char* path);

  DocumentPrompts& prompts_;
  ProjectFileLock* fileLock_;
  char* lastProject_;
  std::size_t lastProjectSize_;
  std::unique_ptr<TProject> project_;
  char fileName_[kProjectFileNameSize] = {};
  bool modified_ = false;
};

}  // namespace qvl
