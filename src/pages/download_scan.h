// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file side of scanning a download into its stored copy, shared by the
// page and the stylesheet scanners: open both files, let a walk copy the
// bytes, give the copy the download's date, and leave no stored file when
// the walk was cancelled or the copy could not be written in full.
#include <cstdio>
#include <memory>

#include "pages/link_memo.h"
#include "pages/page_context.h"

namespace qvl {

// Copies input into context.output; false when the crawl was cancelled on
// the way. The context it gets has its working storage set.
using DownloadWalk = bool (*)(std::FILE* input, PageContext& context);

// How a scan of a download went: whether its input could be read, and why
// the input or the stored copy failed, where known.
struct [[nodiscard]] DownloadScan {
  bool read = false;
  int error = 0;  // the errno of the open or write that failed; 0: none did
  explicit operator bool() const { return read; }
};

// Not read when the input cannot be opened. When the output cannot be
// opened nothing is written and the input still counts as read; when it
// cannot be written whole it is removed. The error says why in both cases.
// The links go to context.registry as the walk meets them.
DownloadScan ScanDownload(const PageContext& context, DownloadWalk walk);

// ScanDownload in steps that touch nothing of the crawl but the registry
// each walk is given: the download and its stored file are opened, its
// links may be read in a walk that writes nothing, and the stored copy is
// written in a walk of its own.
class DownloadSteps {
 public:
  DownloadSteps(const PageContext& context, DownloadWalk walk);
  ~DownloadSteps();
  DownloadSteps(const DownloadSteps&) = delete;
  DownloadSteps& operator=(const DownloadSteps&) = delete;

  // False when the input cannot be opened. Clears the title; opens the
  // stored file unless only a changed copy is to be written.
  [[nodiscard]] bool Open();
  // False when there is nothing to walk: the input or the stored file could
  // not be opened (no link is handed on then).
  bool Walkable() const;
  // A walk that writes nothing; each link goes to registry. Title and
  // e-mail addresses are left to Write.
  void ReadLinks(LinkRegistry* registry);
  // The walk that writes the stored copy, from the start of the input.
  void Write(LinkRegistry* registry);
  // How it went so far, as ScanDownload says it.
  DownloadScan Result() const;

 private:
  struct Files;
  PageContext context_;
  DownloadWalk walk_;
  // What the links read as in ReadLinks, for Write to take back.
  LinkMemo memo_;
  std::unique_ptr<Files> files_;
  int error_ = 0;
};

// Whether the crawl was cancelled (the flag may be set from another thread).
bool ScanCancelled(const PageContext& context);

}  // namespace qvl
