// SPDX-License-Identifier: GPL-3.0-or-later
// E-mail collection over arbitrary page text: every address kept must be
// valid, held once, and the set must stay in byte order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pages/email_collector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvl::EmailCollector collector(true);
  // Two runs from one input, so the set also sees repeats across runs.
  const std::size_t half = size / 2;
  qvl::CollectEmails(collector, reinterpret_cast<const char*>(data), half);
  qvl::CollectEmails(collector, reinterpret_cast<const char*>(data), size);

  if (collector.count != collector.addresses.Count()) std::abort();
  const char* previous = nullptr;
  for (int i = 0; i < collector.addresses.Count(); ++i) {
    const char* address = collector.addresses.Get(i);
    if (!qvl::IsValidEmail(address) || std::strlen(address) > qvl::kMaxEmailCandidate) std::abort();
    if (previous != nullptr && std::strcmp(previous, address) >= 0) std::abort();
    previous = address;
  }

  const std::string whole(reinterpret_cast<const char*>(data), size);
  if (qvl::IsValidEmail(whole.c_str()) && whole.find('@') == std::string::npos) std::abort();
  return 0;
}
