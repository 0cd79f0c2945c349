// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/record_index.h"

#include <utility>

namespace qvl {

namespace {
// A table is never fuller than 7 in 10, so that probes stay short.
bool TooFull(std::size_t taken, std::size_t slots) { return taken * 10 >= slots * 7; }
}  // namespace

std::uint32_t RecordIndex::Hash(std::string_view key) {
  // 64-bit FNV-1a folded to 32 bits: stable, and good on short texts.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

void RecordIndex::Insert(std::uint32_t hash, std::uint32_t number) {
  if (TooFull(entries_ + gone_ + 1, slots_.size())) {
    std::size_t size = slots_.empty() ? 16 : slots_.size();
    while (TooFull(entries_ + 1, size)) size *= 2;
    Rehash(size);
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t reuse = slots_.size();
  std::size_t at = hash & mask;
  for (;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.number == kFree) break;
    if (slot.number == kGone) {
      if (reuse == slots_.size()) reuse = at;
    } else if (slot.hash == hash && slot.number == number) {
      return;
    }
  }
  if (reuse != slots_.size()) {
    at = reuse;
    --gone_;
  }
  slots_[at] = Slot{hash, number};
  ++entries_;
}

void RecordIndex::Erase(std::uint32_t hash, std::uint32_t number) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.number == kFree) return;
    if (slot.number == number && slot.hash == hash) {
      slot.number = kGone;
      --entries_;
      ++gone_;
      return;
    }
  }
}

void RecordIndex::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  entries_ = 0;
  gone_ = 0;
}

void RecordIndex::Reserve(std::size_t entries) {
  std::size_t size = slots_.empty() ? 16 : slots_.size();
  while (TooFull(entries + 1, size)) size *= 2;
  if (size > slots_.size()) Rehash(size);
}

void RecordIndex::Rehash(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  entries_ = 0;
  gone_ = 0;
  const std::size_t mask = slots - 1;
  for (const Slot& slot : old) {
    if (slot.number == kFree || slot.number == kGone) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].number != kFree) at = (at + 1) & mask;
    slots_[at] = slot;
    ++entries_;
  }
}

}  // namespace qvl
