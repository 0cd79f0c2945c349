// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The project file: a signature and one TProject with all its entries.
#include <string>

#include "project/project.h"

namespace qvl {

// The byte 1A followed by 14 characters, no length, no terminator.
inline constexpr char kProjectMagic[] = "\x1AVIXORQuorvalen";

// 1, or 0 when the file cannot be created or a write fails (the old file is
// then left as it was). A project holding a password is created owner-only.
[[nodiscard]] int SaveProject(const char* path, const TProject& project);

// Unreadable: the file cannot be opened. NotProject: its signature does not
// match (nothing else read). Damaged: it ends early or a field holds a value
// no writer gives it; a damaged file is never half used, so that saving the
// project cannot write a part of it over the whole.
enum class ProjectLoad { Loaded, Unreadable, NotProject, Damaged };

// Reads into project, which the caller has just created empty. For a
// damaged file, damagedField (when given) names the first bad field.
[[nodiscard]] ProjectLoad LoadProject(const char* path, TProject& project,
                                      std::string* damagedField = nullptr);

// True when some entry has a password.
[[nodiscard]] bool ProjectHoldsPassword(const TProject& project);

}  // namespace qvl
