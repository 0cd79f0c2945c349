// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/request_extras.h"

#include <ctime>
#include <utility>

#include "common/ascii.h"
#include "net/cookie_jar.h"
#include "net/http_request.h"
#include "url/url.h"

namespace qvl {
namespace {

bool IsTokenChar(char c) {
  static constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
  return IsAlphaChar(c) || IsDigitChar(c) || kMarks.find(c) != std::string_view::npos;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCaseN(a.data(), b.data(), a.size()) == 0;
}

std::string_view NameOf(std::string_view line) { return line.substr(0, line.find(':')); }

// Removes the header lines named name from a request text (never its
// request line).
void RemoveLines(std::string& buffer, std::string_view name) {
  std::size_t start = buffer.find("\r\n");
  while (start != std::string::npos && start + 2 < buffer.size()) {
    const std::size_t line = start + 2;
    const std::size_t end = buffer.find("\r\n", line);
    if (end == std::string::npos || end == line) return;
    if (SameName(NameOf(std::string_view(buffer).substr(line, end - line)), name)) {
      buffer.erase(line, end + 2 - line);
    } else {
      start = end;
    }
  }
}

void AddLine(std::string& buffer, std::string_view name, std::string_view value) {
  RemoveLines(buffer, name);
  // Before the blank line that ends the header.
  buffer.resize(buffer.size() - 2);
  buffer += name;
  buffer += ": ";
  buffer += value;
  buffer += "\r\n\r\n";
}

std::string HostOf(const char* url) {
  char host[kHostNameSize] = "";
  int port = 0;
  WebHostAndPort(url, host, &port);
  return host;
}

}  // namespace

HeaderCheck CheckHeaderLine(std::string_view line) {
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return HeaderCheck::LineBreak;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return HeaderCheck::NoColon;
  const std::string_view name = line.substr(0, colon);
  if (name.empty()) return HeaderCheck::BadName;
  for (char c : name) {
    if (!IsTokenChar(c)) return HeaderCheck::BadName;
  }
  for (std::string_view framing : {"Host", "Content-Length", "Transfer-Encoding", "Connection"}) {
    if (SameName(name, framing)) return HeaderCheck::Reserved;
  }
  return HeaderCheck::Fine;
}

const char* HeaderCheckText(HeaderCheck check) {
  switch (check) {
    case HeaderCheck::Fine:
      return "fine";
    case HeaderCheck::NoColon:
      return "it has no \"Name: value\" colon";
    case HeaderCheck::BadName:
      return "its name is empty or holds a character a header name may not";
    case HeaderCheck::LineBreak:
      return "it holds a line break";
    case HeaderCheck::Reserved:
      return "the program sets that header itself";
  }
  return "";
}

void AppendRequestExtras(const TransferRequest& request, std::string& buffer) {
  const RequestExtras* extras = request.extras;
  if (extras == nullptr || !buffer.ends_with("\r\n\r\n")) return;
  const char* url = request.finalUrl;
  std::vector<std::pair<std::string, std::string>> lines;
  // An https page's address is not handed to a plain http server.
  if (!extras->referer.empty() && CheckHeaderLine("Referer: " + extras->referer) == HeaderCheck::Fine &&
      !(IsHttpsAddress(extras->referer.c_str()) && !IsHttpsAddress(url))) {
    lines.emplace_back("Referer", extras->referer);
  }
  if (extras->cookies != nullptr) {
    std::string cookies = extras->cookies->HeaderFor(url, std::time(nullptr));
    if (!cookies.empty()) lines.emplace_back("Cookie", std::move(cookies));
  }
  if (extras->headers != nullptr && EqualNoCase(HostOf(url).c_str(), extras->headersHost.c_str())) {
    for (const std::string& line : *extras->headers) {
      if (CheckHeaderLine(line) != HeaderCheck::Fine) continue;
      const std::size_t colon = line.find(':');
      std::string_view value = std::string_view(line).substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      lines.emplace_back(line.substr(0, colon), value);
    }
  }
  std::size_t extra = 0;
  for (const auto& [name, value] : lines) extra += name.size() + value.size() + 4;
  // The text may carry credentials: it grows into new memory only after the
  // old is wiped, so no copy is left behind.
  if (buffer.capacity() < buffer.size() + extra) {
    std::string grown;
    grown.reserve(buffer.size() + extra);
    grown.append(buffer);
    WipeText(buffer);
    buffer.swap(grown);
  }
  for (const auto& [name, value] : lines) AddLine(buffer, name, value);
  for (auto& [name, value] : lines) WipeText(value);
}

bool MayFollowRedirect(const TransferRequest& request, const char* url) {
  return request.extras == nullptr || !request.extras->mayFollow || request.extras->mayFollow(url);
}

void TakeResponseCookies(const TransferRequest& request, std::string_view header) {
  if (request.extras == nullptr || request.extras->cookies == nullptr) return;
  request.extras->cookies->TakeFromHeader(request.finalUrl, header, std::time(nullptr));
}

}  // namespace qvl
