// SPDX-License-Identifier: GPL-3.0-or-later
// The response side on arbitrary bytes: the header finder, the status line,
// header values, the body's framing and codings from every line and list,
// and HandleResponse on a chain of arbitrary headers after an
// arbitrary request (redirects, credentials, POST bodies and resumed
// ranges included).
//
// Input: one flags byte, the address up to the first newline, the POST
// body up to the next newline, then headers separated by two zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/body_framing.h"
#include "net/content_range.h"
#include "net/http_request.h"
#include "net/http_response.h"

namespace {

std::string TakeLine(const char*& p, const char* end) {
  const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
  const char* stop = nl != nullptr ? nl : end;
  std::string line(p, stop);
  p = nl != nullptr ? nl + 1 : end;
  return line;
}

void ReadOne(const std::string& header) {
  const int length = static_cast<int>(header.size());
  const int end = qvl::FindHeaderEnd(header.data(), length);
  if (end < 0 || end > length) __builtin_trap();
  qvl::ParseStatusCode(header.data(), length);
  char small[10];
  char large[4096];
  for (const char* name : {"Content-Length", "Content-Type", "Location", ""}) {
    if (qvl::FindHeaderValue(small, sizeof small, name, header.data(), length) &&
        std::strlen(small) >= sizeof small) {
      __builtin_trap();
    }
    // Only that it reads within bounds matters here.
    (void)qvl::FindHeaderValue(large, sizeof large, name, header.data(), length);
  }
  // Every line and list of the framing headers, NULs and all.
  for (qvl::HttpMethod method : {qvl::HttpMethod::hmGet, qvl::HttpMethod::hmHead}) {
    const qvl::ResponseFraming framing = qvl::FramingOf(header.data(), length, method, 200);
    if (framing.codingCount < 0 || framing.codingCount > qvl::kMaxBodyCodings) __builtin_trap();
    if (framing.framing == qvl::BodyFraming::Length && framing.length < 0) __builtin_trap();
  }
  qvl::ForEachHeaderValue(header.data(), length, "Content-Range", [](std::string_view value) {
    qvl::ContentRange range;
    if (qvl::ParseContentRange(value, range) &&
        (range.first < 0 || range.first > range.last || (range.total >= 0 && range.last >= range.total))) {
      __builtin_trap();
    }
    return true;
  });
  std::int64_t contentLength = 0;
  if (qvl::ContentLengthOf(header.data(), length, contentLength) == qvl::LengthField::Valid &&
      contentLength < 0) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* p = reinterpret_cast<const char*>(data);
  const char* end = p + size;
  const std::uint8_t flags = static_cast<std::uint8_t>(*p++);
  const std::string url = TakeLine(p, end);
  const std::string body = TakeLine(p, end);

  qvl::TransferRequest request;
  request.url = url.c_str();
  request.useProxy = (flags & 1) != 0;
  request.proxyHost = "127.0.0.1";
  request.proxyPort = 3128;
  request.method = static_cast<qvl::HttpMethod>((flags >> 1) & 3);
  request.body = body.c_str();
  request.bodyLength = static_cast<int>(body.size());
  if (flags & 8) request.user = "user";
  if (flags & 16) request.password = "secret";
  // A resumed request: the rest from byte 1000 of 3000, of version "v1"
  // (or of unknown length, by date).
  request.range = (flags & 32) != 0;
  request.rangeStart = 1000;
  request.rangeTotal = (flags & 64) != 0 ? -1 : 3000;
  request.ifRange = (flags & 64) != 0 ? "Tue, 01 Feb 2000 03:04:05 GMT" : "\"v1\"";

  qvl::ProgressEvent progress;
  qvl::RequestContext context;
  context.transfer = &request;
  context.progress = &progress;
  context.startMethod = request.method;
  qvl::ComposeRequest(request, nullptr, context.text, context.connectHost, context.connectPort);

  const std::string rest(p, end);
  std::size_t start = 0;
  for (int round = 0; round < 40 && start <= rest.size(); ++round) {
    std::size_t stop = rest.find(std::string("\0\0", 2), start);
    if (stop == std::string::npos) stop = rest.size();
    const std::string header = rest.substr(start, stop - start);
    ReadOne(header);
    const qvl::ResponseAction result =
        qvl::HandleResponse(context, header.data(), static_cast<int>(header.size()));
    if (std::strlen(request.finalUrl) >= sizeof request.finalUrl) __builtin_trap();
    // Only an answer to a range ever appends to a part.
    if (request.resumed && (!request.range || result != qvl::ResponseAction::Accept)) __builtin_trap();
    if (result != qvl::ResponseAction::Reissue && result != qvl::ResponseAction::Interim) break;
    start = stop + 2;
  }
  return 0;
}
