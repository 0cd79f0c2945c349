// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Local directory and file names are made from addresses and from stored
// database records, both outside input. These helpers keep every such piece a
// plain name inside its parent: "." and ".." segments, empty segments and
// names holding "/" can never lead outside the base directory.
#include <cstddef>

namespace qvl {

// True when the segment would step out of or stay at its parent ("", ".", "..").
[[nodiscard]] bool IsUnsafeSegment(const char* segment, std::size_t length);

// Copies one name (a host or a file name) into out (size bytes, cut as
// CopyBounded cuts), turning "/" into "_" and an empty, "." or ".." name into
// one that is none of them.
void CopySafeName(char* out, std::size_t size, const char* name);

// Turns the directory part of an address path ("/a/b/") into the relative
// local form ("/a/b" with this platform's separator): empty segments are
// dropped, "." / ".." segments renamed, and a segment with a "." after its
// first character ends in one more "." so that it never shares its name
// with a stored file beside it. The result is empty or starts
// with "/", has no trailing "/", and is cut as CopyBounded cuts.
void SafeDirectoryPart(char* out, std::size_t size, const char* urlDirectory);

}  // namespace qvl
