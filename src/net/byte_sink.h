// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where decoded body bytes go: the local file, the next decoder, a test.
#include <cstddef>

namespace qvl {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when the bytes could not be taken; the body then fails.
  [[nodiscard]] virtual bool Put(const char* data, std::size_t size) = 0;
};

}  // namespace qvl
