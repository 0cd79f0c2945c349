// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The target record of every local link of every stored page, page after
// page, for the ending's broken-link count and mending. A large site has
// tens of millions of them and they are read once, at the end: completed
// pages go to a scratch file, only the page being scanned stays in memory.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/spill_file.h"

namespace qvl {

class LinkRuns {
 public:
  // The links added from now on start a new run, even for the same page.
  void BeginRun() { CloseRun(); }
  void Add(std::int32_t page, std::int32_t target);
  // The links added since BeginRun are gone.
  void DropOpenRun() {
    open_.clear();
    openPage_ = -1;
  }

  // visit(page, target) for every link, in the order added. False when the
  // scratch file could not be read back whole: the links from the failed
  // read on that lay there were not visited (those still in memory were).
  template <typename Visit>
  [[nodiscard]] bool ForEach(Visit&& visit) const {
    Reader spilled;
    const bool whole = ReadSpilled([&](const std::vector<std::uint32_t>& chunk) {
      for (const std::uint32_t word : chunk) spilled.Take(word, visit);
    });
    // The runs in memory begin with a page, wherever the file's stopped.
    Reader inMemory;
    for (const std::uint32_t word : pending_) inMemory.Take(word, visit);
    for (const std::int32_t target : open_) visit(openPage_, target);
    return whole;
  }

 private:
  // A run is its page, its count and the targets, each a 32-bit word.
  struct Reader {
    int stage = 0;  // 0: page next, 1: count next, 2: targets
    std::int32_t page = -1;
    std::uint32_t left = 0;
    template <typename Visit>
    void Take(std::uint32_t word, Visit& visit) {
      if (stage == 0) {
        page = static_cast<std::int32_t>(word);
        stage = 1;
      } else if (stage == 1) {
        left = word;
        stage = left == 0 ? 0 : 2;
      } else {
        visit(page, static_cast<std::int32_t>(word));
        if (--left == 0) stage = 0;
      }
    }
  };
  void CloseRun();
  void Spill();
  template <typename Words>
  [[nodiscard]] bool ReadSpilled(const Words& words) const {
    if (!spill_) return true;
    std::vector<std::uint32_t> chunk;
    for (std::uint64_t at = 0; at < spill_->Size();) {
      const std::uint64_t left = (spill_->Size() - at) / sizeof(std::uint32_t);
      chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kSpillWords)));
      // Whole words are all the file ever holds: a shorter rest is damage.
      if (chunk.empty() || !ReadWords(at, chunk)) return false;
      words(chunk);
      at += chunk.size() * sizeof(std::uint32_t);
    }
    return true;
  }
  [[nodiscard]] bool ReadWords(std::uint64_t at, std::vector<std::uint32_t>& chunk) const;

  static constexpr std::size_t kSpillWords = 4 * 1024;
  std::int32_t openPage_ = -1;
  std::vector<std::int32_t> open_;
  // Closed runs not yet on disk; all of them when no scratch file can be
  // had (memory then, rather than losing the count).
  std::vector<std::uint32_t> pending_;
  std::unique_ptr<SpillFile> spill_;
  bool spillFailed_ = false;
};

}  // namespace qvl
