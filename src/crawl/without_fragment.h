// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Queued and recorded addresses never carry their fragment: it names a place
// in a page, not a file, and may even hold a "/".
#include <string>

#include "url/url.h"

namespace qvl {

inline std::string WithoutFragment(const char* url) {
  const int hash = FindFragment(url);
  return hash >= 0 ? std::string(url, static_cast<std::size_t>(hash)) : std::string(url);
}

}  // namespace qvl
