// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the user's browser on a stored page or an address.
#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"
#include "platform/browser.h"

namespace qvl {
namespace {

constexpr std::size_t kRegisteredSize = 255;    // 254 characters
constexpr std::size_t kMaxLaunchLength = 2023;  // the whole command line

bool IsPlaceholder(char code) { return code == 'u' || code == 'U' || code == 'f' || code == 'F'; }

}  // namespace

bool BrowserProgramOf(const char* command, char* destination, std::size_t size) {
  std::string program;
  char quote = 0;
  bool afterBlank = true;  // an unquoted, unescaped blank came last
  for (const char* p = command; *p; ++p) {
    char c = *p;
    bool wordStart = afterBlank;
    afterBlank = quote == 0 && IsWhiteChar(c);
    if (c == '%') {
      if (p[1] != '%') break;
      program.push_back('%');
      ++p;
      continue;
    }
    if (c == '-' && wordStart) break;
    if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else if (c == quote) {
      quote = 0;
    } else if (c == '\\' && quote != '\'' && p[1] != '\0') {
      program.push_back(c);
      c = *++p;
    }
    program.push_back(c);
  }
  while (!program.empty() && IsWhiteChar(program.back())) program.pop_back();
  CopyBounded(destination, program.c_str(), size);
  return destination[0] != '\0';
}

bool DetectBrowser(char* destination, std::size_t size) {
  char command[kRegisteredSize];
  if (!RegisteredBrowserCommand(command, sizeof command) && !CommonBrowserCommand(command, sizeof command)) {
    if (size > 0) destination[0] = '\0';
    return false;
  }
  return BrowserProgramOf(command, destination, size);
}

// The whole text is taken as one file name, so a command with arguments
// names no file, while a program path with blanks in it still does.
bool BrowserCommandExists(const char* webBrowser) {
  for (const char* p = webBrowser; *p; ++p)
    if (*p == '"' || *p == '\'') return false;
  return ProgramFileExists(webBrowser);
}

std::string BrowserArgument(const char* target) {
  std::string argument;
  if (target[0] == '-') argument = "./";
  for (const char* p = target; *p; ++p) {
    if (*p == '"')
      argument += "%22";
    else
      argument.push_back(*p);
  }
  return argument;
}

bool RegisteredBrowserArgv(const char* command, const char* target, std::vector<std::string>* argv) {
  argv->clear();
  std::vector<std::string> words;
  if (!SplitCommandLine(command, &words)) return false;
  for (const std::string& word : words) {
    std::string kept;
    bool hadCode = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%') {
        kept.push_back(word[i]);
        continue;
      }
      char code = i + 1 < word.size() ? word[++i] : '\0';
      if (code == '%') {
        kept.push_back('%');
      } else if (IsPlaceholder(code)) {
        // The page is never the program itself.
        if (argv->empty() || (*argv)[0].empty()) return false;
        argv->push_back(kept + BrowserArgument(target));
        return true;
      } else {
        hadCode = true;  // %i %c %k and the deprecated codes stand for nothing here
      }
    }
    if (!kept.empty() || !hadCode) argv->push_back(kept);
  }
  return !argv->empty() && !(*argv)[0].empty();
}

bool BrowserProgramExists(const char* webBrowser) {
  if (BrowserCommandExists(webBrowser)) return true;
  std::vector<std::string> words;
  return SplitCommandLine(webBrowser, &words) && ProgramFileExists(words[0].c_str());
}

bool ConfiguredBrowserArgv(const char* webBrowser, const char* target, std::vector<std::string>* argv) {
  argv->clear();
  std::string argument = BrowserArgument(target);
  // Measured as the command line "browser \"argument\"" would be.
  if (std::strlen(webBrowser) + 1 + argument.size() + 2 > kMaxLaunchLength) return false;
  if (BrowserCommandExists(webBrowser))
    argv->push_back(webBrowser);  // a program path with blanks is one word
  else if (!SplitCommandLine(webBrowser, argv))
    return false;
  argv->push_back(argument);
  return true;
}

bool LaunchWithBrowser(const char* webBrowser, const char* target, ProgramStarter& starter) {
  std::vector<std::string> argv;
  return ConfiguredBrowserArgv(webBrowser, target, &argv) && starter.Start(argv);
}

bool LaunchWithRegisteredBrowser(const char* target, ProgramStarter& starter) {
  char command[kRegisteredSize];
  if (!RegisteredBrowserCommand(command, sizeof command)) return false;
  std::vector<std::string> argv;
  if (!RegisteredBrowserArgv(command, target, &argv)) return false;
  return starter.Start(argv).ok;
}

}  // namespace qvl
