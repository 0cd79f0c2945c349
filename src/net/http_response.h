// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading what a server sends before the body: the header's end, the status
// code, header values, and what the response leads to.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/http_request.h"
#include "net/progress_event.h"
#include "net/transfer_error.h"
#include "url/url.h"

namespace qvl {

// A redirect loop ends here instead of running until the user cancels.
constexpr int kMaxRedirects = 20;
// Interim answers (103 Early Hints and such) skipped before the final one;
// a server that keeps sending them is not waited for.
constexpr int kMaxInterimAnswers = 5;
// The longest a busy server's Retry-After makes us wait.
constexpr std::uint32_t kMaxRetryAfterMs = 120000;

// The position just past the blank line that ends the header within the
// first count bytes, or 0 when it is not there yet. "\r\n\r\n" is looked
// for first, then "\n\n", then "\r\r".
int FindHeaderEnd(const char* bytes, int count);

// The status code of the status line; 0 when it is unreadable.
int ParseStatusCode(const char* text, int length);

// The value of the first header line named name (ignoring case), cut to
// outputSize - 1 characters; false when there is none.
[[nodiscard]] bool FindHeaderValue(char* output, std::size_t outputSize, const char* name, const char* text,
                                   int length);
// Calls each with the value of every header line named name (ignoring
// case), in order, each cut as FindHeaderValue cuts it, until it returns
// false.
void ForEachHeaderValue(const char* text, int length, const char* name,
                        const std::function<bool(std::string_view)>& each);

// Calls each with the comma-separated items of a list value, blanks around
// them trimmed and empty ones skipped, until it returns false.
void ForEachListToken(std::string_view value, const std::function<bool(std::string_view)>& each);

// Whether the connection may carry another request after this response:
// HTTP/1.1 unless it says close, HTTP/1.0 only when it says keep-alive.
bool ResponseKeepsConnection(const char* header, int length);

// A Retry-After of seconds or an HTTP date, in milliseconds from now, at
// most kMaxRetryAfterMs; false when there is none or it cannot be read.
[[nodiscard]] bool RetryAfterMs(const char* header, int length, std::uint32_t& ms);

// The current request of a transfer, which HandleResponse may replace.
struct RequestContext {
  TransferRequest* transfer = nullptr;
  std::string text;  // the request text; it may carry credentials, so it is never shown
  char connectHost[kConnectHostSize] = "";
  int connectPort = 0;
  const DateStamp* date = nullptr;  // If-Modified-Since of every request
  ProgressEvent* progress = nullptr;
  bool credentialsSent = false;
  // Where the credentials belong (the scheme, host and port they were given
  // for): only there are they sent, whoever else asks.
  char credentialsHost[kHostNameSize] = "";
  int credentialsPort = 0;
  bool credentialsSecure = false;
  HttpMethod startMethod = HttpMethod::hmGet;
  int redirects = 0;
  // Of the last response, and why it was refused.
  int status = 0;
  std::uint32_t retryAfterMs = 0;
  TransferError error = TransferError::teNone;
};

enum class [[nodiscard]] ResponseAction{
    Fail,        // context.error says why
    Accept,      // the body follows
    Reissue,     // send the request now in context.text to context.connectHost
    RetryLater,  // the server is busy: ask again after context.retryAfterMs
    Interim,     // a 1xx answer: the real one follows on the same connection
};

// Sets where the context's credentials belong: the scheme, host and port
// of address.
void BindCredentials(RequestContext& context, const char* address);

// header holds length bytes; a NUL or a bare CR among them fails it.
ResponseAction HandleResponse(RequestContext& context, const char* header, int length);

// "localhost:8080" (and " over plain http" when the credentials belong to
// https) for a request the credentials were withheld from.
void DescribeWithheldCredentials(const RequestContext& context, char* output, std::size_t size);

}  // namespace qvl
