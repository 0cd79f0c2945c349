// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/http_response.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"
#include "net/body_framing.h"
#include "net/content_range.h"
#include "net/request_extras.h"

namespace qvl {
namespace {

constexpr int kProtocolMax = 20;
constexpr int kCodeMax = 3;
constexpr int kNameMax = 255;
constexpr int kValueMax = 4095;
constexpr std::size_t kShortValueSize = 10;  // Content-Length and Content-Type as used

// The value names the type, parameters (";charset=...") aside; the value
// may be cut short after the type.
bool IsMediaType(const char* value, const char* type) {
  const std::size_t length = std::strlen(type);
  if (CompareNoCaseN(value, type, length) != 0) return false;
  const char next = value[length];
  return next == '\0' || next == ';' || next == ' ' || next == '\t';
}

// The first place at or after from where pattern (not empty) starts and
// ends before length, or -1. Every header line is found through it, so it
// jumps from one first letter to the next.
int Search(const char* text, int from, int length, const char* pattern) {
  const int n = static_cast<int>(std::strlen(pattern));
  int i = from;
  while (i >= 0 && i + n <= length) {
    const void* first = std::memchr(text + i, pattern[0], static_cast<std::size_t>(length - n - i + 1));
    if (first == nullptr) return -1;
    i = static_cast<int>(static_cast<const char*>(first) - text);
    if (std::memcmp(text + i + 1, pattern + 1, static_cast<std::size_t>(n - 1)) == 0) return i;
    ++i;
  }
  return -1;
}

// Line ends of a header: the first "\r\n" in the rest of the text, else the
// first "\n", else the first "\r". Positions are cached so a header of many
// short lines is not searched to its end once per line.
class LineEnds {
 public:
  LineEnds(const char* text, int length) : text_(text), length_(length) {}

  // The end of the line that contains pos, and where the next one starts.
  bool Find(int pos, int& end, int& next) {
    static const char* const kPatterns[] = {"\r\n", "\n", "\r"};
    // The cache holds only for positions that never move backwards.
    if (pos < lastPos_) {
      for (int k = 0; k < 3; ++k) found_[k] = noneFrom_[k] = -1;
    }
    lastPos_ = pos;
    for (int k = 0; k < 3; ++k) {
      const int at = Next(k, kPatterns[k], pos);
      if (at >= 0) {
        end = at;
        next = at + (k == 0 ? 2 : 1);
        return true;
      }
    }
    return false;
  }

 private:
  int Next(int k, const char* pattern, int pos) {
    if (noneFrom_[k] >= 0 && pos >= noneFrom_[k]) return -1;
    if (found_[k] >= pos) return found_[k];
    found_[k] = Search(text_, pos, length_, pattern);
    if (found_[k] < 0) noneFrom_[k] = pos;
    return found_[k];
  }

  const char* text_;
  int length_;
  int found_[3] = {-1, -1, -1};
  int noneFrom_[3] = {-1, -1, -1};
  int lastPos_ = 0;
};

// Reads the status line; returns the code and where the header lines begin
// (-1 when the status line never ends).
int ReadStatusLine(const char* text, int length, LineEnds& ends, int& linesStart) {
  int pos = 0;
  for (int n = 0; pos < length && text[pos] != ' ' && n < kProtocolMax; ++n) ++pos;
  if (pos < length && text[pos] == ' ') ++pos;
  char code[kCodeMax + 1];
  int n = 0;
  while (pos < length && text[pos] != ' ' && text[pos] != '\0' && n < kCodeMax) code[n++] = text[pos++];
  code[n] = '\0';
  int end = 0;
  if (!ends.Find(pos, end, linesStart)) linesStart = -1;
  return static_cast<int>(ReadDecimal(code));
}

bool StartsWithBlank(const char* text, int pos, int length) {
  return pos < length && (text[pos] == ' ' || text[pos] == '\t');
}

// A value from pos to its line end, spaces and tabs skipped in front, cut
// to kValueMax characters, as a span of text. False when the line never
// ends.
bool ReadValue(const char* text, int length, LineEnds& ends, int& pos, int& valueStart, int& valueLength) {
  while (StartsWithBlank(text, pos, length)) ++pos;
  int end = 0;
  int next = 0;
  if (!ends.Find(pos, end, next)) return false;
  valueStart = pos;
  valueLength = end - pos < kValueMax ? end - pos : kValueMax;
  pos = next;
  return true;
}

}  // namespace

int FindHeaderEnd(const char* bytes, int count) {
  static const char* const kEnds[] = {"\r\n\r\n", "\n\n", "\r\r"};
  for (const char* pattern : kEnds) {
    const int at = Search(bytes, 0, count, pattern);
    if (at >= 0) return at + static_cast<int>(std::strlen(pattern));
  }
  return 0;
}

int ParseStatusCode(const char* text, int length) {
  LineEnds ends(text, length);
  int linesStart = 0;
  return ReadStatusLine(text, length, ends, linesStart);
}

void ForEachHeaderValue(const char* text, int length, const char* name,
                        const std::function<bool(std::string_view)>& each) {
  LineEnds ends(text, length);
  int pos = 0;
  ReadStatusLine(text, length, ends, pos);
  const std::size_t nameLength = std::strlen(name);
  while (pos >= 0 && pos < length) {
    const int nameStart = pos;
    while (pos < length && text[pos] != ':' && pos - nameStart < kNameMax) ++pos;
    if (pos >= length || text[pos] != ':') return;
    const std::size_t lineNameLength = static_cast<std::size_t>(pos - nameStart);
    ++pos;
    int valueStart = 0;
    int valueLength = 0;
    if (!ReadValue(text, length, ends, pos, valueStart, valueLength)) return;
    while (StartsWithBlank(text, pos, length)) {
      if (!ReadValue(text, length, ends, pos, valueStart, valueLength)) return;
    }
    if (lineNameLength == nameLength && CompareNoCaseN(text + nameStart, name, nameLength) == 0 &&
        !each(std::string_view(text + valueStart, static_cast<std::size_t>(valueLength)))) {
      return;
    }
  }
}

bool FindHeaderValue(char* output, std::size_t outputSize, const char* name, const char* text, int length) {
  bool found = false;
  ForEachHeaderValue(text, length, name, [&](std::string_view value) {
    found = true;
    if (outputSize > 0) {
      const std::size_t keep = std::min(value.size(), outputSize - 1);
      std::memcpy(output, value.data(), keep);
      output[keep] = '\0';
    }
    return false;
  });
  return found;
}

namespace {

void SplitFinalUrl(const char* finalUrl, char (&host)[kHostNameSize], int& port, bool& hasUser) {
  char hostPart[kHostSize];
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitRequestTarget(finalUrl, hostPart, nullptr);
  hasUser = std::strchr(hostPart, '@') != nullptr;
  WebHostAndPort(finalUrl, host, &port);
}

void Rebuild(RequestContext& c, bool withCredentials) {
  WriteTransferRequest(*c.transfer, c.date, withCredentials, c.text);
}

// A validator is kept only whole and in plain printable ASCII: it goes back
// to the server in a header line and is stored in a text file.
void KeepValidator(char (&kept)[kValidatorSize], const char* name, const char* header, int length) {
  kept[0] = '\0';
  char value[2 * kValidatorSize];
  if (!FindHeaderValue(value, sizeof value, name, header, length)) return;
  const std::size_t size = std::strlen(value);
  if (size == 0 || size >= kValidatorSize) return;
  for (std::size_t i = 0; i < size; ++i) {
    if (value[i] < 0x20 || value[i] > 0x7E) return;
  }
  std::memcpy(kept, value, size + 1);
}

void KeepTypeExtension(RequestContext& c, const char* header, int length) {
  char type[128];
  char disposition[512];
  const bool typed = FindHeaderValue(type, sizeof type, "Content-Type", header, length);
  const bool offered =
      FindHeaderValue(disposition, sizeof disposition, "Content-Disposition", header, length);
  TypeExtensionOf(c.transfer->typeExtension, typed ? type : nullptr, offered ? disposition : nullptr);
}

ResponseAction Accept(RequestContext& c, const char* header, int length) {
  char value[kShortValueSize];
  // A length that cannot be read says nothing here; the body's framing
  // refuses it.
  std::int64_t contentLength = -1;
  if (ContentLengthOf(header, length, contentLength) == LengthField::Valid) {
    if (c.progress != nullptr) c.progress->expected = contentLength;
    c.transfer->wholeLength = contentLength;
  }
  if (FindHeaderValue(value, sizeof value, "Content-Type", header, length)) {
    c.transfer->notHtml = EqualNoCase(value, "text/html") ? 0 : 1;
    c.transfer->stylesheet = IsMediaType(value, "text/css");
  }
  KeepTypeExtension(c, header, length);
  KeepValidator(c.transfer->etag, "ETag", header, length);
  KeepValidator(c.transfer->lastModified, "Last-Modified", header, length);
  return ResponseAction::Accept;
}

// Whether the address being requested is where the credentials belong.
bool InCredentialsSpace(const RequestContext& c) {
  char host[kHostNameSize];
  int port = kHttpPort;
  bool hasUser = false;
  SplitFinalUrl(c.transfer->finalUrl, host, port, hasUser);
  // The scheme counts too: credentials given for https never travel over
  // plain http, not even to the same host and port.
  return !hasUser && c.credentialsHost[0] != '\0' && EqualNoCase(host, c.credentialsHost) &&
         port == c.credentialsPort && IsHttpsAddress(c.transfer->finalUrl) == c.credentialsSecure;
}

ResponseAction AskedForCredentials(RequestContext& c) {
  if (c.credentialsSent) {
    c.error = TransferError::teHttpStatus;
    return ResponseAction::Fail;
  }
  // A page that sends us elsewhere, or a link to another server, must not
  // collect a password by answering 401.
  if (!InCredentialsSpace(c)) {
    c.error = TransferError::teCredentialsWithheld;
    return ResponseAction::Fail;
  }
  c.credentialsSent = true;
  Rebuild(c, true);
  return ResponseAction::Reissue;
}

// A 206 is only ever the rest of a part we hold: one we did not ask for is
// no file, and one that does not fit (or a 416) has the request sent again
// for the whole body, which then replaces the part.
ResponseAction AcceptPartial(RequestContext& c, const char* header, int length) {
  TransferRequest& t = *c.transfer;
  std::int64_t whole = -1;
  if (c.status == 206 && PartialAnswerFits(t, header, length, whole)) {
    const ResponseAction action = Accept(c, header, length);
    t.resumed = true;
    t.wholeLength = whole;
    return action;
  }
  if (!t.range) {
    if (c.status == 206 && CoversWholeBody(header, length)) return Accept(c, header, length);
    c.error = TransferError::teBadResponse;
    return ResponseAction::Fail;
  }
  t.range = false;
  t.rangeRefused = true;
  Rebuild(c, c.credentialsSent && InCredentialsSpace(c));
  return ResponseAction::Reissue;
}

// True when every piece of location fits its buffer and resolving kept each
// piece location names; otherwise the request would go somewhere else.
bool ResolvedWhole(const char* location, const char* resolved) {
  UrlParts parts;
  const UrlPartMask mask = SplitUrl(location, &parts);
  const auto full = [](const char* piece, std::size_t size) { return std::strlen(piece) + 1 >= size; };
  if (full(parts.scheme, kSchemeSize) || full(parts.netLoc, kNetLocSize) || full(parts.path, kUrlPathSize) ||
      full(parts.params, kParamsSize) || full(parts.query, kUrlQuerySize)) {
    return false;
  }
  const UrlPartMask kept = SplitUrl(resolved, nullptr);
  const UrlPartMask named = mask & (kUrlHasNetLoc | kUrlHasPath | kUrlHasParams | kUrlHasQuery);
  return (kept & named) == named;
}

bool RedirectTarget(RequestContext& c, const char* header, int length, char (&next)[kFinalUrlSize]) {
  TransferRequest& t = *c.transfer;
  char location[kFinalUrlSize];
  if (!FindHeaderValue(location, sizeof location, "Location", header, length)) {
    c.error = TransferError::teNoLocation;
    return false;
  }
  // Cutting a long address would send us somewhere else: refuse instead.
  if (std::strncmp(location, "www.", 4) == 0 && std::strlen(location) + 7 >= sizeof location) {
    c.error = TransferError::teRedirectTooLong;
    return false;
  }
  ExpandWwwAddress(location, sizeof location);
  char resolved[kUrlSize];
  ResolveUrl(resolved, location, t.finalUrl);
  if (!ResolvedWhole(location, resolved)) {
    c.error = TransferError::teRedirectTooLong;
    return false;
  }
  // A fragment names a place in the page, not something to request.
  const int hash = FindFragment(resolved);
  if (hash >= 0) resolved[hash] = '\0';
  CopyBounded(next, resolved);
  if (c.startMethod == HttpMethod::hmPost) {
    const std::size_t used = std::strlen(next);
    const char* body = t.body != nullptr ? t.body : "";
    const std::size_t bodyLength =
        t.bodyLength > 0 ? strnlen(body, static_cast<std::size_t>(t.bodyLength)) : 0;
    if (used + 1 + bodyLength >= sizeof next) {
      c.error = TransferError::teRedirectTooLong;
      return false;
    }
    next[used] = '?';
    std::memcpy(next + used + 1, body, bodyLength);
    next[used + 1 + bodyLength] = '\0';
  }
  return true;
}

ResponseAction Redirect(RequestContext& c, const char* header, int length) {
  if (c.redirects >= std::min(kMaxRedirects, c.transfer->maxRedirects)) {
    c.error = TransferError::teTooManyRedirects;
    return ResponseAction::Fail;
  }
  char next[kFinalUrlSize];
  if (!RedirectTarget(c, header, length, next)) return ResponseAction::Fail;
  if (!MayFollowRedirect(*c.transfer, next)) {
    c.error = TransferError::teRefusedByRobots;
    return ResponseAction::Fail;
  }
  ++c.redirects;
  TransferRequest& t = *c.transfer;
  CopyBounded(t.finalUrl, next);
  if (c.startMethod == HttpMethod::hmPost) t.method = HttpMethod::hmGet;

  Rebuild(c, c.credentialsSent && InCredentialsSpace(c));
  if (!t.useProxy) {
    char host[kHostNameSize];
    int port = kHttpPort;
    WebHostAndPort(t.finalUrl, host, &port);
    CopyBounded(c.connectHost, host);
    c.connectPort = port;
  }
  return ResponseAction::Reissue;
}

bool IsGiven(const char* text) { return text != nullptr && text[0] != '\0'; }

bool HeaderBytesClean(const char* header, int length) {
  for (int i = 0; i < length; ++i) {
    if (header[i] == '\0') return false;
    if (header[i] == '\r' && (i + 1 >= length || header[i + 1] != '\n')) return false;
  }
  return true;
}

}  // namespace

void BindCredentials(RequestContext& c, const char* address) {
  char copy[kFinalUrlSize];
  CopyBounded(copy, address != nullptr ? address : "");
  char url[kFinalUrlSize];
  EnsureHttpPrefix(url, sizeof url, copy);
  WebHostAndPort(url, c.credentialsHost, &c.credentialsPort);
  c.credentialsSecure = IsHttpsAddress(url);
}

void DescribeWithheldCredentials(const RequestContext& c, char* output, std::size_t size) {
  char host[kHostNameSize] = "";
  int port = kHttpPort;
  if (c.transfer != nullptr) WebHostAndPort(c.transfer->finalUrl, host, &port);
  const bool downgraded =
      c.credentialsSecure && c.transfer != nullptr && !IsHttpsAddress(c.transfer->finalUrl);
  std::snprintf(output, size, "credentials withheld from %s:%d%s", host, port,
                downgraded ? " over plain http" : "");
}

ResponseAction HandleResponse(RequestContext& c, const char* header, int length) {
  c.error = TransferError::teNone;
  c.retryAfterMs = 0;
  c.status = ParseStatusCode(header, length);
  // Where a NUL or a lone CR ends a line depends on who reads it: such a
  // header is not read at all.
  if (!HeaderBytesClean(header, length)) {
    c.error = TransferError::teBadHeader;
    return ResponseAction::Fail;
  }
  // 101 would switch protocols, which we never ask for.
  if (c.status >= 100 && c.status < 200 && c.status != 101) return ResponseAction::Interim;
  // Every answer may set cookies, a redirect after a log-in most of all.
  TakeResponseCookies(*c.transfer, std::string_view(header, static_cast<std::size_t>(length)));
  if (c.progress != nullptr) {
    c.progress->received = 0;
    c.progress->expected = -1;
    c.progress->stored = 0;
  }
  c.transfer->notHtml = 1;
  c.transfer->etag[0] = '\0';
  c.transfer->lastModified[0] = '\0';
  c.transfer->stylesheet = false;
  c.transfer->typeExtension[0] = '\0';
  c.transfer->resumed = false;
  c.transfer->wholeLength = -1;
  const int status = c.status;
  if (status == 206 || (status == 416 && c.transfer->range)) return AcceptPartial(c, header, length);
  if ((status >= 200 && status <= 299) || status == 304) return Accept(c, header, length);
  if (status == 401 && (IsGiven(c.transfer->user) || IsGiven(c.transfer->password))) {
    return AskedForCredentials(c);
  }
  if (status == 301 || status == 302) return Redirect(c, header, length);
  if ((status == 429 || status == 503) && RetryAfterMs(header, length, c.retryAfterMs)) {
    c.error = TransferError::teHttpStatus;
    return ResponseAction::RetryLater;
  }
  // Below 100 the status line was cut or garbled rather than a refusal.
  c.error = status < 100 ? TransferError::teBadResponse : TransferError::teHttpStatus;
  return ResponseAction::Fail;
}

}  // namespace qvl
