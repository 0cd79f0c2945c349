// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A deterministic web site for benchmarks: pages in a directory tree, each
// with a few dozen links of every relative form, shared images, a
// stylesheet, a script, e-mail addresses and links to an outside host. The
// same options always give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace qvl::bench {

struct SiteOptions {
  int pages = 1000;
  int linksPerPage = 30;
  int imagesPerPage = 3;
  // Links to this host are never followed by a crawl that stays on the
  // site; the name is reserved, so nothing ever resolves it.
  std::string outsideHost = "outside.invalid";
  std::uint32_t seed = 1;
};

struct GeneratedSite {
  // Server paths ("/index.htm", "/s1/t2/p17.htm", ...); pages[0] is the
  // start page.
  std::vector<std::string> pages;
  // Every other file a page links to: images, the stylesheet, the script.
  std::vector<std::string> files;
};

// Writes the site under root (created as needed) and lists what it holds.
GeneratedSite GenerateSite(const std::string& root, const SiteOptions& options);

// The server path of page index (0 is the start page).
std::string PagePath(int index);

}  // namespace qvl::bench
