// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding the desktop's web browser and starting it, or any program,
// without a shell.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/io_result.h"

namespace qvl {

// The desktop's browser command, with %u where the address goes: the Exec
// line of the desktop entry `xdg-settings get default-web-browser` names
// (found in $PATH, given two seconds); else of the freedesktop default
// handler of x-scheme-handler/http (mimeapps.list in $XDG_CONFIG_HOME then $XDG_CONFIG_DIRS; the desktop
// entry in $XDG_DATA_HOME/applications then $XDG_DATA_DIRS/applications); else the first program of $BROWSER
// found; else x-www-browser; else the first handler mimeinfo.cache lists in those data directories. False
// when none is found or the first found does not fit in 254 characters.
[[nodiscard]] bool RegisteredBrowserCommand(char* out, std::size_t outSize);
// A well-known browser found in $PATH, as "program %u".
[[nodiscard]] bool CommonBrowserCommand(char* out, std::size_t outSize);

// Splits a command line into words as a shell would (blanks separate;
// '...' literal; "..." with \" \\ \$ \` escapes; \x outside quotes), but
// expands nothing. False on an unbalanced quote or when there is no word.
[[nodiscard]] bool SplitCommandLine(const char* line, std::vector<std::string>* words);

// True when name is an existing file: a name with "/" is taken as a path,
// a bare name is looked up in $PATH.
[[nodiscard]] bool ProgramFileExists(const char* name);

// Starts argv[0] (looked up in $PATH) with argv as its arguments through
// posix_spawnp; no shell. Fails, with why, when the program could not be
// started.
IoResult StartProgram(const std::vector<std::string>& argv);

// What is known of a started program: still running, or how it ended.
struct ChildFate {
  enum class State { Running, Exited, Signalled, NotStarted };
  State state = State::Running;
  int code = 0;  // Exited: the exit status; Signalled: the signal; NotStarted: errno
};
class ChildWatch;
// Starts argv as StartProgram does and lets the caller look at how it ends.
[[nodiscard]] std::shared_ptr<ChildWatch> StartWatchedProgram(const std::vector<std::string>& argv);
class ChildWatch {
 public:
  ChildFate Fate() const;
  void Set(ChildFate fate);

 private:
  mutable std::mutex mutex_;
  ChildFate fate_;
};

// Where programs are started from; tests substitute a recorder so that no
// real browser is ever started.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  virtual IoResult Start(const std::vector<std::string>& argv) = 0;
  // Starts argv and lets the caller see how it ends; a starter that cannot
  // watch reports the start's result as the program's end.
  [[nodiscard]] virtual std::shared_ptr<ChildWatch> StartWatched(const std::vector<std::string>& argv);
};

// The starter that really starts programs (StartProgram).
ProgramStarter& SystemProgramStarter();

// Opens a document with the desktop's handler: xdg-open with the path as one
// argument.
[[nodiscard]] bool OpenDocument(const char* path, ProgramStarter& starter = SystemProgramStarter());

// ---- The user's web browser --------------------------------------------

// The program part of the desktop's registered browser command, into
// destination (size bytes). True when the result is not empty.
[[nodiscard]] bool DetectBrowser(char* destination, std::size_t size);
// The same cut applied to a given registered command line: up to its first
// field code (%u, %f, ...; "%%" is a literal "%") or its first word that
// begins with "-", without trailing blanks.
[[nodiscard]] bool BrowserProgramOf(const char* command, char* destination, std::size_t size);

// Whether webBrowser, taken whole as a file name, names an existing program;
// a command line with quotes or arguments counts as not existing.
[[nodiscard]] bool BrowserCommandExists(const char* webBrowser);
// Whether the program of webBrowser exists: the whole text as a program
// path, or else the first word of it split as a shell would.
[[nodiscard]] bool BrowserProgramExists(const char* webBrowser);

// argv of the chosen browser command with target as its last argument, as
// LaunchWithBrowser starts it. False when there is no program or the line
// would be too long.
[[nodiscard]] bool ConfiguredBrowserArgv(const char* webBrowser, const char* target,
                                         std::vector<std::string>* argv);

// The page or address as the browser's one argument: double quotes
// percent-encoded, and a leading "-" guarded by "./" so a stored page's
// name can never be taken for an option.
std::string BrowserArgument(const char* target);

// argv for a registered command with target in place of its placeholder
// (%u %U %f %F; the rest of the line is dropped); other field codes are
// dropped, "%%" is a "%". Without a placeholder the command runs as it is.
// False when the command has no program.
[[nodiscard]] bool RegisteredBrowserArgv(const char* command, const char* target,
                                         std::vector<std::string>* argv);

// Starts the chosen browser (a command line, or the path of a program, which
// is one word even with blanks in it) with target as its one last argument.
[[nodiscard]] bool LaunchWithBrowser(const char* webBrowser, const char* target,
                                     ProgramStarter& starter = SystemProgramStarter());

// Starts the desktop's registered browser command with target put in place
// of its placeholder.
[[nodiscard]] bool LaunchWithRegisteredBrowser(const char* target,
                                               ProgramStarter& starter = SystemProgramStarter());

}  // namespace qvl
