// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the session's end keeps of unsaved edits. Nobody is there to answer
// a question then, so nothing typed may wait on one: a titled project is
// saved to its file as Save does; one without a file, or whose file cannot
// be written, goes to a recovery copy beside the preferences, which the
// next start offers to open.
#include <memory>
#include <string>

#include "project/project.h"
#include "project/project_document.h"

namespace qvl::ui {

// The recovery copy: a project file, and one line naming the file the
// edits belonged to (empty for an untitled project).
struct RecoveryPaths {
  std::string project;
  std::string origin;
};
RecoveryPaths RecoveryCopyPaths();

enum class SessionSave { Unchanged, Saved, Recovered, Lost };

struct SessionSaveResult {
  SessionSave outcome = SessionSave::Unchanged;
  std::string path;    // where the edits went (or were meant to go)
  std::string reason;  // why the project's own file could not take them
};

[[nodiscard]] SessionSaveResult SaveAtSessionEnd(ProjectDocument& document);
// The line a session's end leaves on the terminal; empty when unchanged.
std::string SessionSaveReport(const SessionSaveResult& result);

struct RecoveryCopy {
  bool found = false;
  std::string origin;                 // the file the edits belonged to, or empty
  std::unique_ptr<TProject> project;  // nullptr when found but unreadable
  std::string problem;                // why it could not be read
};

[[nodiscard]] RecoveryCopy ReadRecoveryCopy();
void DiscardRecoveryCopy();

}  // namespace qvl::ui
