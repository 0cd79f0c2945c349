// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where each stored address lives on disk: the local directory that follows
// from the address and the storage mode, a file name chosen once and kept,
// the project's companion files and the crawl's temporary files. Every path
// made here lies inside the base directory or the temporary directory.
#include <string>

#include "common/io_result.h"
#include "project/project.h"

namespace qvl {

class UrlDatabase;

// What the mapping reads from the open project.
struct StorageLayout {
  std::string baseDir;      // no trailing "/"
  std::string projectName;  // project file name without directory and extension
  TStorageMode mode = TStorageMode::smShort;
  std::string tempDir;  // the running crawl's private temporary directory
};

StorageLayout MakeStorageLayout(const char* baseDir, const char* projectFile, TStorageMode mode,
                                const std::string& tempDir);

inline constexpr std::size_t kLocalNameSize = 256;  // at most 255 characters

std::string LocalDirectory(const StorageLayout& layout, const char* address);
// LocalDirectory, "/", the local name; then every "%20" below the base
// directory becomes a blank.
std::string LocalPath(const StorageLayout& layout, const char* address, const char* localName);

// A name not yet used in the address's local directory (kLocalNameSize bytes).
void MakeLocalName(char* out, const char* address, const UrlDatabase& database, TStorageMode mode);

// The name a first copy takes once its response said what it is (an image
// behind "img.php?id=1", a PDF behind "dl?id=7"): the ".htm" name guessed
// from the address, with the type's extension (without its dot), made
// unique into out (kLocalNameSize bytes). False when the name stays: no
// extension, or a name the address gave itself.
[[nodiscard]] bool NameForType(char* out, const char* address, const char* localName, const char* extension,
                               const UrlDatabase& database, TStorageMode mode);

// Parts: the directory of bodies cut short, kept to be resumed.
enum class CompanionKind { Database, IndexPage, EmailList, Log, Validators, PageLinks, Parts };
std::string CompanionFile(const StorageLayout& layout, CompanionKind kind);
std::string TemporaryFile(const StorageLayout& layout, int slot);

// The directory and its missing parents; failed, and why, where one cannot
// be made or a file stands in the way.
IoResult CreateDirectories(const std::string& path);
// Removes directory and then each parent while they are empty, never going
// above the base directory.
void RemoveEmptyDirectories(const std::string& directory, const std::string& baseDir);
// Free space of the file system holding path in units of 1,024,000 bytes; -1
// when it cannot be read.
[[nodiscard]] long FreeMegabytes(const char* path);

}  // namespace qvl
