// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/spilled_texts.h"

#include <algorithm>

namespace qvl {
namespace {
constexpr std::size_t kPieceBytes = 16 * 1024;
constexpr std::uint64_t kMaxLength = (1ULL << 23) - 1;
constexpr std::uint64_t kMaxOffset = (1ULL << 40) - 1;
}  // namespace

std::uint64_t SpilledTexts::Keep(std::string_view text) {
  if (!spillFailed_ && !spill_) spill_ = SpillFile::Create();
  if (!spill_) spillFailed_ = true;
  const std::uint64_t at = spill_ ? spill_->Size() : 0;
  // A text too long for a reference stays in memory; the texts after it
  // still go to the file.
  if (!spillFailed_ && text.size() <= kMaxLength && at <= kMaxOffset) {
    if (spill_->Append(text.data(), text.size())) return at << kLengthBits | text.size();
    // A full disk: this text and those after it stay in memory.
    spillFailed_ = true;
  }
  memory_.emplace_back(text);
  return kInMemory | (memory_.size() - 1);
}

std::uint32_t SpilledTexts::Add(std::string_view text) {
  slots_.push_back(Keep(text));
  return static_cast<std::uint32_t>(slots_.size() - 1);
}

void SpilledTexts::Replace(std::uint32_t number, std::string_view text) {
  if (recent_[number % kRecent].number == number) recent_[number % kRecent].number = UINT32_MAX;
  std::uint64_t& slot = slots_[number];
  if ((slot & kInMemory) != 0) {
    memory_[static_cast<std::size_t>(slot & ~kInMemory)] = std::string(text);
    return;
  }
  slot = Keep(text);
}

bool SpilledTexts::ReadInto(std::uint64_t slot, std::string& out) const {
  if ((slot & kInMemory) != 0) {
    out = memory_[static_cast<std::size_t>(slot & ~kInMemory)];
    return true;
  }
  const std::uint64_t at = slot >> kLengthBits;
  const std::size_t length = static_cast<std::size_t>(slot & kMaxLength);
  const bool inPiece = at >= pieceAt_ && at + length <= pieceAt_ + piece_.size();
  const bool next = at == lastEnd_;
  lastEnd_ = at + length;
  if (!inPiece && !next) {
    // A look-up out of order: just the text.
    out.resize(length);
    return spill_->ReadAt(at, out.data(), length);
  }
  if (!inPiece) {
    // Read in order (a save): the next texts follow this one.
    const std::uint64_t left = spill_->Size() - std::min(at, spill_->Size());
    piece_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, std::max(kPieceBytes, length))));
    pieceAt_ = at;
    if (piece_.size() < length || !spill_->ReadAt(at, piece_.data(), piece_.size())) {
      piece_.clear();
      return false;
    }
  }
  out.assign(piece_, static_cast<std::size_t>(at - pieceAt_), length);
  return true;
}

const std::string* SpilledTexts::ReadRecent(std::uint32_t number) const {
  Recent& recent = recent_[number % kRecent];
  if (recent.number != number) {
    recent.number = UINT32_MAX;
    if (!ReadInto(slots_[number], recent.text)) return nullptr;
    recent.number = number;
  }
  return &recent.text;
}

std::string SpilledTexts::Get(std::uint32_t number) const {
  const std::string* text = ReadRecent(number);
  return text != nullptr ? *text : std::string();
}

bool SpilledTexts::Equals(std::uint32_t number, std::string_view text) const {
  const std::uint64_t slot = slots_[number];
  if ((slot & kInMemory) == 0 && (slot & kMaxLength) != text.size()) return false;
  const std::string* stored = ReadRecent(number);
  return stored != nullptr && *stored == text;
}

void SpilledTexts::Clear() {
  slots_.clear();
  memory_.clear();
  piece_.clear();
  pieceAt_ = 0;
  lastEnd_ = UINT64_MAX;
  for (Recent& recent : recent_) recent.number = UINT32_MAX;
  // The scratch file's bytes are no text's any more; a new file starts empty.
  spill_.reset();
  spillFailed_ = false;
}

}  // namespace qvl
