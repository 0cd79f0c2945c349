// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hash index of record numbers for tables of millions of records: open
// addressing, one 8-byte slot per entry (the key's 32-bit hash and the
// number) instead of a node, a copy of the key and a list per key. The
// caller keeps the keys: a lookup hands it every number stored under the
// same hash, and the caller tells which truly match.
#include <cstdint>
#include <string_view>
#include <vector>

namespace qvl {

class RecordIndex {
 public:
  [[nodiscard]] static std::uint32_t Hash(std::string_view key);

  // Adds number under hash; a pair already there is not added twice.
  void Insert(std::uint32_t hash, std::uint32_t number);
  // Removes the pair, when it is there.
  void Erase(std::uint32_t hash, std::uint32_t number);
  void Clear();
  void Reserve(std::size_t entries);

  // Calls visit(number) for every number stored under hash, in no order,
  // until visit returns true.
  template <typename Visit>
  void ForEach(std::uint32_t hash, Visit&& visit) const {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.number == kFree) return;
      if (slot.number != kGone && slot.hash == hash && visit(slot.number)) return;
    }
  }

 private:
  static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
  static constexpr std::uint32_t kGone = 0xFFFFFFFEu;
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number = kFree;
  };
  void Rehash(std::size_t slots);

  std::vector<Slot> slots_;
  // Entries and the slots of removed ones: both lengthen the probes.
  std::size_t entries_ = 0;
  std::size_t gone_ = 0;
};

}  // namespace qvl
