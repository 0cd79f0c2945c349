// SPDX-License-Identifier: GPL-3.0-or-later
// Resolves an arbitrary link against an arbitrary base: the input's first
// line is the base, the rest the link.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bounded.h"
#include "url/url.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string base = input.substr(0, cut == std::string::npos ? size / 2 : cut);
  const std::string link = input.substr(cut == std::string::npos ? size / 2 : cut + 1);

  char out[qvl::kUrlSize];
  qvl::ResolveUrl(out, link.c_str(), base.c_str());
  Check(std::strlen(out) < qvl::kUrlSize);

  // Resolving in place must give the same as resolving into a fresh buffer.
  char inPlace[qvl::kUrlSize];
  qvl::CopyBounded(inPlace, link.c_str(), sizeof inPlace);
  char expected[qvl::kUrlSize];
  qvl::ResolveUrl(expected, inPlace, base.c_str());
  qvl::ResolveUrl(inPlace, inPlace, base.c_str());
  Check(std::strcmp(inPlace, expected) == 0);

  // The form without buffers agrees wherever the buffers hold it all (a
  // fragment, which they may cut, aside).
  char whole[qvl::kUrlSize];
  if (qvl::ResolveUrlWhole(whole, link.c_str(), base.c_str())) {
    const std::string text = qvl::ResolveUrlText(link.c_str(), base.c_str());
    const std::string fixed = whole;
    Check(text.substr(0, text.find('#')) == fixed.substr(0, fixed.find('#')));
  }

  char key[qvl::kUrlSize];
  qvl::UrlKey(key, out);
  Check(std::strlen(key) <= std::strlen(out));
  Check(std::strchr(key, '#') == nullptr);

  char merged[qvl::kUrlPathSize];
  qvl::MergeRelativePath(merged, base.c_str(), link.c_str());
  Check(std::strlen(merged) < qvl::kUrlPathSize);
  return 0;
}
