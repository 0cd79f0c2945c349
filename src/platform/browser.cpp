// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/browser.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/ascii.h"
#include "common/bounded.h"
#include "platform/paths.h"

extern char** environ;

namespace qvl {
namespace {

constexpr std::size_t kMaxCommand = 254;
// Desktop files are small; a larger one is not read past this.
constexpr std::size_t kMaxKeyFileBytes = 1 << 20;

std::string Trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsWhiteChar(text[begin])) ++begin;
  while (end > begin && IsWhiteChar(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // "<=" lets the last item through when no separator follows it; start then becomes size + 1 and
  // ends the loop. "a;;b;" gives "a" and "b", since empty items are dropped.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string item = Trim(text.substr(start, end - start));
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

// The value of key in group of a freedesktop key file, with the string
// escapes (\s \n \t \r \\) undone. Localised keys (Exec[de]) do not match.
bool ReadKeyFileValue(const std::string& path, const char* group, const char* key, std::string* value) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line, current;
  std::size_t total = 0;
  while (std::getline(in, line)) {
    total += line.size() + 1;
    if (total > kMaxKeyFileBytes) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      // A header without its "]" clears current, so the keys below it are not credited to the
      // group before.
      current = trimmed.back() == ']' ? trimmed.substr(1, trimmed.size() - 2) : std::string();
      continue;
    }
    std::size_t equals = trimmed.find('=');
    if (current != group || equals == std::string::npos) continue;
    if (Trim(trimmed.substr(0, equals)) != key) continue;
    std::string raw = Trim(trimmed.substr(equals + 1));
    value->clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // A backslash that ends the value has nothing to escape and is kept as it is.
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        value->push_back(raw[i]);
        continue;
      }
      char next = raw[++i];
      switch (next) {
        case 's':
          value->push_back(' ');
          break;
        case 'n':
          value->push_back('\n');
          break;
        case 't':
          value->push_back('\t');
          break;
        case 'r':
          value->push_back('\r');
          break;
        case '\\':
          value->push_back('\\');
          break;
        default:
          // An unknown escape keeps its backslash, so quoting meant for the command line survives
          // to SplitCommandLine: a\sb\q becomes "a b\q".
          value->push_back('\\');
          value->push_back(next);
          break;
      }
    }
    return true;
  }
  return false;
}

// Only an absolute path is accepted from the environment; a relative one counts as unset.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return (value && value[0] == '/') ? std::string(value) : fallback;
}

std::vector<std::string> SearchDirectories(const char* homeVariable, const std::string& homeDefault,
                                           const char* dirsVariable, const char* dirsDefault) {
  std::vector<std::string> dirs{EnvOr(homeVariable, HomeDirectory() + "/" + homeDefault)};
  const char* list = std::getenv(dirsVariable);
  // An unset and an empty variable both mean the default list. dir[0] can be read without a check
  // because SplitList returns no empty items.
  for (const std::string& dir : SplitList(list && list[0] ? list : dirsDefault, ':'))
    if (dir[0] == '/') dirs.push_back(dir);
  return dirs;
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// The id becomes part of a path, so one with a slash is refused before it could lead out of the
// applications directory. An unreadable entry is passed over for the next directory, but a
// readable one without Exec ends the search with false.
bool DesktopEntryExec(const std::string& desktopId, std::string* exec) {
  if (!IsPlainFileName(desktopId)) return false;
  for (const std::string& dir :
       SearchDirectories("XDG_DATA_HOME", ".local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
    std::string path = dir + "/applications/" + desktopId;
    if (access(path.c_str(), R_OK) != 0) continue;
    // The first entry found with this id is the one that counts.
    return ReadKeyFileValue(path, "Desktop Entry", "Exec", exec);
  }
  return false;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // The regular-file test matters because a directory usually passes X_OK too.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Children are reaped in the background so that no zombie is left behind,
// and their end is told to whoever watches. Should no thread be available
// the child is simply left to init at exit.
struct Reaping {
  pid_t pid;
  std::shared_ptr<ChildWatch> watch;
};

void* WaitForChild(void* argument) {
  std::unique_ptr<Reaping> reaping(static_cast<Reaping*>(argument));
  int status = 0;
  while (waitpid(reaping->pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (reaping->watch) {
    ChildFate fate;
    fate.state = WIFSIGNALED(status) ? ChildFate::State::Signalled : ChildFate::State::Exited;
    fate.code = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    reaping->watch->Set(fate);
  }
  return nullptr;
}

void ReapLater(pid_t pid, std::shared_ptr<ChildWatch> watch) {
  auto reaping = std::make_unique<Reaping>(Reaping{pid, std::move(watch)});
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, WaitForChild, reaping.get()) == 0)
    static_cast<void>(reaping.release());
  pthread_attr_destroy(&attributes);
}

IoResult Spawn(const std::vector<std::string>& argv, std::shared_ptr<ChildWatch> watch);

class SpawnProgramStarter : public ProgramStarter {
 public:
  IoResult Start(const std::vector<std::string>& argv) override { return StartProgram(argv); }
  std::shared_ptr<ChildWatch> StartWatched(const std::vector<std::string>& argv) override {
    return StartWatchedProgram(argv);
  }
};

}  // namespace

namespace {

// The Exec line of the first of the handlers (a ";" list of desktop ids)
// whose desktop entry is found; 0 none found, -1 found but too long.
int HandlerExec(const std::string& handlers, char* out, std::size_t outSize) {
  for (const std::string& id : SplitList(handlers, ';')) {
    std::string exec;
    if (!DesktopEntryExec(id, &exec)) continue;
    if (exec.empty() || exec.size() > kMaxCommand || exec.size() + 1 > outSize) return -1;
    CopyBounded(out, exec.c_str(), outSize);
    return 1;
  }
  return 0;
}

// A program path as one word of a command line, quoted when it needs it.
std::string CommandWord(const std::string& path) {
  if (path.find_first_of(" \t\"'\\$`") == std::string::npos) return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The full path of a program named in $PATH, or the name when it has a "/".
std::string FoundProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  for (const std::string& dir : SplitList(path ? path : "/usr/local/bin:/usr/bin:/bin", ':'))
    if (IsExecutableFile(dir + "/" + name)) return dir + "/" + name;
  return {};
}

bool ProgramCommand(const std::string& name, char* out, std::size_t outSize) {
  const std::string found = FoundProgram(name);
  if (found.empty()) return false;
  const std::string command = CommandWord(found) + " %u";
  if (command.size() > kMaxCommand || command.size() + 1 > outSize) return false;
  CopyBounded(out, command.c_str(), outSize);
  return true;
}

// The first line a short-lived program prints, run without a shell, its
// input and errors on /dev/null. False when it cannot start, prints nothing,
// fails, or takes longer than timeoutMs (it is then killed).
bool FirstOutputLine(const std::vector<std::string>& argv, int timeoutMs, std::string* line) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return false;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (started != 0) {
    close(pipeEnds[0]);
    return false;
  }
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool ended = false;
  while (!ended && output.size() < 4096) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{pipeEnds[0], POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      ended = true;
    else
      output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  // A program still writing after the time-out is not waited for.
  if (!ended) static_cast<void>(kill(pid, SIGKILL));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  *line = Trim(output.substr(0, output.find('\n')));
  return !line->empty();
}

// The desktop's own answer (GNOME, KDE and the others keep their default
// where only xdg-settings knows it): a desktop id, mapped to its Exec line.
int XdgSettingsBrowser(char* out, std::size_t outSize) {
  std::string id;
  if (!FirstOutputLine({"xdg-settings", "get", "default-web-browser"}, 2000, &id)) return 0;
  return HandlerExec(id, out, outSize);
}

}  // namespace

bool RegisteredBrowserCommand(char* out, std::size_t outSize) {
  if (outSize > 0) out[0] = '\0';
  // The desktop's default first (as xdg-settings reports it, else as
  // mimeapps.list says), then the user's $BROWSER, the system's
  // x-www-browser, and any handler the installed programs declare.
  if (const int found = XdgSettingsBrowser(out, outSize); found != 0) return found > 0;
  for (const std::string& dir :
       SearchDirectories("XDG_CONFIG_HOME", ".config", "XDG_CONFIG_DIRS", "/etc/xdg")) {
    std::string handlers;
    if (!ReadKeyFileValue(dir + "/mimeapps.list", "Default Applications", "x-scheme-handler/http", &handlers))
      continue;
    const int found = HandlerExec(handlers, out, outSize);
    if (found != 0) return found > 0;
  }
  if (const char* browsers = std::getenv("BROWSER")) {
    for (const std::string& name : SplitList(browsers, ':'))
      if (ProgramCommand(name, out, outSize)) return true;
  }
  if (ProgramCommand("x-www-browser", out, outSize)) return true;
  for (const std::string& dir :
       SearchDirectories("XDG_DATA_HOME", ".local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
    std::string handlers;
    if (!ReadKeyFileValue(dir + "/applications/mimeinfo.cache", "MIME Cache", "x-scheme-handler/http",
                          &handlers))
      continue;
    if (HandlerExec(handlers, out, outSize) > 0) return true;
  }
  return false;
}

bool CommonBrowserCommand(char* out, std::size_t outSize) {
  for (const char* name : {"firefox", "firefox-esr", "chromium", "chromium-browser", "google-chrome",
                           "epiphany-browser", "epiphany", "falkon", "konqueror", "sensible-browser"}) {
    if (ProgramCommand(name, out, outSize)) return true;
  }
  return false;
}

// Quoted and bare parts that touch form one word: a'b c'd gives "ab cd". No variables or percent
// codes are expanded. An unclosed quote returns false, with the words finished so far still in the
// list.
bool SplitCommandLine(const char* line, std::vector<std::string>* words) {
  words->clear();
  std::string word;
  // Kept apart from word being empty, so that a quoted empty string "" still counts as a word.
  bool inWord = false;
  for (const char* p = line; *p; ++p) {
    char c = *p;
    if (IsWhiteChar(c)) {
      if (inWord) words->push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      const char* close = std::strchr(p + 1, '\'');
      if (!close) return false;
      word.append(p + 1, close);
      p = close;
    } else if (c == '"') {
      for (++p;; ++p) {
        if (*p == '\0') return false;
        if (*p == '"') break;
        // Inside double quotes a backslash escapes only these four characters and otherwise stays
        // in the word. strchr also finds the terminating zero, so p[1] is tested as well;
        // otherwise p would step onto the end of the line and the loop would run past it.
        if (*p == '\\' && std::strchr("\"\\$`", p[1]) && p[1] != '\0') ++p;
        word.push_back(*p);
      }
    } else if (c == '\\' && p[1] != '\0') {
      word.push_back(*++p);
    } else {
      word.push_back(c);
    }
  }
  if (inWord) words->push_back(word);
  return !words->empty();
}

bool ProgramFileExists(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  // A name with a slash is a path of its own and bypasses PATH, as it does in posix_spawnp.
  if (std::strchr(name, '/')) return IsExecutableFile(name);
  const char* path = std::getenv("PATH");
  for (const std::string& dir : SplitList(path ? path : "/usr/local/bin:/usr/bin:/bin", ':'))
    if (IsExecutableFile(dir + "/" + name)) return true;
  return false;
}

ChildFate ChildWatch::Fate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fate_;
}

void ChildWatch::Set(ChildFate fate) {
  std::lock_guard<std::mutex> lock(mutex_);
  fate_ = fate;
}

std::shared_ptr<ChildWatch> ProgramStarter::StartWatched(const std::vector<std::string>& argv) {
  auto watch = std::make_shared<ChildWatch>();
  const IoResult started = Start(argv);
  ChildFate fate;
  fate.state = started ? ChildFate::State::Exited : ChildFate::State::NotStarted;
  fate.code = started ? 0 : (started.error != 0 ? started.error : ENOENT);
  watch->Set(fate);
  return watch;
}

std::shared_ptr<ChildWatch> StartWatchedProgram(const std::vector<std::string>& argv) {
  auto watch = std::make_shared<ChildWatch>();
  const IoResult started = Spawn(argv, watch);
  if (!started) {
    ChildFate fate;
    fate.state = ChildFate::State::NotStarted;
    fate.code = started.error != 0 ? started.error : ENOENT;
    watch->Set(fate);
  }
  return watch;
}

IoResult StartProgram(const std::vector<std::string>& argv) { return Spawn(argv, nullptr); }

namespace {

IoResult Spawn(const std::vector<std::string>& argv, std::shared_ptr<ChildWatch> watch) {
  if (argv.empty() || argv[0].empty()) return IoResult::Failed(ENOENT);
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);

  // The child gets default signal handling and its own process group, so an
  // interrupt of this program does not end the browser with it.
  posix_spawnattr_t attributes;
  const int made = posix_spawnattr_init(&attributes);
  if (made != 0) return IoResult::Failed(made);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGCHLD);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid;
  int result = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return IoResult::Failed(result);
  ReapLater(pid, std::move(watch));
  return IoResult{};
}

}  // namespace

ProgramStarter& SystemProgramStarter() {
  static SpawnProgramStarter starter;  // stateless
  return starter;
}

bool OpenDocument(const char* path, ProgramStarter& starter) {
  if (path == nullptr || path[0] == '\0') return false;
  // A relative name starting with "-" must not be taken for an option.
  std::string argument = path[0] == '-' ? std::string("./") + path : std::string(path);
  return starter.Start({"xdg-open", argument}).ok;
}

}  // namespace qvl
