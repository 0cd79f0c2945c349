// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session_save.h"

#include <unistd.h>

#include <cstring>

#include "crawl/bounded_file_read.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "project/project_file.h"

namespace qvl::ui {

namespace {

constexpr char kRecoveryName[] = "recovered.QVL";
constexpr char kOriginName[] = "recovered.origin";
// A path and its newline; anything longer is no note of ours.
constexpr std::size_t kOriginLimit = kProjectFileNameSize + 2;

std::string Reason(int error) { return error != 0 ? std::strerror(error) : "the file cannot be written"; }

SessionSaveResult WriteRecoveryCopy(const ProjectDocument& document, SessionSaveResult result) {
  const RecoveryPaths paths = RecoveryCopyPaths();
  // Owner-only like the note beside it: what the user typed is nobody else's.
  const IoResult configDirectory = EnsureConfigDirectory();
  const IoResult written = configDirectory
                               ? SaveProject(paths.project.c_str(), document.Project(), {.ownerOnly = true})
                               : configDirectory;
  int error = written.error;
  result.path = paths.project;
  // The origin is written after the copy: a note without its copy is never
  // read, a copy without its note is still offered (as untitled).
  if (written) {
    const IoResult noted = WriteFileAtomically(paths.origin.c_str(), std::string(document.FileName()) + "\n",
                                               AtomicFileOptions{.ownerOnly = true, .durable = true});
    if (noted) {
      result.outcome = SessionSave::Recovered;
      return result;
    }
    error = noted.error;  // why the note could not be written
  }
  result.outcome = SessionSave::Lost;
  if (result.reason.empty()) result.reason = Reason(error);
  return result;
}

}  // namespace

RecoveryPaths RecoveryCopyPaths() {
  const std::string dir = ConfigDirectory();
  return {dir + "/" + kRecoveryName, dir + "/" + kOriginName};
}

SessionSaveResult SaveAtSessionEnd(ProjectDocument& document) {
  SessionSaveResult result;
  if (!document.Modified()) return result;
  if (document.FileName()[0] != '\0') {
    result.path = document.FileName();
    if (document.SaveUnprompted(result.reason)) {
      result.outcome = SessionSave::Saved;
      return result;
    }
  }
  return WriteRecoveryCopy(document, std::move(result));
}

std::string SessionSaveReport(const SessionSaveResult& result) {
  switch (result.outcome) {
    case SessionSave::Unchanged:
      break;
    case SessionSave::Saved:
      return "the session ended; the changes were saved to " + result.path;
    case SessionSave::Recovered:
      return result.reason.empty() ? "the session ended; the untitled project was kept in " + result.path +
                                         " and is offered at the next start"
                                   : "the session ended; the changes could not be saved (" + result.reason +
                                         ") and were kept in " + result.path + ", offered at the next start";
    case SessionSave::Lost:
      return "the session ended; the changes could not be kept in " + result.path + ": " + result.reason;
  }
  return {};
}

RecoveryCopy ReadRecoveryCopy() {
  RecoveryCopy copy;
  const RecoveryPaths paths = RecoveryCopyPaths();
  if (::access(paths.project.c_str(), F_OK) != 0) return copy;
  copy.found = true;
  std::string origin;
  if (ReadBoundedFile(paths.origin.c_str(), kOriginLimit, origin)) {
    while (!origin.empty() && (origin.back() == '\n' || origin.back() == '\r')) origin.pop_back();
    if (origin.find('\n') == std::string::npos) copy.origin = origin;
  }
  auto project = NewProject();
  ProjectLoadProblem problem;
  switch (LoadProject(paths.project.c_str(), *project, &problem)) {
    case ProjectLoad::Loaded:
      copy.project = std::move(project);
      break;
    case ProjectLoad::Unreadable:
      copy.problem = Reason(problem.error);
      break;
    case ProjectLoad::NotProject:
      copy.problem = "it is not a Vix Quorvalen project";
      break;
    case ProjectLoad::Damaged:
      copy.problem = "it is damaged: " + problem.damagedField;
      break;
  }
  return copy;
}

void DiscardRecoveryCopy() {
  const RecoveryPaths paths = RecoveryCopyPaths();
  // Gone already is as good as removed; the copy goes first so that a note
  // left alone is never offered.
  (void)::unlink(paths.project.c_str());
  (void)::unlink(paths.origin.c_str());
}

}  // namespace qvl::ui
