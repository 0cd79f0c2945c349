// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "cli/project_commands.h"

namespace qvl::cli {

// qvl update / rebuild FILE.QVL: crawl the project.
[[nodiscard]] int CommandUpdate(int argc, char** argv, const CommandIo& io);
[[nodiscard]] int CommandRebuild(int argc, char** argv, const CommandIo& io);
// qvl mirror URL [DIR]: one-shot mirror into DIR, reusing its project.
[[nodiscard]] int CommandMirror(int argc, char** argv, const CommandIo& io);
// qvl pages FILE.QVL: the stored pages, by title or address.
[[nodiscard]] int CommandPages(int argc, char** argv, const CommandIo& io);

}  // namespace qvl::cli
