#pragma once
// The project file: a signature and one TProject with all its entries.
#include "project/project.h"

namespace qvl {

// The byte 1A followed by 14 characters, no length, no terminator.
inline constexpr char kProjectMagic[] = "\x1AVIXORQuorvalen";
inline constexpr char kProjectExtension[] = "QVL";

// 1, or 0 when the file cannot be created or a write fails (the old file is
// then left as it was). A project holding a password is created owner-only.
[[nodiscard]] int SaveProject(const char* path, const TProject& project);

// Reads into project, which the caller has just created empty. 0 when the
// file cannot be opened or its signature does not match (nothing else
// read); otherwise 1, also for a file that ends early.
[[nodiscard]] int LoadProject(const char* path, TProject& project);

// True when some entry has a password.
[[nodiscard]] bool ProjectHoldsPassword(const TProject& project);

}  // namespace qvl
