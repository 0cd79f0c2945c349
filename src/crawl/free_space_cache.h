// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The free space of the crawl's directories, asked of the system at most
// every few milliseconds. The answer costs the kernel a sum over counters of
// every processor, which one look per address makes a noticeable share of
// an update; a disk does not fill up within the interval.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qvl {

class FreeSpaceCache {
 public:
  // ask answers as FreeMegabytes does; now is the crawl's clock in ms.
  FreeSpaceCache(std::function<long(const char*)> ask, std::function<std::uint32_t()> now)
      : ask_(std::move(ask)), now_(std::move(now)) {}
  [[nodiscard]] long FreeMegabytes(const char* directory);

  static constexpr std::uint32_t kFreshMs = 50;

 private:
  struct Answer {
    std::string directory;
    long megabytes = -1;
    std::uint32_t askedAt = 0;
  };
  std::function<long(const char*)> ask_;
  std::function<std::uint32_t()> now_;
  std::vector<Answer> answers_;
};

}  // namespace qvl
