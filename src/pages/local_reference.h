// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The relative reference that a stored page uses for a fetched target, made
// from the same local directories the crawl stores the files in. The local
// separator is "/".
#include <cstddef>
#include <string>

#include "project/project.h"
#include "url/url.h"

namespace qvl {

inline constexpr std::size_t kRelativeDirectorySize = 256;
inline constexpr std::size_t kLocalReferenceSize = 260;
// A reference as a link: every byte of the path and the fragment may take
// three characters.
inline constexpr std::size_t kLocalLinkSize = 3 * (kLocalReferenceSize + kFragmentSize);

// The local directory of address relative to the base directory (out has
// kRelativeDirectorySize bytes): in storage mode 1 the host without its port,
// in mode 2 (and any higher mode) the host followed by the directory part of
// the path, with no trailing "/". Mode 0 keeps every file in one directory
// and gives an empty text. Dot segments are renamed as the stored files are,
// so the text never leads outside the base directory.
void RelativeLocalDirectory(char* out, TStorageMode storageMode, const char* address);

// The path from one relative local directory to another (out has
// kRelativeDirectorySize bytes): empty when they are equal, otherwise one
// "../" per component of from that is not shared, then the rest of to, with
// no trailing "/".
void RelativePath(char* out, const char* from, const char* to);

// What a page stored for pageAddress writes to reach the file localName
// stored for targetAddress (out has kLocalLinkSize bytes), followed by "#"
// and the target's fragment when it has one. The path is the one on disk
// ("%20" a blank, as stored paths have it) in its percent-encoded form, so a
// browser that decodes the link finds the file.
// Appends the link to a stored file given by its relative path (directories
// and name, "%20" a blank as on disk) followed by the fragment of
// targetAddress, both percent-encoded.
void AppendLocalLink(std::string& out, const char* relativePath, const char* targetAddress);

void LocalReference(char* out, TStorageMode storageMode, const char* pageAddress, const char* targetAddress,
                    const char* localName);

// The same, from the page's RelativeLocalDirectory (worked out once per page).
void LocalReferenceFrom(char* out, TStorageMode storageMode, const char* pageDirectory,
                        const char* targetAddress, const char* localName);

}  // namespace qvl
