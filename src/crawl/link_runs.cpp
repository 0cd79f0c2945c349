// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/link_runs.h"

#include "common/little_endian.h"

namespace qvl {

void LinkRuns::Add(std::int32_t page, std::int32_t target) {
  if (page != openPage_) {
    CloseRun();
    openPage_ = page;
  }
  open_.push_back(target);
}

void LinkRuns::CloseRun() {
  if (!open_.empty()) {
    pending_.push_back(static_cast<std::uint32_t>(openPage_));
    pending_.push_back(static_cast<std::uint32_t>(open_.size()));
    for (const std::int32_t target : open_) pending_.push_back(static_cast<std::uint32_t>(target));
  }
  open_.clear();
  openPage_ = -1;
  if (pending_.size() >= kSpillWords) Spill();
}

void LinkRuns::Spill() {
  if (spillFailed_) return;
  if (!spill_) spill_ = SpillFile::Create();
  if (!spill_) {
    spillFailed_ = true;
    return;
  }
  std::vector<unsigned char> bytes(pending_.size() * sizeof(std::uint32_t));
  for (std::size_t i = 0; i < pending_.size(); ++i) PutLe32(&bytes[i * sizeof(std::uint32_t)], pending_[i]);
  // A disk that takes no more leaves the rest in memory.
  if (!spill_->Append(bytes.data(), bytes.size())) {
    spillFailed_ = true;
    return;
  }
  pending_.clear();
}

bool LinkRuns::ReadWords(std::uint64_t at, std::vector<std::uint32_t>& chunk) const {
  std::vector<unsigned char> bytes(chunk.size() * sizeof(std::uint32_t));
  if (!spill_->ReadAt(at, bytes.data(), bytes.size())) return false;
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = GetLe32(&bytes[i * sizeof(std::uint32_t)]);
  return true;
}

}  // namespace qvl
