// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fixture site of copies that must read correctly off line: its files
// under offline_site/, and its table of cases, offline_site/CASES.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/bounded.h"
#include "project/entry.h"

namespace qvl::testing_support {

inline std::string OfflineSiteRoot() { return std::string(QVL_TESTS_DIR) + "/crawl/offline_site"; }

// What a site's scripts answer: an image behind img.php, a download named
// by its server behind dl (the query is not looked at).
inline const char* OfflineSiteLocations() {
  return "location = /img.php { default_type image/png; } "
         "location = /dl { default_type application/octet-stream; "
         "add_header Content-Disposition 'attachment; filename=\"report.pdf\"'; }";
}

// The entry of a user who wants pages with their images, sounds, videos and
// scripts, but no "other" files: stylesheets come all the same. Captions and
// manifests have no class of their own.
inline void AdmitOfflineSiteFiles(TEntry& entry) {
  entry.Audio = entry.Video = entry.Java = 1;
  entry.Other = 0;
  CopyBounded(entry.Include, "*.vtt *.webmanifest");
}

struct OfflineCase {
  std::string page;      // the page or stylesheet holding the case
  std::string markup;    // what it shows
  std::string address;   // the linked address, below the server's root
  std::string stored;    // the linked file, below the server's directory (directories kept)
  std::string link;      // the reference the stored page holds in that mode
  bool rendered = true;  // Chromium compares its page
};

inline std::string TrimmedField(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

inline std::vector<OfflineCase> LoadOfflineCases() {
  std::vector<OfflineCase> cases;
  std::ifstream in(OfflineSiteRoot() + "/CASES");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '|');) fields.push_back(TrimmedField(field));
    if (fields.size() < 4) continue;
    // "ADDRESS as FILE": a file named otherwise than its address.
    const std::size_t as = fields[2].find(" as ");
    const std::string address = fields[2].substr(0, as);
    const std::string stored = as == std::string::npos ? fields[2] : fields[2].substr(as + 4);
    cases.push_back(
        {fields[0], fields[1], address, stored, fields[3], fields.size() < 5 || fields[4] != "not rendered"});
  }
  return cases;
}

// Every reference a browser follows in a stored page or stylesheet, as
// written: link attributes (each srcset candidate), a refresh's address,
// url() and @import.
inline std::vector<std::string> ReferencesIn(const std::string& markup) {
  std::vector<std::string> found;
  // A browser follows nothing in a script's text or a comment.
  static const std::regex scriptText(R"re((<script[^>]*>)[\s\S]*?(</script))re", std::regex::icase);
  static const std::regex comment(R"re(<!--[\s\S]*?-->)re");
  const std::string text = std::regex_replace(std::regex_replace(markup, scriptText, "$1$2"), comment, "");
  static const std::regex attribute(
      R"re(\s(href|src|poster|data|srcset|xlink:href|action|data-src|data-srcset|data-bg|srcdoc)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re",
      std::regex::icase);
  static const std::regex url(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)\s]*))\s*\))re", std::regex::icase);
  static const std::regex import(R"re(@import\s*(?:"([^"]*)"|'([^']*)'))re", std::regex::icase);
  static const std::regex refresh(R"re(\scontent\s*=\s*["']?[0-9.]+\s*[;,]\s*url\s*=\s*([^"'\s>]*))re",
                                  std::regex::icase);
  auto value = [](const std::smatch& m, int first) {
    for (int i = first; i < static_cast<int>(m.size()); ++i) {
      if (m[i].matched) return m[i].str();
    }
    return std::string();
  };
  for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute); it != std::sregex_iterator();
       ++it) {
    std::string name = (*it)[1];
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string v = value(*it, 2);
    if (name == "srcdoc") {
      // A page of its own, escaped into the attribute.
      std::string page = v;
      for (const auto& [reference, character] : {std::pair<std::string, std::string>{"&quot;", "\""},
                                                 {"&#39;", "'"},
                                                 {"&lt;", "<"},
                                                 {"&gt;", ">"},
                                                 {"&amp;", "&"}}) {
        for (std::size_t at = page.find(reference); at != std::string::npos;
             at = page.find(reference, at + 1))
          page.replace(at, reference.size(), character);
      }
      for (const std::string& inner : ReferencesIn(page)) found.push_back(inner);
      continue;
    }
    if (name != "srcset" && name != "data-srcset") {
      found.push_back(v);
      continue;
    }
    std::stringstream candidates(v);
    for (std::string candidate; std::getline(candidates, candidate, ',');) {
      std::stringstream words(candidate);
      std::string address;
      if (words >> address) found.push_back(address);
    }
  }
  // The candidates of an image-set that are plain strings.
  static const std::regex imageSet(R"re(image-set\(([^;}]*)\))re", std::regex::icase);
  static const std::regex candidate(R"re((?:^|,)\s*(?:"([^"]*)"|'([^']*)'))re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), imageSet); it != std::sregex_iterator();
       ++it) {
    const std::string list = (*it)[1];
    for (auto c = std::sregex_iterator(list.begin(), list.end(), candidate); c != std::sregex_iterator();
         ++c) {
      found.push_back(value(*c, 1));
    }
  }
  for (const std::regex* css : {&url, &import, &refresh}) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), *css); it != std::sregex_iterator(); ++it) {
      found.push_back(value(*it, 1));
    }
  }
  return found;
}

// The file name a local reference stands for: without its fragment, with
// percent-escapes decoded.
inline std::string LocalFileOf(const std::string& reference) {
  std::string path = reference.substr(0, reference.find('#'));
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  return decoded;
}

}  // namespace qvl::testing_support
