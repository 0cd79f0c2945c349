// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One look at the file an address is stored in. The decisions at the start
// of a fetch (is there a copy, is it fresh, is it an error page, is it the
// file its last scan left) all come from this single stat.
#include <cstdint>
#include <ctime>

namespace qvl {

// What tells that a stored copy is the very file the last scan left: any
// write, rename or date change gives the file a new change time.
struct FileFingerprint {
  std::int64_t size = -1;
  std::uint64_t inode = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;

  bool operator==(const FileFingerprint&) const = default;
};

struct StoredFile {
  bool exists = false;   // anything at the path, a directory or a link too
  bool regular = false;  // a plain file
  bool link = false;     // a symbolic link: never a copy, never followed
  // The owner may read it by its mode bits; otherwise only asking tells.
  bool ownerReadable = false;
  std::time_t modified = 0;
  FileFingerprint fingerprint;  // size -1 unless a regular file
};

// The path itself: a symbolic link there is not looked through.
[[nodiscard]] StoredFile LookAtStoredFile(const char* path);

// Nothing (size -1) when the file cannot be read.
[[nodiscard]] FileFingerprint FingerprintOf(const char* path);

}  // namespace qvl
