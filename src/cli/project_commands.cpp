// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/project_commands.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/entry_options.h"
#include "cli/local_options.h"
#include "cli/project_io.h"
#include "common/bounded.h"

namespace qvl::cli {

namespace {
// Takes specs by value, so a shared list that a caller passes by reference is copied and stays
// unchanged; "help" is added for every caller.
std::vector<OptionSpec> With(std::vector<OptionSpec> specs, std::initializer_list<OptionSpec> more) {
  specs.insert(specs.end(), more);
  specs.push_back({"help", false});
  return specs;
}

// Parses the command's arguments; kGoOn to carry on, else the exit status
// to return at once (after --help, or after a usage message).
constexpr int kGoOn = -1;
// Help is tested before the number of positional arguments, so "qvl add --help" works without a
// file. Help text goes to io.out with success, the same text after a wrong count to io.err with
// kExitUsage. kGoOn is -1, which no exit status uses.
int ParseCommand(int argc, char** argv, const std::vector<OptionSpec>& specs, std::size_t positional,
                 const std::string& usage, const CommandIo& io, Arguments* args) {
  if (!args->Parse(argc, argv, specs, io.err)) return kExitUsage;
  if (args->Has("help")) {
    std::fputs(usage.c_str(), io.out);
    return kExitOk;
  }
  if (args->Positional().size() != positional) {
    std::fputs(usage.c_str(), io.err);
    return kExitUsage;
  }
  return kGoOn;
}

// Any failure of stat counts as absent, including a link whose target is missing or a directory
// that may not be searched; a directory at path counts as existing.
bool Exists(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0;
}

const char* YesNo(int flag) { return flag ? "Yes" : "No"; }

// Only the header names are shown: their values may be tokens.
void PrintPoliteness(const TEntry& entry, std::FILE* out) {
  std::string line;
  if (entry.IgnoreRobots) line += "robots.txt ignored";
  if (entry.DelayMs != 0)
    line += (line.empty() ? "" : "; ") + std::string("delay ") + std::to_string(entry.DelayMs) + " ms";
  if (!entry.Headers.empty()) {
    line += line.empty() ? "headers:" : "; headers:";
    for (const std::string& header : entry.Headers) line += " " + header.substr(0, header.find(':'));
  }
  if (!line.empty()) std::fprintf(out, "%3s  %s\n", "", line.c_str());
}

void PrintProject(const TProject& project, std::FILE* out) {
  std::fprintf(out, "Description:  %s\n", project.Description[0] ? project.Description : "(no description)");
  std::fprintf(out, "Base directory: %s\n", project.BaseDir);
  std::fprintf(out, "Storage:      %s\n", StorageModeText(project.StorageMode));
  std::fprintf(out, "Update after: %d days   E-mail extraction: %s   Remove unused files: %s\n",
               project.DaysUpdate, YesNo(project.ExtractEmail), YesNo(project.RemoveUnused));
  std::fprintf(out, "Cookies:      %s%s%s\n", project.KeepCookies ? "kept between updates" : "not kept",
               project.CookieFile[0] ? ", starting from " : "", project.CookieFile);
  std::fprintf(out, "\n%3s  %-7s %-6s %-40s %s\n", "#", "Enabled", "Levels", "URL", "Description");
  for (int i = 0; i < project.Entries.Count(); ++i) {
    const TEntry& entry = *project.Entries.Get(i);
    std::fprintf(out, "%3d  %-7s %-6d %-40s %s\n", i + 1, YesNo(entry.Enabled), entry.MaxLevels, entry.URL,
                 entry.Description);
    PrintPoliteness(entry, out);
  }
}
}  // namespace

int CommandNew(int argc, char** argv, const CommandIo& io) {
  static const char usage[] =
      "Usage: qvl new FILE.QVL [--force] [local options]\nCreates an empty project.\n\n";
  Arguments args;
  if (const int done = ParseCommand(argc, argv, With(LocalOptionSpecs(), {{"force", false}}), 1,
                                    std::string(usage) + kLocalOptionsHelp, io, &args);
      done != kGoOn)
    return done;
  const char* path = args.Positional()[0].c_str();
  // Tested before anything is built, since WriteProjectFile replaces an existing file without
  // asking.
  if (Exists(path) && !args.Has("force")) {
    std::fprintf(io.err, "qvl: %s already exists (use --force to replace it)\n", path);
    return kExitUsage;
  }
  auto project = NewProject();
  if (!ApplyLocalOptions(args, *project, io.err)) return kExitUsage;
  if (!WriteProjectFile(path, *project, io.err)) return kExitUsage;
  std::fprintf(io.out, "Created %s\n", path);
  return kExitOk;
}

int CommandAdd(int argc, char** argv, const CommandIo& io) {
  const std::string usage = std::string(
                                "Usage: qvl add FILE.QVL URL [--after N] [entry options]\n"
                                "Adds an entry after entry N (default: after the first entry).\n\n") +
                            kEntryOptionsHelp;
  Arguments args;
  if (const int done =
          ParseCommand(argc, argv, With(EntryOptionSpecs(), {{"after", true}}), 2, usage, io, &args);
      done != kGoOn)
    return done;
  const char* path = args.Positional()[0].c_str();
  const char* address = args.Positional()[1].c_str();
  if (!CheckWebAddress(address, io.err)) return kExitUsage;
  // Read and written under the project's lock: never while a crawl holds it.
  ProjectLock lock;
  auto project = ReadProjectForWriting(path, &lock, io.err);
  if (!project) return kExitUsage;
  int selected = 0;
  if (args.Has("after") && !ParseEntryNumber(args.Value("after").c_str(), *project, &selected, io.err)) {
    return kExitUsage;
  }
  auto entry = NewEntry();
  CopyBounded(entry->URL, address);
  if (!ApplyEntryOptions(args, *entry, io.err)) return kExitUsage;
  project->SelIndex = static_cast<std::int16_t>(selected);
  const int index = AddEntry(*project, std::move(entry));
  if (index < 0) {
    std::fprintf(io.err, "qvl: %s: the project holds as many entries as it can\n", path);
    return kExitUsage;
  }
  if (!WriteProjectFile(path, *project, io.err)) return kExitUsage;
  std::fprintf(io.out, "Added entry %d: %s\n", index + 1, address);
  return kExitOk;
}

int CommandList(int argc, char** argv, const CommandIo& io) {
  Arguments args;
  const char* usage = "Usage: qvl list FILE.QVL\nShows the project's entries.\n";
  if (const int done = ParseCommand(argc, argv, {{"help", false}}, 1, usage, io, &args); done != kGoOn)
    return done;
  auto project = ReadProjectFile(args.Positional()[0].c_str(), io.err);
  if (!project) return kExitUsage;
  PrintProject(*project, io.out);
  return kExitOk;
}

int CommandEdit(int argc, char** argv, const CommandIo& io) {
  const std::string usage = std::string(
                                "Usage: qvl edit FILE.QVL N [--url URL] [entry options]\n"
                                "Changes entry N (as qvl list numbers them).\n\n") +
                            kEntryOptionsHelp;
  Arguments args;
  if (const int done =
          ParseCommand(argc, argv, With(EntryOptionSpecs(), {{"url", true}}), 2, usage, io, &args);
      done != kGoOn)
    return done;
  const char* path = args.Positional()[0].c_str();
  // Read and written under the project's lock: never while a crawl holds it.
  ProjectLock lock;
  auto project = ReadProjectForWriting(path, &lock, io.err);
  if (!project) return kExitUsage;
  int index = 0;
  if (!ParseEntryNumber(args.Positional()[1].c_str(), *project, &index, io.err)) return kExitUsage;
  auto work = CopyEntry(*project->Entries.Get(index));
  if (args.Has("url")) {
    if (!CheckWebAddress(args.Value("url").c_str(), io.err)) return kExitUsage;
    CopyBounded(work->URL, args.Value("url").c_str());
  }
  if (!ApplyEntryOptions(args, *work, io.err)) return kExitUsage;
  project->SelIndex = static_cast<std::int16_t>(index);
  if (ReplaceEntry(*project, index, *work) != 1) return kExitUsage;  // the number was checked above
  if (!WriteProjectFile(path, *project, io.err)) return kExitUsage;
  std::fprintf(io.out, "Changed entry %d: %s\n", index + 1, work->URL);
  return kExitOk;
}

int CommandDelete(int argc, char** argv, const CommandIo& io) {
  Arguments args;
  const char* usage = "Usage: qvl delete FILE.QVL N\nDeletes entry N (as qvl list numbers them).\n";
  if (const int done = ParseCommand(argc, argv, {{"help", false}}, 2, usage, io, &args); done != kGoOn)
    return done;
  const char* path = args.Positional()[0].c_str();
  // Read and written under the project's lock: never while a crawl holds it.
  ProjectLock lock;
  auto project = ReadProjectForWriting(path, &lock, io.err);
  if (!project) return kExitUsage;
  int index = 0;
  if (!ParseEntryNumber(args.Positional()[1].c_str(), *project, &index, io.err)) return kExitUsage;
  const std::string address = project->Entries.Get(index)->URL;
  project->SelIndex = static_cast<std::int16_t>(index);
  if (DeleteEntry(*project, index) < 0 && project->Entries.Count() > 0) return kExitUsage;
  if (!WriteProjectFile(path, *project, io.err)) return kExitUsage;
  std::fprintf(io.out, "Deleted entry %d: %s\n", index + 1, address.c_str());
  return kExitOk;
}

int CommandSet(int argc, char** argv, const CommandIo& io) {
  const std::string usage =
      std::string("Usage: qvl set FILE.QVL [local options]\nChanges the project's local options.\n\n") +
      kLocalOptionsHelp;
  Arguments args;
  if (const int done = ParseCommand(argc, argv, With(LocalOptionSpecs(), {}), 1, usage, io, &args);
      done != kGoOn) {
    return done;
  }
  const char* path = args.Positional()[0].c_str();
  // Read and written under the project's lock: never while a crawl holds it.
  ProjectLock lock;
  auto project = ReadProjectForWriting(path, &lock, io.err);
  if (!project) return kExitUsage;
  if (!ApplyLocalOptions(args, *project, io.err)) return kExitUsage;
  if (!WriteProjectFile(path, *project, io.err)) return kExitUsage;
  PrintProject(*project, io.out);
  return kExitOk;
}

}  // namespace qvl::cli
