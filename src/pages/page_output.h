// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the scanner and the link rewriter write the stored page.
#include <cstddef>

namespace qvl {

class PageOutput {
 public:
  virtual ~PageOutput() = default;
  // Write errors are not reported; the page is simply shorter.
  virtual void Write(const char* data, std::size_t length) = 0;
};

}  // namespace qvl
