// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The noun a count takes in the texts we show: one for exactly 1, the
// other for every other count ("1 address", "0 addresses", "1 of 1 address").
namespace qvl {

[[nodiscard]] constexpr const char* CountNoun(long long count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

}  // namespace qvl
