// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The block a project file carries behind its last original field when the
// project uses options the original layout has no room for (cookies, and
// per entry robots.txt, pace and header lines). A project that uses none of
// them is written without it, byte for byte as before; older readers stop
// before it, and a file without it loads with the defaults.
//
// Layout: the 4 bytes "QVX1", a 32-bit length of what follows, then
// KeepCookies (1 byte), CookieFile (text), the entry count (signed 16-bit)
// and per entry IgnoreRobots (1 byte), DelayMs (32-bit), the header count
// (signed 16-bit) and the header lines (texts). A reader skips what a later
// version adds behind these within the length.
#include "project/project.h"

namespace qvl {

class TRecordFile;

inline constexpr char kProjectExtensionTag[] = "QVX1";

// Whether the project needs the block at all.
[[nodiscard]] bool ProjectNeedsExtension(const TProject& project);
// Writes the block when the project needs it.
void SaveProjectExtension(TRecordFile& file, const TProject& project);
// Reads the block when the file holds one (the project's entries already
// read); null, or the name of the part that is damaged.
[[nodiscard]] const char* LoadProjectExtension(TRecordFile& file, TProject& project);

}  // namespace qvl
