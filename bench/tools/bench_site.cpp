/*
 * Composes the HTML of a benchmark site one page at a time, purely from the page number and the
 * options, without writing files. Page numbers map by arithmetic to a directory and a slot in it,
 * slot 0 being the directory's index page, and the directories form a tree below the root.
 * PageText puts a page together from the Add helpers, which append to one string and get their
 * links from Reference and RelativeReference. Each random sequence is seeded from the page number,
 * so pages can be asked for in any order and come out the same. Paths carry no leading slash.
 */
#include "tools/bench_site.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvl::bench {

namespace {

// Rounds up: one page more than fills the last directory opens another.
int DirectoryCount(int pages) { return (pages + kPagesPerDirectory - 1) / kPagesPerDirectory; }

// The last part is what follows the final slash, so d2/d9/ gives d2, d9 and an empty part, and an
// empty path gives one empty part. The result therefore has at least one element.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);  // the file name, empty for a directory path
  return parts;
}

// Small, fixed generator: the same page always links to the same targets.
class Sequence {
 public:
  // The added constant gives seed 0, used for page 0, a state other than zero; from zero the
  // shifts in Below would produce nothing but zeros.
  explicit Sequence(int seed) : state_(static_cast<std::uint32_t>(seed) * 2654435761u + 12345u) {}
  int Below(int limit) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The remainder is taken unsigned, so the result is never negative. limit must be above 0.
    return static_cast<int>(state_ % static_cast<std::uint32_t>(limit));
  }

 private:
  std::uint32_t state_;
};

enum class LinkForm { kRelative, kDotRelative, kRootRelative, kAbsolute, kNetworkPath, kFragment };
// Callers index this with a remainder by 6, which has to change along with the number of entries.
constexpr LinkForm kRandomForms[] = {LinkForm::kRelative, LinkForm::kRootRelative, LinkForm::kAbsolute,
                                     LinkForm::kNetworkPath, LinkForm::kFragment, LinkForm::kDotRelative};

std::string Reference(LinkForm form, const std::string& fromDirectory, const std::string& target,
                      const SiteOptions& options) {
  // Both forms have to name the host, so without one they fall back to the root-relative form.
  if ((form == LinkForm::kAbsolute || form == LinkForm::kNetworkPath) && options.host.empty()) {
    form = LinkForm::kRootRelative;
  }
  const std::string relative = RelativeReference(fromDirectory, target);
  switch (form) {
    case LinkForm::kRelative:
      return relative;
    case LinkForm::kDotRelative:
      // A reference that already climbs with ../ needs no ./ in front.
      return relative.rfind("../", 0) == 0 ? relative : "./" + relative;
    case LinkForm::kRootRelative:
      return "/" + target;
    case LinkForm::kAbsolute:
      return "http://" + options.host + "/" + target;
    case LinkForm::kNetworkPath:
      return "//" + options.host + "/" + target;
    case LinkForm::kFragment:
      // Matches the id of the second heading that PageText writes on every page.
      return relative + "#part2";
  }
  // Reached only if form holds none of the named values; it gives the function a result on every
  // path.
  return relative;
}

void AddLink(std::string& out, const std::string& href, const std::string& text) {
  out += "<li><a href=\"" + href + "\">" + text + "</a></li>\n";
}

void AddImage(std::string& out, const std::string& src, int number) {
  out += "<img src=\"" + src + "\" alt=\"figure " + std::to_string(number) + "\" width=\"16\" height=\"16\">\n";
}

void AddHead(std::string& out, int page, const std::string& directory, const SiteOptions& options) {
  out += "<!DOCTYPE html>\n<html><head>\n<meta charset=\"utf-8\">\n";
  out += "<title>Bench page " + std::to_string(page) + "</title>\n";
  // Lets a measurement find where a copier put the site's root page.
  if (page == 0) out += "<meta name=\"description\" content=\"bench-site-root\">\n";
  out += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" +
         Reference(LinkForm::kRelative, directory, "style.css", options) + "\">\n";
  out += "<script type=\"text/javascript\" src=\"/script.js\"></script>\n";
  out += "</head><body>\n";
}

void AddFiller(std::string& out, int page) {
  static const char* const kWords[] = {"archive", "offline", "reading", "copy",  "site",  "mirror",
                                       "local",   "pages",   "links",   "index", "images", "update"};
  // The offset keeps the filler's sequence apart from the one AddSiteLinks seeds with the page
  // number itself.
  Sequence words(page + 7);
  for (int paragraph = 0; paragraph < 3; ++paragraph) {
    out += "<p>";
    for (int i = 0; i < 60; ++i) {
      // The limit must equal the number of entries in kWords.
      out += kWords[words.Below(12)];
      out += ' ';
    }
    out += "</p>\n";
  }
  out += "<p>Questions to editor" + std::to_string(page % 50) + "@example.com or desk@example.org.</p>\n";
}

// An index page lists its directory: every page, every child directory and
// every image of the directory, so the whole site is reachable from the root.
void AddDirectoryListing(std::string& out, int page, const std::string& directory, const SiteOptions& options) {
  const int dir = DirectoryOfPage(page);
  out += "<ul class=\"pages\">\n";
  // Starts at 1 because slot 0 is the index page being written.
  for (int slot = 1; slot < kPagesPerDirectory; ++slot) {
    const int target = dir * kPagesPerDirectory + slot;
    // The last directory may be only partly filled. Targets rise with the slot, so the first one
    // past the end finishes the list.
    if (target >= options.pages) break;
    const LinkForm form = kRandomForms[slot % 6];
    AddLink(out, Reference(form, directory, PagePath(target), options), "page " + std::to_string(target));
  }
  // The inverse of the parent step in DirectoryPath. If a directory had 4 children, directory 2
  // would list 9 to 12, and (9 - 1) / 4 and (12 - 1) / 4 both lead back to 2.
  for (int child = dir * kChildDirectories + 1; child <= dir * kChildDirectories + kChildDirectories; ++child) {
    if (child >= DirectoryCount(options.pages)) break;
    // Odd children are linked by the bare directory, even ones by its index.html, so both
    // spellings occur.
    const std::string childPath = DirectoryPath(child);
    // A directory link is served as its index page.
    const std::string href = child % 2 ? RelativeReference(directory, childPath)
                                       : RelativeReference(directory, childPath + "index.html");
    AddLink(out, href, "section " + std::to_string(child));
  }
  out += "</ul>\n";
  for (int image = 0; image < kImagesPerDirectory; ++image) {
    AddImage(out, RelativeReference(directory, ImagePath(dir, image)), image);
  }
  // The shared images belong to no directory, so the root page lists them all; the other pages
  // show only a few.
  if (page == 0) {
    for (int image = 0; image < kSharedImages; ++image) {
      AddImage(out, SharedImagePath(image), image);
    }
  }
}

void AddPageLinks(std::string& out, int page, const std::string& directory, const SiteOptions& options) {
  const int dir = DirectoryOfPage(page);
  const int slot = page % kPagesPerDirectory;
  out += "<ul class=\"nearby\">\n";
  AddLink(out, "index.html", "section start");
  // For slot 1 the previous page is the index, which the link above already names.
  if (slot > 1) AddLink(out, RelativeReference(directory, PagePath(page - 1)), "previous");
  // No next link at the end of the site or where page + 1 would be the index of another directory.
  if (page + 1 < options.pages && (page + 1) % kPagesPerDirectory != 0) {
    AddLink(out, Reference(LinkForm::kDotRelative, directory, PagePath(page + 1), options), "next");
  }
  AddLink(out, RelativeReference(directory, ImagePath(dir, slot % kImagesPerDirectory)), "full-size figure");
  out += "</ul>\n";
  // Four neighbouring images of the directory, starting at the page's slot and wrapping round to
  // the first.
  for (int i = 0; i < 4; ++i) {
    AddImage(out, RelativeReference(directory, ImagePath(dir, (slot + i) % kImagesPerDirectory)), i);
  }
  // Three consecutive shared images, moving on by three per page: page 5 starts from 15 and page 6
  // from 18, before the remainder.
  AddImage(out, RelativeReference(directory, SharedImagePath((page * 3) % kSharedImages)), 4);
  AddImage(out, RelativeReference(directory, SharedImagePath((page * 3 + 1) % kSharedImages)), 5);
  AddImage(out, Reference(LinkForm::kRootRelative, directory, SharedImagePath((page * 3 + 2) % kSharedImages), options),
           6);
}

void AddSiteLinks(std::string& out, int page, const std::string& directory, const SiteOptions& options) {
  out += "<ul class=\"site\">\n";
  AddLink(out, "/", "home");
  // The root directory is the empty path and has nothing above it.
  if (!directory.empty()) {
    AddLink(out, "../", "up");
    AddLink(out, "../index.html", "up (index)");
  }
  Sequence targets(page);
  for (int i = 0; i < 12; ++i) {
    const int target = targets.Below(options.pages);
    // Twelve links step through the six forms twice; adding the page number shifts which form
    // comes first. A target may repeat or be the page itself.
    AddLink(out, Reference(kRandomForms[(page + i) % 6], directory, PagePath(target), options),
            "see page " + std::to_string(target));
  }
  // This link and the next two lead to no further file: a heading on the same page, a script call
  // and a mail address.
  AddLink(out, "#top", "top");
  AddLink(out, "javascript:window.print()", "print");
  AddLink(out, "mailto:editor" + std::to_string(page % 50) + "@example.com", "write to us");
  AddLink(out, "http://" + options.outsideHost + "/news/item" + std::to_string(page % 97) + ".html", "news");
  AddLink(out, "http://" + options.outsideHost + "/", "partner site");
  out += "</ul>\n";
}

}  // namespace

int DirectoryOfPage(int page) { return page / kPagesPerDirectory; }

std::string DirectoryPath(int directory) {
  if (directory == 0) return "";
  // Builds the parent's path first, and ends because a parent's number is always smaller. With 4
  // children per directory, 9 has parent 2 and 2 has parent 0, which gives d2/d9/.
  return DirectoryPath((directory - 1) / kChildDirectories) + "d" + std::to_string(directory) + "/";
}

std::string PagePath(int page) {
  const int slot = page % kPagesPerDirectory;
  const std::string name = slot == 0 ? "index.html" : "page" + std::to_string(slot) + ".html";
  return DirectoryPath(DirectoryOfPage(page)) + name;
}

std::string ImagePath(int directory, int image) {
  return DirectoryPath(directory) + "pic" + std::to_string(image) + (image % 2 ? ".png" : ".gif");
}

std::string SharedImagePath(int image) {
  return "img/shared" + std::to_string(image) + (image % 2 ? ".png" : ".gif");
}

std::string RelativeReference(const std::string& fromDirectory, const std::string& target) {
  const std::vector<std::string> from = Components(fromDirectory);
  const std::vector<std::string> to = Components(target);
  // Both end in their file name (empty for from); compare directories only.
  size_t common = 0;
  while (common + 1 < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  // Climbs once for each directory of the source that is not shared, then goes down to the target.
  // From d2/d9/ to d2/page3.html one part is shared, which gives ../page3.html.
  std::string reference;
  for (size_t i = common; i + 1 < from.size(); ++i) reference += "../";
  for (size_t i = common; i < to.size(); ++i) {
    reference += to[i];
    if (i + 1 < to.size()) reference += '/';
  }
  // Empty only when the target is the source directory itself; an empty link would mean the
  // current page instead.
  return reference.empty() ? "./" : reference;
}

std::string PageText(int page, const SiteOptions& options) {
  const std::string directory = DirectoryPath(DirectoryOfPage(page));
  std::string out;
  // Only saves reallocations; a longer page still grows the string.
  out.reserve(6000);
  AddHead(out, page, directory, options);
  out += "<h1 id=\"top\">Page " + std::to_string(page) + "</h1>\n";
  AddFiller(out, page);
  if (page % kPagesPerDirectory == 0) {
    AddDirectoryListing(out, page, directory, options);
  } else {
    AddPageLinks(out, page, directory, options);
  }
  AddSiteLinks(out, page, directory, options);
  out += "<h2 id=\"part2\">More</h2>\n<p>End of page " + std::to_string(page) + ".</p>\n</body></html>\n";
  return out;
}

SiteCounts CountSite(const SiteOptions& options) {
  SiteCounts counts;
  counts.pages = options.pages;
  // A partly filled last directory still counts its full set of images, as its index page lists
  // them all.
  counts.images = DirectoryCount(options.pages) * kImagesPerDirectory + kSharedImages;
  // The stylesheet and the script that AddHead links from every page.
  counts.otherFiles = 2;
  return counts;
}

}  // namespace qvl::bench
