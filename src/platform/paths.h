// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program keeps its own files on this desktop.
#include <string>

#include "common/io_result.h"

namespace qvl {

// The per-user configuration directory that holds the preferences file, the
// host cache file and the secret key: $QUORVALEN_HOME when set, else
// $XDG_CONFIG_HOME/quorvalen, else ~/.config/quorvalen. No trailing "/".
std::string ConfigDirectory();

// The directory part of a path: "." without a "/", "/" for a top-level name.
std::string DirectoryOf(const std::string& path);

// Creates path level by level (mode 0700 for new levels); succeeds when it
// is a directory at the end.
IoResult MakeDirectoryPath(const std::string& path);

// Creates ConfigDirectory() (and missing parents, mode 0700) when absent.
IoResult EnsureConfigDirectory();

// Where private temporary directories are made: $XDG_CACHE_HOME/quorvalen,
// else ~/.cache/quorvalen.
std::string CacheDirectory();

// The user's home directory ($HOME, else the password database), no trailing "/".
std::string HomeDirectory();

// The fixed name of the default base directory (8 characters).
inline constexpr const char kDefaultBaseName[] = "QvlSites";

// Home directory + "/" + kDefaultBaseName, no trailing "/".
std::string DefaultBaseDirectory();

// The fixed name of the help file (7 characters).
inline constexpr const char kHelpFileName[] = "qvl.htm";

// The help file in the installed data directory, found relative to the
// running program (<prefix>/share/quorvalen beside its bin directory), else
// in a build tree's share/quorvalen. Returns the installed path when neither
// exists.
std::string HelpFilePath();

// Paths have no drive letters here: always 0 (the "current drive").
[[nodiscard]] int DriveOf(const char* path);

}  // namespace qvl
