// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copies a downloaded HTML page into its stored file, cutting the byte
// stream into text runs and tags: each tag goes through the link rewriter,
// text and tags are offered to the e-mail collector, and the text after a
// bare TITLE tag becomes the page's title. Not a full HTML parser: every "<"
// in text starts a tag and every ">" inside a tag ends it, except inside a
// quoted attribute value and inside the content of a script, a comment and
// the other elements a browser reads as plain text (raw_text.h), which is
// copied unchanged.
#include <cstddef>
#include <cstdio>

#include "pages/download_scan.h"
#include "pages/page_context.h"

namespace qvl {

// Not read when the input cannot be opened. When the output cannot be
// opened nothing is written and no link is handed on, and the input still
// counts as read; the result's error says why either failed. The stored file gets the input's date; a
// cancelled scan, and one whose output could not be written in full, leaves no stored file. context.title
// (when given) holds the title or stays empty.
DownloadScan ScanPage(const PageContext& context);

// The walk of ScanPage (a DownloadWalk): copies input into context.output;
// false when the crawl was cancelled on the way.
[[nodiscard]] bool WalkPage(std::FILE* input, PageContext& context);

// Scans markup held in memory (an IFRAME's srcdoc) into context.output as a
// page of its own; links resolve as context says.
void ScanMarkup(const char* data, std::size_t length, PageContext& context);

}  // namespace qvl
