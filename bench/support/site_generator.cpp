// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/site_generator.h"

#include <filesystem>
#include <fstream>

namespace qvl::bench {

namespace {

// A small linear congruential generator: the same sequence on every
// platform and standard library.
class Sequence {
 public:
  // The arithmetic wraps modulo 2^32 by the rules for unsigned numbers; seed 0 starts at state 1.
  explicit Sequence(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  std::uint32_t Next(std::uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are
    // dropped. The result lies in 0 to bound - 1, and bound must not be 0.
    return (state_ >> 8) % bound;
  }

 private:
  std::uint32_t state_;
};

// Keeps the final slash: /s1/t2/p17.htm gives /s1/t2/, and /index.htm gives /.
std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The link from a page in fromDir to target written relative to it, with
// "../" for every directory of fromDir that target does not share.
std::string RelativeLink(const std::string& fromDir, const std::string& target) {
  // Index just past the last slash both paths share, so a partly equal name does not count. From
  // /s1/t2/ to /s1/t3/p25.htm it is 4: one slash remains in t2/, which gives ../t3/p25.htm.
  std::size_t common = 0;
  for (std::size_t i = 0; i < fromDir.size() && i < target.size() && fromDir[i] == target[i]; ++i) {
    if (fromDir[i] == '/') common = i + 1;
  }
  std::string link;
  for (std::size_t i = common; i < fromDir.size(); ++i) {
    if (fromDir[i] == '/') link += "../";
  }
  return link + target.substr(common);
}

std::string ImagePath(int index) {
  return "/img/g" + std::to_string(index / 100) + "/i" + std::to_string(index) + ".gif";
}

// The link forms a page uses, taken in turn.
std::string LinkForm(int form, const std::string& fromDir, const std::string& target) {
  const std::string relative = RelativeLink(fromDir, target);
  switch (form % 5) {
    case 0:
      return relative;
    case 1:
      return target;  // root-relative
    case 2:
      return relative.rfind("../", 0) == 0 ? relative : "./" + relative;
    case 3:
      return relative + "#part" + std::to_string(form % 3);
    default: {
      // The root has no directory name that a link could leave and enter again.
      if (fromDir == "/") return relative;
      // Up and back into the page's own directory: ../t2/x.
      return "../" + fromDir.substr(fromDir.rfind('/', fromDir.size() - 2) + 1) + relative;
    }
  }
}

std::string PageText(int index, const SiteOptions& options, int images, Sequence& random) {
  const std::string self = PagePath(index);
  const std::string dir = DirectoryOf(self);
  std::string html = "<html><head><title>Page " + std::to_string(index) + " of the bench site</title>\n";
  html += "<link rel=\"stylesheet\" href=\"" + RelativeLink(dir, "/css/site.css") + "\">\n";
  html += "<script src=\"" + RelativeLink(dir, "/js/site.js") + "\"></script></head>\n<body>\n";
  auto link = [&](int target, int form) {
    html += "<p><a href=\"" + LinkForm(form, dir, PagePath(target)) + "\">page " + std::to_string(target) +
            "</a> some text to read between the links.</p>\n";
  };
  // The tree links make every page reachable; the others cross it.
  for (int child : {2 * index + 1, 2 * index + 2}) {
    if (child < options.pages) link(child, child);
  }
  for (int i = 0; i < options.linksPerPage; ++i)
    link(static_cast<int>(random.Next(static_cast<std::uint32_t>(options.pages))), i);
  for (int i = 0; i < options.imagesPerPage; ++i) {
    // The first image follows from the page number: pages 6 and 7 both show image 3. With at least
    // one image per page, this puts every image on some page; the others are drawn at random.
    const int image =
        i == 0 ? index / 2 % images : static_cast<int>(random.Next(static_cast<std::uint32_t>(images)));
    html += "<img src=\"" + LinkForm(i * 2, dir, ImagePath(image)) + "\" alt=\"\">\n";
  }
  html += "<p>Write to contact" + std::to_string(index % 50) + "@site" + std::to_string(index % 7) +
          ".example or <a href=\"mailto:desk@site.example\">the desk</a>.</p>\n";
  html +=
      "<p><a href=\"http://" + options.outsideHost + "/p" + std::to_string(index) + ".htm\">elsewhere</a>";
  html += " <a href=\"#top\">top</a></p>\n</body></html>\n";
  return html;
}

void WriteFile(const std::string& root, const std::string& path, const std::string& text) {
  // Joined as strings because path starts with a slash; the path operator / would take it as
  // absolute and discard root.
  const std::filesystem::path full = root + path;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << text;
}

}  // namespace

std::string PagePath(int index) {
  if (index == 0) return "/index.htm";
  // Spreads the pages over 64 directories: 17 and 81 both land in /s1/t2/.
  return "/s" + std::to_string(index % 8) + "/t" + std::to_string(index / 8 % 8) + "/p" +
         std::to_string(index) + ".htm";
}

GeneratedSite GenerateSite(const std::string& root, const SiteOptions& options) {
  GeneratedSite site;
  Sequence random(options.seed);
  // At least one, since PageText takes remainders by this number.
  const int images = options.pages / 2 > 0 ? options.pages / 2 : 1;
  for (int i = 0; i < options.pages; ++i) {
    site.pages.push_back(PagePath(i));
    WriteFile(root, PagePath(i), PageText(i, options, images, random));
  }
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
      43);
  for (int k = 0; k < images; ++k) {
    site.files.push_back(ImagePath(k));
    WriteFile(root, ImagePath(k), gif);
  }
  site.files.push_back("/css/site.css");
  WriteFile(root, "/css/site.css", "body { font-family: serif; }\n");
  site.files.push_back("/js/site.js");
  WriteFile(root, "/js/site.js", "var site = 1;\n");
  return site;
}

}  // namespace qvl::bench
