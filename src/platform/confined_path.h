// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paths below a base directory that no symbolic link leads out of. The
// stored copy is written, dated and removed only inside its base directory,
// whatever links were planted in it: directories are opened level by level
// relative to their parent without following links, and a link is followed
// only when its real path stays inside the base directory.
#include <sys/types.h>

#include <string>

namespace qvl {

enum class Confinement {
  Inside,   // the directory is there, inside the base directory
  LinkOut,  // a symbolic link on the way leads out of the base directory
  Failed,   // it cannot be made (errno in the result)
};

struct ConfinedDirectory {
  Confinement result = Confinement::Failed;
  std::string link;  // LinkOut: the link's path
  int error = 0;     // Failed: errno
};

// Creates directory and its missing levels below base (which must exist).
// directory is base itself or a path below it, as the storage mapping gives.
[[nodiscard]] ConfinedDirectory MakeConfinedDirectories(const std::string& base,
                                                        const std::string& directory);

// Whether path (a file or directory) lies inside base by their real paths:
// no link on its way leads out. A path that does not exist yet is judged by
// its nearest existing parent.
[[nodiscard]] bool RealPathInside(const std::string& path, const std::string& base);

// A descriptor, or why none was opened (the errno of the call that failed).
struct OpenedFile {
  int fd = -1;
  int error = 0;
};

// open(path, flags | O_NOFOLLOW, mode) for writing: a symbolic link at the
// name is removed and the file made in its place, never written through.
[[nodiscard]] OpenedFile OpenReplacingLink(const char* path, int flags, mode_t mode);

// Where a symbolic link at path leads ("" when path is none).
[[nodiscard]] std::string LinkTarget(const char* path);

}  // namespace qvl
