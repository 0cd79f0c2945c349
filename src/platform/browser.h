#pragma once
// Finding the desktop's web browser and starting programs without a shell.
#include <cstddef>
#include <string>
#include <vector>

namespace qvl {

// The Exec line of the freedesktop default handler of x-scheme-handler/http
// (mimeapps.list in $XDG_CONFIG_HOME then $XDG_CONFIG_DIRS; the desktop entry
// in $XDG_DATA_HOME/applications then $XDG_DATA_DIRS/applications). False
// when none is found or the line does not fit in 254 characters.
[[nodiscard]] bool RegisteredBrowserCommand(char* out, std::size_t outSize);

// Splits a command line into words as a shell would (blanks separate;
// '...' literal; "..." with \" \\ \$ \` escapes; \x outside quotes), but
// expands nothing. False on an unbalanced quote or when there is no word.
[[nodiscard]] bool SplitCommandLine(const char* line, std::vector<std::string>* words);

// True when name is an existing file: a name with "/" is taken as a path,
// a bare name is looked up in $PATH.
[[nodiscard]] bool ProgramFileExists(const char* name);

// Starts argv[0] (looked up in $PATH) with argv as its arguments through
// posix_spawnp; no shell. True when the program was started.
[[nodiscard]] bool StartProgram(const std::vector<std::string>& argv);

// Where programs are started from; tests substitute a recorder so that no
// real browser is ever started.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  [[nodiscard]] virtual bool Start(const std::vector<std::string>& argv) = 0;
};

// The starter that really starts programs (StartProgram).
ProgramStarter& SystemProgramStarter();

// Opens a document with the desktop's handler: xdg-open with the path as one
// argument.
[[nodiscard]] bool OpenDocument(const char* path, ProgramStarter& starter = SystemProgramStarter());

}  // namespace qvl
