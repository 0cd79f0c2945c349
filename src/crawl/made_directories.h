// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The directories of the copy this crawl made, or found in place and
// confined to the base directory: the next file in one of them needs no
// walk down to it (a walk costs a system call or two for each level).
// Forgotten when a file fails to be stored, since its directory may have
// gone; bounded, so a site of a million directories does not keep them all.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace qvl {

class MadeDirectories {
 public:
  static constexpr std::size_t kMaximum = 4096;

  [[nodiscard]] bool Contains(std::string_view directory) const {
    return known_.find(directory) != known_.end();
  }
  void Add(std::string_view directory) {
    if (known_.size() >= kMaximum) known_.clear();
    known_.emplace(directory);
  }
  void Forget() { known_.clear(); }

 private:
  // Looked up by view: no string is made for the look.
  struct Hash {
    // The standard library looks for this name.
    using is_transparent = void;  // NOLINT(readability-identifier-naming)
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> known_;
};

}  // namespace qvl
