// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/link_memo.h"

#include <limits>

namespace qvl {

namespace {
// How far past the expected place a replay looks for the link it meets: a
// walk that met one link less or more than the first finds its way back.
constexpr std::size_t kLookAhead = 2;
// What a page's notes start with: a small page's links fit.
constexpr std::size_t kTextReserve = 2 * 1024;
constexpr std::size_t kLinksReserve = 16;
}  // namespace

void LinkMemo::StartNoting() {
  text_.clear();
  text_.reserve(kTextReserve);
  noted_.clear();
  noted_.reserve(kLinksReserve);
  next_ = 0;
  noting_ = true;
  replaying_ = false;
}

void LinkMemo::StartReplaying() {
  next_ = 0;
  noting_ = false;
  replaying_ = true;
}

bool LinkMemo::Matches(const Noted& noted, const LinkAsked& asked) const {
  return noted.mayFetch == asked.mayFetch && noted.assumedClass == asked.assumedClass &&
         noted.whole == asked.whole && TextOf(noted.found) == asked.found && TextOf(noted.base) == asked.base;
}

bool LinkMemo::Replay(const LinkAsked& asked, LinkReading& reading) {
  if (!replaying_) return false;
  for (std::size_t at = next_; at < noted_.size() && at <= next_ + kLookAhead; ++at) {
    const Noted& noted = noted_[at];
    if (!Matches(noted, asked)) continue;
    next_ = at + 1;
    reading.kind = noted.kind;
    reading.absolute = TextOf(noted.absolute);
    reading.tested = noted.tested;
    reading.admitted = noted.admitted;
    reading.fileClass = noted.fileClass;
    return true;
  }
  return false;
}

LinkMemo::Span LinkMemo::Keep(std::string_view text) {
  Span span;
  span.at = static_cast<std::uint32_t>(text_.size());
  span.length = static_cast<std::uint32_t>(text.size());
  text_.append(text);
  text_.push_back('\0');
  return span;
}

void LinkMemo::Note(const LinkAsked& asked, const LinkReading& reading) {
  if (!noting_) return;
  // Offsets are 32-bit: a page whose links' texts pass that is read anew.
  constexpr std::size_t kMaximum = std::numeric_limits<std::uint32_t>::max() / 2;
  if (text_.size() + asked.found.size() + asked.base.size() + reading.absolute.size() + 3 > kMaximum) return;
  Noted noted;
  noted.found = Keep(asked.found);
  // The base seldom changes within a page: its text is kept once.
  if (!noted_.empty() && TextOf(noted_.back().base) == asked.base) {
    noted.base = noted_.back().base;
  } else {
    noted.base = Keep(asked.base);
  }
  noted.absolute = Keep(reading.absolute);
  noted.assumedClass = asked.assumedClass;
  noted.fileClass = reading.fileClass;
  noted.kind = reading.kind;
  noted.mayFetch = asked.mayFetch;
  noted.whole = asked.whole;
  noted.tested = reading.tested;
  noted.admitted = reading.admitted;
  noted_.push_back(noted);
}

}  // namespace qvl
