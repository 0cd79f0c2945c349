// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/page_scan.h"

#include <cstddef>

#include "common/bounded.h"
#include "pages/html_scanner.h"
#include "pages/stylesheet_links.h"

namespace qvl {

namespace {

// The first step's registry: lists each call; no link is placed, so every
// one points at the web in a copy nobody keeps.
class ListingRegistry final : public LinkRegistry {
 public:
  explicit ListingRegistry(std::vector<PageLink>& links) : links_(links) {}
  bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex, LinkPlace&) override {
    links_.push_back(PageLink{absolute, false, level, notHtml, entryIndex});
    return false;
  }
  void NoteLinkLeftAsItIs(const char* link) override { links_.push_back(PageLink{link, true, 0, false, 0}); }

 private:
  std::vector<PageLink>& links_;
};

// The second step's registry: answers each call from the list, checking
// that the walk meets the same links in the same order.
class AnsweringRegistry final : public LinkRegistry {
 public:
  AnsweringRegistry(const std::vector<PageLink>& links, const std::vector<PageLinkAnswer>& answers)
      : links_(links), answers_(answers) {}

  bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex,
                    LinkPlace& place) override {
    const PageLink* link = Next(false, absolute);
    if (link == nullptr || link->level != level || link->notHtml != notHtml ||
        link->entryIndex != entryIndex) {
      same_ = false;
      return false;
    }
    const PageLinkAnswer& answer = answers_[next_ - 1];
    CopyBounded(place.localName, answer.localName.c_str());
    CopyBounded(place.address, answer.address.c_str());
    return answer.recorded;
  }
  void NoteLinkLeftAsItIs(const char* link) override {
    if (Next(true, link) == nullptr) same_ = false;
  }
  bool Same() const { return same_ && next_ == links_.size(); }

 private:
  const PageLink* Next(bool leftAsItIs, const char* address) {
    if (!same_ || next_ >= links_.size() || next_ >= answers_.size()) return nullptr;
    const PageLink& link = links_[next_++];
    return link.leftAsItIs == leftAsItIs && link.address == address ? &link : nullptr;
  }

  const std::vector<PageLink>& links_;
  const std::vector<PageLinkAnswer>& answers_;
  std::size_t next_ = 0;
  bool same_ = true;
};

DownloadWalk WalkOf(ScanSubject subject) { return subject == ScanSubject::Page ? WalkPage : WalkStylesheet; }

}  // namespace

PageScan::PageScan(const PageContext& context, ScanSubject subject) : steps_(context, WalkOf(subject)) {}

bool PageScan::ReadLinks() {
  links_.clear();
  if (!steps_.Open()) return false;
  ListingRegistry listing(links_);
  steps_.ReadLinks(&listing);
  return true;
}

bool PageScan::Write(const std::vector<PageLinkAnswer>& answers) {
  if (!steps_.Walkable()) return true;
  AnsweringRegistry answering(links_, answers);
  steps_.Write(&answering);
  return answering.Same();
}

void RegisterPageLinks(const std::vector<PageLink>& links, LinkRegistry& registry,
                       std::vector<PageLinkAnswer>& answers) {
  answers.assign(links.size(), PageLinkAnswer{});
  for (std::size_t i = 0; i < links.size(); ++i) {
    const PageLink& link = links[i];
    if (link.leftAsItIs) {
      registry.NoteLinkLeftAsItIs(link.address.c_str());
      continue;
    }
    LinkPlace place;
    PageLinkAnswer& answer = answers[i];
    answer.recorded =
        registry.RegisterLink(link.address.c_str(), link.level, link.notHtml, link.entryIndex, place);
    answer.localName = place.localName;
    answer.address = place.address;
  }
}

}  // namespace qvl
