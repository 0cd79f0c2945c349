// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/page_scan.h"

#include <cstddef>

#include "common/bounded.h"
#include "pages/html_scanner.h"
#include "pages/stylesheet_links.h"

namespace qvl {

namespace {

// The first step's registry: lists each call; no link is placed, so every
// one points at the web in a copy nobody keeps. The addresses go to text,
// and each link's view of its own is set once the walk is over (the text
// moves while it grows).
class ListingRegistry final : public LinkRegistry {
 public:
  ListingRegistry(std::vector<PageLink>& links, std::string& text) : links_(links), text_(text) {}
  bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex, LinkPlace&) override {
    List(absolute, PageLink{{}, false, level, notHtml, entryIndex});
    return false;
  }
  void NoteLinkLeftAsItIs(const char* link) override { List(link, PageLink{{}, true, 0, false, 0}); }

  void SetAddresses() {
    for (std::size_t i = 0; i < links_.size(); ++i) {
      links_[i].address = std::string_view(text_).substr(starts_[i], starts_[i + 1] - starts_[i] - 1);
    }
  }

 private:
  void List(const char* address, const PageLink& link) {
    if (starts_.empty()) starts_.push_back(0);
    text_.append(address);
    text_.push_back('\0');
    starts_.push_back(text_.size());
    links_.push_back(link);
  }

  std::vector<PageLink>& links_;
  std::string& text_;
  std::vector<std::size_t> starts_;  // where each address begins, and the end
};

// The second step's registry: answers each call from the list, checking
// that the walk meets the same links in the same order.
class AnsweringRegistry final : public LinkRegistry {
 public:
  AnsweringRegistry(const std::vector<PageLink>& links, const PageLinkAnswers& answers)
      : links_(links), answers_(answers) {}

  bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex,
                    LinkPlace& place) override {
    const PageLink* link = Next(false, absolute);
    if (link == nullptr || link->level != level || link->notHtml != notHtml ||
        link->entryIndex != entryIndex) {
      same_ = false;
      return false;
    }
    const std::size_t answer = next_ - 1;
    CopyBounded(place.localName, answers_.LocalName(answer));
    CopyBounded(place.address, answers_.Address(answer));
    return answers_.Recorded(answer);
  }
  void NoteLinkLeftAsItIs(const char* link) override {
    if (Next(true, link) == nullptr) same_ = false;
  }
  bool Same() const { return same_ && next_ == links_.size(); }

 private:
  const PageLink* Next(bool leftAsItIs, const char* address) {
    if (!same_ || next_ >= links_.size() || next_ >= answers_.Size()) return nullptr;
    const PageLink& link = links_[next_++];
    return link.leftAsItIs == leftAsItIs && link.address == address ? &link : nullptr;
  }

  const std::vector<PageLink>& links_;
  const PageLinkAnswers& answers_;
  std::size_t next_ = 0;
  bool same_ = true;
};

DownloadWalk WalkOf(ScanSubject subject) { return subject == ScanSubject::Page ? WalkPage : WalkStylesheet; }

}  // namespace

PageScan::PageScan(const PageContext& context, ScanSubject subject) : steps_(context, WalkOf(subject)) {}

bool PageScan::ReadLinks() {
  links_.clear();
  linkText_.clear();
  if (!steps_.Open()) return false;
  ListingRegistry listing(links_, linkText_);
  steps_.ReadLinks(&listing);
  listing.SetAddresses();
  return true;
}

bool PageScan::Write(const PageLinkAnswers& answers) {
  if (!steps_.Walkable()) return true;
  AnsweringRegistry answering(links_, answers);
  steps_.Write(&answering);
  return answering.Same();
}

void PageLinkAnswers::Clear() {
  entries_.clear();
  text_.clear();
}

void PageLinkAnswers::Add(bool recorded, const char* localName, const char* address) {
  Entry entry;
  entry.recorded = recorded;
  entry.localName = text_.size();
  text_.append(localName);
  text_.push_back('\0');
  entry.address = text_.size();
  text_.append(address);
  text_.push_back('\0');
  entries_.push_back(entry);
}

void RegisterPageLinks(const std::vector<PageLink>& links, LinkRegistry& registry, PageLinkAnswers& answers) {
  answers.Clear();
  for (const PageLink& link : links) {
    if (link.leftAsItIs) {
      registry.NoteLinkLeftAsItIs(link.address.data());
      answers.Add(false, "", "");
      continue;
    }
    LinkPlace place;
    const bool recorded =
        registry.RegisterLink(link.address.data(), link.level, link.notHtml, link.entryIndex, place);
    answers.Add(recorded, place.localName, place.address);
  }
}

}  // namespace qvl
