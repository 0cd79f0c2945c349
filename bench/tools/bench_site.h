#pragma once
// A deterministic web site for measuring whole crawls: pages in a directory
// tree, each with a few dozen links of every relative form, images shared
// within a directory and across the site, one stylesheet, one script, e-mail
// addresses and links to a host that is never served. The same page count
// always gives byte-identical files.
#include <string>

namespace qvl::bench {

constexpr int kPagesPerDirectory = 20;
constexpr int kChildDirectories = 5;
constexpr int kImagesPerDirectory = 8;
constexpr int kSharedImages = 16;

struct SiteOptions {
  int pages = 1000;
  // "127.0.0.1:8080": the host of the absolute and network-path links.
  // Empty leaves those two forms out (root-relative links stand in).
  std::string host;
  // Linked but never followed by a crawl that stays on its host; a numeric
  // loopback address so that no crawler needs a name look-up for it.
  std::string outsideHost = "127.0.0.2:9";
};

struct SiteCounts {
  int pages = 0;
  int images = 0;
  int otherFiles = 0;  // stylesheet and script
};

// Directory of the tree that holds page number `page` (0 is the root).
int DirectoryOfPage(int page);
// Path of a directory from the site root, "" for the root, else "d3/d17/".
std::string DirectoryPath(int directory);
// Path of a page from the site root: "index.html" or "d3/page7.html".
std::string PagePath(int page);
// Path of an image of a directory, and of a site-wide shared image.
std::string ImagePath(int directory, int image);
std::string SharedImagePath(int image);
// The shortest relative reference from a page in fromDirectory to target
// (both paths from the site root).
std::string RelativeReference(const std::string& fromDirectory, const std::string& target);

// The whole page, as served.
std::string PageText(int page, const SiteOptions& options);

// Counts of the files GenerateSite writes for these options.
SiteCounts CountSite(const SiteOptions& options);

// Writes the site under root (created if missing). False, with errno-style
// message on stderr, when a file or directory cannot be written.
bool GenerateSite(const std::string& root, const SiteOptions& options, SiteCounts* counts);

}  // namespace qvl::bench
