// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/http_request.h"

#include <string.h>

#include <cstdio>
#include <cstring>

#include "common/bounded.h"
#include "net/base64.h"
#include "net/http_date.h"
#include "net/request_extras.h"
#include "url/url.h"

namespace qvl {
namespace {

const char* MethodWord(HttpMethod method) {
  if (method == HttpMethod::hmGet) return "GET";
  if (method == HttpMethod::hmHead) return "HEAD";
  return "POST";
}

bool IsGiven(const char* text) { return text != nullptr && text[0] != '\0'; }

// A CR or LF in a link or a Location would end a request line early and
// let the address add header lines of its own; they travel escaped instead.
void AppendWithoutLineBreaks(std::string& buffer, const char* target) {
  for (const char* p = target; *p != '\0';) {
    const std::size_t plain = std::strcspn(p, "\r\n");
    buffer.append(p, plain);
    p += plain;
    if (*p == '\r') buffer += "%0D";
    if (*p == '\n') buffer += "%0A";
    if (*p != '\0') ++p;
  }
}

}  // namespace

void WipeText(std::string& text) {
  // Unlike a plain fill, this store cannot be dropped as dead before a free.
  explicit_bzero(text.data(), text.size());
  text.clear();
}

int BuildHttpRequest(std::string& buffer, const RequestLines& lines) {
  char number[32];
  // The text it replaces may hold credentials, and growing frees it.
  WipeText(buffer);
  buffer += MethodWord(lines.method);
  buffer += ' ';
  AppendWithoutLineBreaks(buffer, lines.target);
  buffer += " HTTP/1.1\r\n";
  buffer += "Connection: Keep-Alive\r\n";
  buffer += "User-Agent: ";
  buffer += lines.agent != nullptr ? lines.agent : kDefaultAgent;
  buffer += "\r\n";

  char host[kHostNameSize];
  int port = kHttpPort;
  WebHostAndPort(lines.address, host, &port);
  buffer += "Host: ";
  AppendWithoutLineBreaks(buffer, host);
  buffer += ':';
  buffer += std::to_string(port);
  buffer += "\r\n";
  buffer += "Accept: */*\r\n";
  // A range of a compressed body would be a range of the compressed bytes,
  // which are not the ones kept.
  buffer += lines.range ? "Accept-Encoding: identity\r\n" : "Accept-Encoding: gzip, deflate\r\n";

  if (IsGiven(lines.user) && IsGiven(lines.password)) {
    std::string credentials = lines.user;
    credentials += ':';
    credentials += lines.password;
    std::string encoded = Base64Encode(credentials);
    buffer += "Authorization: Basic ";
    buffer += encoded;
    buffer += "\r\n";
    WipeText(credentials);
    WipeText(encoded);
  }
  if (lines.date != nullptr) {
    buffer += "If-Modified-Since: ";
    if (IsGiven(lines.validators.lastModified)) {
      AppendWithoutLineBreaks(buffer, lines.validators.lastModified);
    } else {
      char text[kHttpDateSize];
      FormatHttpDate(text, *lines.date);
      buffer += text;
    }
    buffer += "\r\n";
    if (IsGiven(lines.validators.etag)) {
      buffer += "If-None-Match: ";
      AppendWithoutLineBreaks(buffer, lines.validators.etag);
      buffer += "\r\n";
    }
  }
  if (lines.range) {
    std::snprintf(number, sizeof number, "%ld-\r\n", lines.rangeStart);
    buffer += "Range: bytes=";
    buffer += number;
    if (IsGiven(lines.ifRange)) {
      buffer += "If-Range: ";
      AppendWithoutLineBreaks(buffer, lines.ifRange);
      buffer += "\r\n";
    }
  }
  if (lines.method != HttpMethod::hmGet && lines.method != HttpMethod::hmHead) {
    std::snprintf(number, sizeof number, "%d\r\n", lines.contentLength);
    buffer += "Content-Length: ";
    buffer += number;
    buffer += "Content-Type: application/x-www-form-urlencoded\r\n";
  }
  buffer += "\r\n";
  return static_cast<int>(buffer.size());
}

void RequestTargetFor(const char* address, bool useProxy, std::string& target) {
  // An https request travels inside a tunnel and names only its path.
  if (useProxy && !IsHttpsAddress(address)) {
    target = address;
    return;
  }
  char path[kRequestTargetSize];
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitRequestTarget(address, nullptr, path);
  target = path[0] != '\0' ? path : "/";
}

void WriteTransferRequest(const TransferRequest& request, const DateStamp* date, bool withCredentials,
                          std::string& buffer) {
  std::string target;
  RequestTargetFor(request.finalUrl, request.useProxy, target);
  RequestLines lines;
  lines.method = request.method;
  lines.target = target.c_str();
  lines.address = request.finalUrl;
  lines.contentLength = request.bodyLength;
  lines.date = date;
  lines.agent = request.agent;
  lines.user = withCredentials ? request.user : nullptr;
  lines.password = withCredentials ? request.password : nullptr;
  lines.range = request.range;
  lines.rangeStart = request.rangeStart;
  lines.ifRange = request.ifRange;
  lines.validators = request.validators;
  BuildHttpRequest(buffer, lines);
  AppendRequestExtras(request, buffer);
}

int ComposeRequest(TransferRequest& request, const DateStamp* date, std::string& buffer,
                   char (&connectHost)[kConnectHostSize], int& connectPort) {
  // The caller's address is not ours to change, so the prefix is fixed up
  // in a copy.
  char url[kFinalUrlSize];
  CopyBounded(url, request.url != nullptr ? request.url : "");
  EnsureHttpPrefix(request.finalUrl, sizeof request.finalUrl, url);

  char host[kHostNameSize];
  int port = kHttpPort;
  WebHostAndPort(request.finalUrl, host, &port);

  if (request.useProxy) {
    CopyBounded(connectHost, request.proxyHost != nullptr ? request.proxyHost : "");
    connectPort = request.proxyPort;
  } else {
    CopyBounded(connectHost, host);
    connectPort = port;
  }
  WriteTransferRequest(request, date, false, buffer);
  return static_cast<int>(buffer.size());
}

}  // namespace qvl
