// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/crawl_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/cli_crawl_host.h"
#include "cli/entry_options.h"
#include "cli/interrupt.h"
#include "cli/local_options.h"
#include "cli/project_io.h"
#include "common/bounded.h"
#include "crawl/crawl_database.h"
#include "crawl/crawl_scheduler.h"
#include "crawl/local_storage.h"
#include "crawl/stored_pages.h"
#include "net/host_cache.h"
#include "pages/local_segments.h"
#include "platform/paths.h"
#include "project/preferences.h"
#include "project/project_file.h"
#include "project/quick_filter.h"
#include "url/url.h"

namespace qvl::cli {

namespace {
// Closes the usage text of update, rebuild and mirror alike. The limits and defaults it states are
// enforced in ReadCrawlSettings, so the two have to change together.
const char kCrawlOptionsHelp[] =
    "Crawl options:\n"
    "  --connections N              simultaneous connections for this run (1-100)\n"
    "  --remove-unused=ask|yes|no   answer to removing files no page links to any more\n"
    "                               (default: ask on a terminal, no otherwise)\n"
    "  --quiet                      print only the summary and errors\n";

// Built once on first use and shared by reference. Mirror appends this list to the entry options,
// which is also how it gets its --help.
const std::vector<OptionSpec>& CrawlOptionSpecs() {
  static const std::vector<OptionSpec> specs = {
      {"connections", true}, {"remove-unused", true}, {"quiet", false}, {"help", false}};
  return specs;
}

struct CrawlSettings {
  DisplayMode mode = DisplayMode::Lines;
  RemovalAnswer removal = RemovalAnswer::No;
  bool removalRequested = false;  // --remove-unused=yes or ask given
  int connections = 0;            // 0: the preferences'
};

// Fills settings from the terminal state first and lets options override that. It returns false,
// with the reason already printed, on a bad value; the caller then only has to exit.
bool ReadCrawlSettings(const Arguments& args, CrawlSettings* settings, std::FILE* err) {
  const bool terminal = ::isatty(STDOUT_FILENO) != 0;
  settings->mode = args.Has("quiet") ? DisplayMode::Quiet : terminal ? DisplayMode::Live : DisplayMode::Lines;
  // Display follows standard output but the question follows standard input, because that is where
  // an answer would come from. With output redirected to a file at a terminal, the mode is Lines
  // and the removal answer is still Ask.
  settings->removal = ::isatty(STDIN_FILENO) ? RemovalAnswer::Ask : RemovalAnswer::No;
  if (args.Has("remove-unused")) {
    const std::string answer = args.Value("remove-unused");
    if (answer == "ask") {
      settings->removal = RemovalAnswer::Ask;
    } else if (answer == "yes") {
      settings->removal = RemovalAnswer::Yes;
    } else if (answer == "no") {
      settings->removal = RemovalAnswer::No;
    } else {
      std::fprintf(err, "qvl: --remove-unused must be ask, yes or no (not '%s')\n", answer.c_str());
      return false;
    }
    // An explicit "no" doesn't count as a request, since it agrees with a project that keeps its
    // unused files and needs no notice in RunProjectCrawl.
    settings->removalRequested = answer != "no";
  }
  if (args.Has("connections")) {
    long connections = 0;
    if (!ParseBoundedInt(args.Value("connections"), 1, 100, &connections)) {
      std::fprintf(err, "qvl: --connections must be a number from 1 to 100 (not '%s')\n",
                   args.Value("connections").c_str());
      return false;
    }
    settings->connections = static_cast<int>(connections);
  }
  return true;
}

// What the crawl learnt of the project (descriptions from titles, the
// plain form of an entry's URL, a default base directory) is not a user's
// edit, but qvl has no later Save that would keep it: it goes into the file
// as the file is now, so an edit made while the crawl ran is kept too.
[[nodiscard]] bool SaveProjectChanges(const char* path, const ProjectChanges& changes, std::FILE* err) {
  // With nothing learnt the project file is neither read nor rewritten.
  if (changes.Empty()) return true;
  auto current = ReadProjectFile(path, err);
  if (!current) return false;
  ApplyProjectChanges(*current, changes);
  return WriteProjectFile(path, *current, err);
}

// Runs the crawl of a project already read from path, under the project's
// lock (held, or taken here), which is kept until what the crawl learnt of
// the project is saved.
int RunProjectCrawl(TProject& project, const char* path, const CrawlSettings& settings, bool rebuild,
                    const CommandIo& io, ProjectLock* held = nullptr) {
  if (project.Entries.Count() == 0) {
    std::fprintf(io.err, "qvl: %s: the project has no entries to crawl\n", path);
    return kExitUsage;
  }
  if (settings.removalRequested && project.RemoveUnused == 0) {
    std::fprintf(io.err,
                 "qvl: %s: the project keeps unused files, so --remove-unused has no effect "
                 "(qvl set %s --remove-unused yes changes that)\n",
                 path, path);
  }
  TPreferences prefs;
  // Unreadable preferences were named; the crawl runs on the defaults.
  static_cast<void>(ReadPreferences(&prefs, PreferencesPath().c_str(), io.err));
  if (settings.connections > 0) prefs.MaxConnections = static_cast<std::int16_t>(settings.connections);
  HostCache cache;
  LoadHostCache(cache);
  char absolute[PATH_MAX];
  const char* projectFile = ::realpath(path, absolute) != nullptr ? absolute : path;
  ProjectLock own;
  if (held == nullptr) {
    // The lock lives in the base directory; a crawl makes it anyway, and one
    // that cannot be made is reported by the crawl's start.
    (void)CreateDirectories(project.BaseDir[0] != '\0' ? project.BaseDir : DefaultBaseDirectory());
    if (!LockProjectForWriting(project, projectFile, &own, io.err)) return kExitUsage;
    held = &own;
  }
  CrawlServices services;
  services.projectLocked = held->file != nullptr;
  CrawlControl control;
  CliCrawlHost host(settings.mode, &control, settings.removal, io.out, io.err);
  InterruptGuard interrupts(&control);
  CrawlSummary summary;
  const bool started = StartCrawl({.project = project,
                                   .projectFile = projectFile,
                                   .prefs = prefs,
                                   .host = host,
                                   .control = control,
                                   .cache = &cache,
                                   .rebuild = rebuild,
                                   .services = services,
                                   .summary = &summary});
  ApplyProjectChanges(project, summary.changes);
  const bool changesSaved = SaveProjectChanges(path, summary.changes, io.err);
  // The cache only saves look-ups: losing it costs time, not the copy, so it
  // is told but does not fail the run.
  if (const IoResult saved = SaveHostCache(cache); !saved) {
    std::fprintf(io.err, "qvl: warning: %s\n", HostCacheSaveProblem(saved).c_str());
  }
  if (!started) {
    return summary.startProblem == CrawlSummary::StartProblem::FileSystem ? kExitSomeFailed : kExitUsage;
  }
  const StorageLayout layout = MakeStorageLayout(project.BaseDir, projectFile, project.StorageMode, "");
  host.PrintEndReport(CompanionFile(layout, CompanionKind::Log), summary.brokenLinks);
  // A signal during the ending (the saves) ended nothing early, yet the
  // run was asked to stop.
  if (host.Cancelled() || InterruptGuard::Interrupted()) return kExitCancelled;
  if (summary.diskFull) {
    std::fprintf(io.err, "qvl: the crawl stopped: the disk of %s is full\n", project.BaseDir);
    return kExitSomeFailed;
  }
  if (summary.lowDiskSpace) {
    std::fprintf(io.err, "qvl: the crawl stopped: less than %d MB free on the disk of %s\n", prefs.MinDisk,
                 project.BaseDir);
    return kExitSomeFailed;
  }
  if (summary.saveFailures > 0 || summary.leftOut > 0 || summary.notFetched > 0 || !changesSaved) {
    return kExitSomeFailed;
  }
  return summary.finished > summary.succeeded || host.Failures() > 0 ? kExitSomeFailed : kExitOk;
}

// The common body of update and rebuild, which differ only in the usage text and in the flag
// handed on to the crawl.
int CrawlCommand(int argc, char** argv, const CommandIo& io, bool rebuild) {
  const std::string usage =
      std::string(rebuild ? "Usage: qvl rebuild FILE.QVL [crawl options]\n"
                            "Fetches every page and file of the project again.\n\n"
                          : "Usage: qvl update FILE.QVL [crawl options]\n"
                            "Fetches what is new, failed or older than the project's days.\n\n") +
      kCrawlOptionsHelp;
  Arguments args;
  if (!args.Parse(argc, argv, CrawlOptionSpecs(), io.err)) return kExitUsage;
  // The comma expression prints and then yields the exit code. Requested help goes to the normal
  // output, while usage shown for a mistake goes to the error stream.
  if (args.Has("help")) return std::fputs(usage.c_str(), io.out), kExitOk;
  if (args.Positional().size() != 1) return std::fputs(usage.c_str(), io.err), kExitUsage;
  CrawlSettings settings;
  if (!ReadCrawlSettings(args, &settings, io.err)) return kExitUsage;
  const char* path = args.Positional()[0].c_str();
  auto project = ReadProjectFile(path, io.err);
  if (!project) return kExitUsage;
  return RunProjectCrawl(*project, path, settings, rebuild, io);
}

// The host of a web address without its port, usable as a directory name.
std::string SafeHostName(const char* address) {
  char host[kHostSize];
  char bare[kHostNameSize];
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitWebAddress(address, host, nullptr, nullptr);
  // Dropped: always true.
  (void)SplitHostPort(host, bare, nullptr);
  char safe[kHostNameSize + 2];
  CopySafeName(safe, sizeof safe, bare);
  return safe;
}

bool MakeDirectory(const std::string& path, std::FILE* err) {
  const IoResult made = CreateDirectories(path);
  if (made) return true;
  std::fprintf(err, "qvl: %s: cannot create the directory: %s\n", path.c_str(), std::strerror(made.error));
  return false;
}

// The mirror's project, in memory: the existing one in dir, or a new one
// whose base directory is dir and whose only entry is the address.
std::unique_ptr<TProject> MirrorProject(const Arguments& args, const char* address, const std::string& dir,
                                        const std::string& path, const CommandIo& io) {
  struct stat info {};
  std::unique_ptr<TProject> project;
  if (::stat(path.c_str(), &info) == 0) {
    project = ReadProjectFile(path.c_str(), io.err);
    if (!project) return nullptr;
    // The mirror is the directory named, wherever the project file says its
    // copy was kept: a mirror that was copied or moved updates itself, never
    // the place it came from.
    const std::string here = AbsoluteDirectory(dir);
    if (project->BaseDir[0] != '\0' && here != project->BaseDir) {
      std::fprintf(io.err, "qvl: %s: the copy is now kept in %s (the project named %s)\n", path.c_str(),
                   here.c_str(), project->BaseDir);
    }
    CopyBounded(project->BaseDir, here.c_str());
  } else {
    project = NewProject();
    CopyBounded(project->BaseDir, AbsoluteDirectory(dir).c_str());
    // The server's layout: addresses that the site's scripts build from a
    // page's place then lead to the stored files.
    project->StorageMode = TStorageMode::smLong;
  }
  if (!ApplyStorageOption(args, *project, io.err)) return nullptr;
  int index = FindEntryByURL(*project, address);
  if (index < 0) {
    auto entry = NewEntry();
    CopyBounded(entry->URL, address);
    // A mirror takes the whole site unless told otherwise.
    ApplyQuickFilter(*entry, TQuickFilter::qfSiteAll);
    project->SelIndex =
        static_cast<std::int16_t>(project->Entries.Count() > 0 ? project->Entries.Count() - 1 : 0);
    index = AddEntry(*project, std::move(entry));
    if (index < 0) {
      std::fprintf(io.err, "qvl: %s: the project holds as many entries as it can\n", path.c_str());
      return nullptr;
    }
  }
  if (!ApplyEntryOptions(args, *project->Entries.Get(index), io.err)) return nullptr;
  return project;
}
}  // namespace

int CommandUpdate(int argc, char** argv, const CommandIo& io) { return CrawlCommand(argc, argv, io, false); }
int CommandRebuild(int argc, char** argv, const CommandIo& io) { return CrawlCommand(argc, argv, io, true); }

int CommandMirror(int argc, char** argv, const CommandIo& io) {
  const std::string usage =
      std::string(
          "Usage: qvl mirror URL [DIR] [entry options] [crawl options]\n"
          "Copies the site at URL into DIR (default: the host name), with a project\n"
          "file named after the host inside it; run again to update the copy.\n"
          "Without entry options the whole site is taken, with every file class.\n\n"
          "  --storage MODE          single, short or long (default long for a new mirror:\n"
          "                          the server's layout, which keeps addresses built by\n"
          "                          the site's scripts working)\n\n") +
      kEntryOptionsHelp + "\n" + kCrawlOptionsHelp;
  std::vector<OptionSpec> specs = EntryOptionSpecs();
  specs.push_back({"storage", true});
  specs.insert(specs.end(), CrawlOptionSpecs().begin(), CrawlOptionSpecs().end());
  Arguments args;
  if (!args.Parse(argc, argv, specs, io.err)) return kExitUsage;
  if (args.Has("help")) return std::fputs(usage.c_str(), io.out), kExitOk;
  const auto& words = args.Positional();
  if (words.empty() || words.size() > 2) return std::fputs(usage.c_str(), io.err), kExitUsage;
  CrawlSettings settings;
  if (!ReadCrawlSettings(args, &settings, io.err)) return kExitUsage;
  const char* address = words[0].c_str();
  if (!CheckWebAddress(address, io.err)) return kExitUsage;
  const std::string host = SafeHostName(address);
  const std::string dir = words.size() > 1 ? words[1] : host;
  const std::string path = dir + "/" + host + ".QVL";
  // Every option is checked before anything is made on disk.
  auto project = MirrorProject(args, address, dir, path, io);
  if (!project) return kExitUsage;
  // What the disk refuses is no fault of the command line.
  if (!MakeDirectory(dir, io.err)) return kExitSomeFailed;
  // A second crawl of the mirror changes nothing, its project file included:
  // the file is written only under the lock the crawl then keeps.
  ProjectLock lock;
  if (!LockProjectForWriting(*project, path.c_str(), &lock, io.err)) return kExitUsage;
  if (!WriteProjectFile(path.c_str(), *project, io.err)) return kExitSomeFailed;
  return RunProjectCrawl(*project, path.c_str(), settings, false, io, &lock);
}

int CommandPages(int argc, char** argv, const CommandIo& io) {
  static const char usage[] =
      "Usage: qvl pages FILE.QVL [--urls] [--paths]\n"
      "Lists the stored pages of the project's last crawl, indented by link level,\n"
      "by title (or by address with --urls); --paths adds each page's local file.\n";
  Arguments args;
  if (!args.Parse(argc, argv, {{"urls", false}, {"paths", false}, {"help", false}}, io.err))
    return kExitUsage;
  if (args.Has("help")) return std::fputs(usage, io.out), kExitOk;
  if (args.Positional().size() != 1) return std::fputs(usage, io.err), kExitUsage;
  const char* path = args.Positional()[0].c_str();
  auto project = ReadProjectFile(path, io.err);
  if (!project) return kExitUsage;
  char absolute[PATH_MAX];
  // Built from the same project fields and resolved path as in RunProjectCrawl, so that it leads
  // to the files that crawl left. A different storage mode looks elsewhere and finds no database.
  const StorageLayout layout = MakeStorageLayout(
      project->BaseDir, ::realpath(path, absolute) != nullptr ? absolute : path, project->StorageMode, "");
  const std::string databasePath = CompanionFile(layout, CompanionKind::Database);
  UrlDatabase database;
  const DatabaseLoad loaded = database.Load(databasePath.c_str());
  if (loaded == DatabaseLoad::Damaged) {
    std::fprintf(io.err, "qvl: the URL database %s is damaged; qvl update %s rebuilds it\n",
                 databasePath.c_str(), path);
    return kExitSomeFailed;
  }
  // Whatever is neither damaged nor loaded is treated as a project without a crawl in this mode.
  if (loaded != DatabaseLoad::Loaded) {
    std::fprintf(io.err, "qvl: %s: no stored pages (the project was not crawled in this storage mode)\n",
                 databasePath.c_str());
    return kExitUsage;
  }
  // The flag is true for titles, hence the negated --urls. A database without stored pages prints
  // nothing and still returns kExitOk.
  for (const auto& line : StoredPageLines(database, !args.Has("urls"))) {
    if (args.Has("paths")) {
      // The line carries only a record number, so the address and local name have to be looked up
      // in the database it came from.
      const UrlRecord& record = database.Get(line.record);
      std::fprintf(io.out, "%s\t%s\n", line.text.c_str(),
                   LocalPath(layout, record.Url().c_str(), record.LocalName().c_str()).c_str());
    } else {
      std::fprintf(io.out, "%s\n", line.text.c_str());
    }
  }
  return kExitOk;
}

}  // namespace qvl::cli
