// SPDX-License-Identifier: GPL-3.0-or-later
// The record beside a kept part on arbitrary file contents: what reads as
// a record keeps its limits and writes back to the same bytes.
#include <cstdint>
#include <string_view>

#include "crawl/resume_part.h"
#include "net/content_range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<qvl::PartRecord> record = qvl::ParsePartRecord(text);
  if (!record) return 0;
  if (record->url.empty() || (record->etag.empty() && record->lastModified.empty()) ||
      (!record->etag.empty() && !qvl::IsStrongEtag(record->etag)) || record->total < -1) {
    __builtin_trap();
  }
  const std::string again = qvl::FormatPartRecord(*record);
  if (qvl::ParsePartRecord(again) != record) __builtin_trap();
  return 0;
}
