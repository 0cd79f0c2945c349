// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a typed starting address is one the crawl can fetch, with the
// reason when it is not, so that a dialog can refuse it in words instead of
// letting the crawl fail on it later.
namespace qvl {

// nullptr for an address the crawl accepts: "http://", "https://" or "www."
// (any case), a host, an optional port from 1 to 65535, no blank or
// control character. Otherwise the reason, as a sentence.
[[nodiscard]] const char* StartingAddressProblem(const char* address);

}  // namespace qvl
