// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file side of scanning a download into its stored copy, shared by the
// page and the stylesheet scanners: open both files, let a walk copy the
// bytes, give the copy the download's date, and leave no stored file when
// the walk was cancelled or the copy could not be written in full.
#include <cstdio>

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
DownloadScan ScanDownload(const PageContext& context, DownloadWalk walk);

// Whether the crawl was cancelled (the flag may be set from another thread).
bool ScanCancelled(const PageContext& context);

}  // namespace qvl
