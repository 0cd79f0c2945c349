// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Collects what a decoder hands on, so a test can compare it as text.
#include <cstddef>
#include <string>

#include "net/byte_sink.h"

namespace qvl {

struct StringSink final : ByteSink {
  bool Put(const char* data, std::size_t size) override {
    text.append(data, size);
    return true;
  }
  std::string text;
};

}  // namespace qvl
