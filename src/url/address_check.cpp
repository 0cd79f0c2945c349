// SPDX-License-Identifier: GPL-3.0-or-later
#include "url/address_check.h"

#include <cstring>

#include "url/url.h"

namespace qvl {

namespace {

bool HasBlankOrControl(const char* text) {
  for (const char* p = text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c <= ' ' || c == 0x7F) return true;
  }
  return false;
}

// The port after the host's colon: digits only, 1 to 65535.
bool PortIsValid(const char* digits) {
  if (digits[0] == '\0') return false;
  long value = 0;
  for (const char* p = digits; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > 65535) return false;
  }
  return value >= 1;
}

}  // namespace

const char* StartingAddressProblem(const char* address) {
  if (address[0] == '\0') return "Type the address of a web page, for example https://www.example.com/.";
  if (HasBlankOrControl(address)) return "An address cannot hold blanks; write a blank in it as %20.";
  char hostPort[kHostSize];
  if (!SplitWebAddress(address, hostPort, nullptr, nullptr)) {
    return std::strstr(address, "://") != nullptr ? "Only http:// and https:// addresses can be copied."
                                                  : "An address starts with http://, https:// or www.";
  }
  // A query or fragment right after the host ends the host too.
  hostPort[std::strcspn(hostPort, "?#")] = '\0';
  // An IPv6 literal is bracketed; its port follows the "]".
  const char* close = hostPort[0] == '[' ? std::strchr(hostPort, ']') : nullptr;
  if (hostPort[0] == '[' && close == nullptr) return "The server's IPv6 address lacks its closing \"]\".";
  const char* colon = std::strchr(close != nullptr ? close : hostPort, ':');
  const std::size_t hostLength =
      colon != nullptr ? static_cast<std::size_t>(colon - hostPort) : std::strlen(hostPort);
  if (hostLength == 0 || (close != nullptr && hostLength <= 2)) return "The address names no server.";
  if (close != nullptr && close + 1 != colon && close[1] != '\0') return "The server's name is not valid.";
  if (std::strchr(hostPort, '@') != nullptr) {
    return "Put the user name and password in the fields below, not in the address.";
  }
  if (colon != nullptr && !PortIsValid(colon + 1))
    return "The port after \":\" must be a number from 1 to 65535.";
  return nullptr;
}

}  // namespace qvl
