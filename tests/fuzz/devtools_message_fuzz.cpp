// SPDX-License-Identifier: GPL-3.0-or-later
// What the browser writes on its DevTools pipe, split into messages in
// pieces of varying size and parsed as the renderer parses them: no input
// may throw, crash or let a message past the size limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#define JSON_NOEXCEPTION 1
#include <nlohmann/json.hpp>

#include "render/devtools_pipe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::size_t kLimit = 4096;
  qvl::MessageFramer framer(kLimit);
  std::vector<std::string> messages;
  // The first byte picks the piece size, as reads of a pipe would cut it.
  const std::size_t piece = 1 + data[0] % 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  for (std::size_t at = 0; at < size - 1; at += piece) {
    framer.Feed(bytes + at, std::min(piece, size - 1 - at), messages);
  }
  for (const std::string& message : messages) {
    if (message.size() > kLimit) std::abort();
    const nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
    if (parsed.is_object()) {
      const auto id = parsed.find("id");
      if (id != parsed.end() && id->is_number_integer()) static_cast<void>(id->get<long long>());
      const auto method = parsed.find("method");
      if (method != parsed.end() && method->is_string()) static_cast<void>(method->get<std::string>());
    }
    static_cast<void>(parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  return 0;
}
