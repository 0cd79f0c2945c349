// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and writing the project file named on the command line, with
// messages that name the file at fault.
#include <cstdio>
#include <memory>
#include <string>

#include "crawl/project_lock.h"
#include "project/preferences.h"
#include "project/project.h"

namespace qvl::cli {

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;

// The start-up preferences from path. A missing file is the first run
// (defaults, true); a file that exists but cannot be read gives defaults,
// a message naming it, and false, so that no command overwrites it.
[[nodiscard]] bool ReadPreferences(TPreferences* prefs, const char* path, std::FILE* err,
                                   BrowserLookup lookup = BrowserLookup::Skip);

// The project in path, or null after a message on err.
[[nodiscard]] std::unique_ptr<TProject> ReadProjectFile(const char* path, std::FILE* err);
// Saves by replacing the file whole; false after a message on err, the old
// file left as it was.
[[nodiscard]] bool WriteProjectFile(const char* path, const TProject& project, std::FILE* err);

// The project in path, read under its lock (kept in lock) for a command
// that writes its file; null after a message, also when a crawl of the
// project holds the lock. A base directory that does not exist holds no
// crawl: nothing to lock there.
[[nodiscard]] std::unique_ptr<TProject> ReadProjectForWriting(const char* path, ProjectLock* lock,
                                                              std::FILE* err);
// The lock alone, for a project about to be written to path or crawled;
// when it is held elsewhere the message ends with refusal.
[[nodiscard]] bool LockProjectForWriting(const TProject& project, const char* path, ProjectLock* lock,
                                         std::FILE* err, const char* refusal = "");

// dir as an absolute path (it need not exist yet), so that a project's base
// directory means the same place whatever directory a later run starts in.
std::string AbsoluteDirectory(const std::string& dir);

// An entry number as the list shows it (1-based) into an index; false after
// a message when it names no entry.
[[nodiscard]] bool ParseEntryNumber(const char* text, const TProject& project, int* index, std::FILE* err);

}  // namespace qvl::cli
