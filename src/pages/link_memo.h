// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a walk found of each link before the registry was asked: the link
// read as a browser reads it, resolved, and tested against the entry's
// rules. The first step of a two-step scan notes it link by link; the
// second walks the same bytes and takes each back in the same order rather
// than work it out again. A link met otherwise (another text, another base)
// is worked out anew, so what is written never hangs on the notes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvl {

struct LinkReading {
  enum class Kind : std::uint8_t { Unchanged, LeftAsItIs, Resolved };
  Kind kind = Kind::Unchanged;
  // When Resolved; its data() ends in a NUL.
  std::string_view absolute;
  // The entry's rules, asked only of a resolved link that may be fetched.
  bool tested = false;
  bool admitted = false;
  int fileClass = 0;
};

// What a reading depends on besides the page (the same for the whole walk).
// found and base end in a NUL.
struct LinkAsked {
  std::string_view found;
  std::string_view base;
  bool mayFetch = false;
  int assumedClass = -1;
  bool whole = false;  // read whole (TargetOfLinkText), not into a buffer
};

class LinkMemo {
 public:
  // From now on each reading is noted (what was noted before is gone).
  void StartNoting();
  // From now on readings are taken back from the first one noted.
  void StartReplaying();

  // The reading noted for this link at this place in the walk; false when
  // none is (not replaying, or the walk met another link there).
  [[nodiscard]] bool Replay(const LinkAsked& asked, LinkReading& reading);
  void Note(const LinkAsked& asked, const LinkReading& reading);

 private:
  // A text in text_: its start and length (a NUL follows it).
  struct Span {
    std::uint32_t at = 0;
    std::uint32_t length = 0;
  };
  struct Noted {
    Span found;
    Span base;
    Span absolute;
    int assumedClass = -1;
    int fileClass = 0;
    LinkReading::Kind kind = LinkReading::Kind::Unchanged;
    bool mayFetch = false;
    bool whole = false;
    bool tested = false;
    bool admitted = false;
  };
  bool Matches(const Noted& noted, const LinkAsked& asked) const;
  std::string_view TextOf(Span span) const { return std::string_view(text_).substr(span.at, span.length); }
  Span Keep(std::string_view text);

  // Every noted text, one after another: one allocation for the page.
  std::string text_;
  std::vector<Noted> noted_;
  std::size_t next_ = 0;
  bool noting_ = false;
  bool replaying_ = false;
};

}  // namespace qvl
