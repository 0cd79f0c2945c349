// SPDX-License-Identifier: GPL-3.0-or-later
// Mask matching and the entry rules over arbitrary masks, lists and
// addresses. Input: a selector byte, then NUL-separated texts. Run with a
// time-out: a mask match must stay within text length times mask length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/bounded.h"
#include "pages/file_class.h"
#include "pages/link_filter.h"
#include "project/entry.h"

namespace {

std::vector<std::string> SplitAtNul(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      pieces.emplace_back();
    } else {
      pieces.back() += static_cast<char>(data[i]);
    }
  }
  pieces.resize(5);
  return pieces;
}

void FuzzTestLink(std::uint8_t flags, const std::vector<std::string>& texts) {
  qvl::TEntry entry;
  qvl::CopyBounded(entry.URL, texts[1].c_str());
  qvl::CopyBounded(entry.Include, texts[2].c_str());
  qvl::CopyBounded(entry.Exclude, texts[3].c_str());
  qvl::CopyBounded(entry.AltHost, texts[4].c_str());
  entry.External = flags & 1;
  entry.SameDir = (flags >> 1) & 1;
  entry.Images = (flags >> 2) & 1;
  entry.Other = (flags >> 3) & 1;
  int fileClass = -1;
  static_cast<void>(qvl::TestLink(texts[0].c_str(), entry, fileClass));  // any answer; the class is checked
  if (fileClass != qvl::FileClass(texts[0].c_str()) || fileClass < 0 || fileClass > 10) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::vector<std::string> texts = SplitAtNul(data + 1, size - 1);
  switch (selector % 3) {
    case 0: {
      const bool matched = qvl::MatchMask(texts[0].c_str(), texts[1].c_str());
      // A mask of the text itself, with no wildcards, always matches.
      if (texts[0].find_first_of("*?") == std::string::npos && !texts[0].empty() &&
          !qvl::MatchMask(texts[0].c_str(), texts[0].c_str())) {
        std::abort();
      }
      if (texts[1] == "*" && !matched) std::abort();
      break;
    }
    case 1:
      static_cast<void>(qvl::MatchMaskList(texts[0].c_str(), texts[1].c_str()));  // any answer, no fault
      break;
    default:
      FuzzTestLink(selector, texts);
      break;
  }
  return 0;
}
