// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/free_space_cache.h"

namespace qvl {

long FreeSpaceCache::FreeMegabytes(const char* directory) {
  const std::uint32_t now = now_();
  for (Answer& answer : answers_) {
    if (answer.directory != directory) continue;
    if (now - answer.askedAt >= kFreshMs) {
      answer.megabytes = ask_(directory);
      answer.askedAt = now;
    }
    return answer.megabytes;
  }
  answers_.push_back(Answer{directory, ask_(directory), now});
  return answers_.back().megabytes;
}

}  // namespace qvl
