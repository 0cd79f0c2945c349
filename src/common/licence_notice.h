// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The licence as `--version` and the about box state it, in one place so the
// programs cannot drift apart.

namespace qvl {

inline constexpr char kLicenceName[] = "GPL-3.0-or-later";
inline constexpr char kLicenceNotice[] =
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace qvl
