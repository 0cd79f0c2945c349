// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The project file: a signature and one TProject with all its entries.
#include <string>

#include "common/io_result.h"
#include "project/project.h"

namespace qvl {

// The byte 1A followed by 14 characters, no length, no terminator.
inline constexpr char kProjectMagic[] = "\x1AVIXORQuorvalen";

struct ProjectSaveOptions {
  // Owner-only whatever the project holds: a copy the program keeps for the
  // user (header lines and cookie settings may be as private as a password).
  bool ownerOnly = false;
};

// Fails when the file cannot be created or a write fails (the old file is
// then left as it was). A project holding a password is created owner-only.
IoResult SaveProject(const char* path, const TProject& project, ProjectSaveOptions saveOptions = {});

// Unreadable: the file cannot be opened. NotProject: its signature does not
// match (nothing else read). Damaged: it ends early or a field holds a value
// no writer gives it; a damaged file is never half used, so that saving the
// project cannot write a part of it over the whole.
enum class ProjectLoad { Loaded, Unreadable, NotProject, Damaged };

// Why a load failed, for the message that tells it.
struct ProjectLoadProblem {
  int error = 0;             // Unreadable: the errno of the failed open (0 when none)
  std::string damagedField;  // Damaged: the first bad field
};

// Reads into project, which the caller has just created empty; problem
// (when given) says why a load failed.
[[nodiscard]] ProjectLoad LoadProject(const char* path, TProject& project,
                                      ProjectLoadProblem* problem = nullptr);

// True when some entry has a password.
[[nodiscard]] bool ProjectHoldsPassword(const TProject& project);

}  // namespace qvl
