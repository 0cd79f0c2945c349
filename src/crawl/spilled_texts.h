// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A numbered table of texts kept in a scratch file, for tables with a text
// per address of a site of millions (the validators, the addresses page
// links name): 8 bytes of memory per text. Texts are read back on demand;
// reads in order of the numbers come mostly from one buffered piece. When
// no scratch file can be had, or the disk fills, texts stay in memory.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/spill_file.h"

namespace qvl {

class SpilledTexts {
 public:
  SpilledTexts() = default;
  SpilledTexts(const SpilledTexts&) = delete;
  SpilledTexts& operator=(const SpilledTexts&) = delete;
  SpilledTexts(SpilledTexts&&) = default;
  SpilledTexts& operator=(SpilledTexts&&) = default;

  // The new text's number.
  std::uint32_t Add(std::string_view text);
  void Replace(std::uint32_t number, std::string_view text);
  // The text; empty when the scratch file does not give it back.
  [[nodiscard]] std::string Get(std::uint32_t number) const;
  // Whether text number is text, without keeping a copy.
  [[nodiscard]] bool Equals(std::uint32_t number, std::string_view text) const;
  [[nodiscard]] std::size_t Size() const { return slots_.size(); }
  void Clear();

 private:
  // Memory: kInMemory and the index into memory_. Disk: the offset in the
  // upper 40 bits, the length in the lower 23.
  static constexpr std::uint64_t kInMemory = 1ULL << 63;
  static constexpr int kLengthBits = 23;
  std::uint64_t Keep(std::string_view text);
  [[nodiscard]] bool ReadInto(std::uint64_t slot, std::string& out) const;

  std::deque<std::uint64_t> slots_;
  std::deque<std::string> memory_;
  std::unique_ptr<SpillFile> spill_;
  bool spillFailed_ = false;
  // The piece of the scratch file read last.
  mutable std::string piece_;
  mutable std::uint64_t pieceAt_ = 0;
  // Where the text read last ended: a read that starts there is in order.
  mutable std::uint64_t lastEnd_ = UINT64_MAX;
  // Texts read lately, by number: an update reads a page's or an address's
  // text again a moment later (asked, then answered).
  struct Recent {
    std::uint32_t number = UINT32_MAX;
    std::string text;
  };
  static constexpr std::size_t kRecent = 32;
  [[nodiscard]] const std::string* ReadRecent(std::uint32_t number) const;
  mutable std::array<Recent, kRecent> recent_;
};

}  // namespace qvl
