// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading what a server sends before the body: the header's end, the status
// code, header values, and what the response leads to.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/http_request.h"
#include "net/progress_event.h"
#include "net/transfer_error.h"
#include "url/url.h"

namespace qvl {

// A redirect loop ends here instead of running until the user cancels.
constexpr int kMaxRedirects = 20;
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
bool FindHeaderValue(char* output, std::size_t outputSize, const char* name, const char* text, int length);

// Whether the connection may carry another request after this response:
// HTTP/1.1 unless it says close, HTTP/1.0 only when it says keep-alive.
bool ResponseKeepsConnection(const char* header, int length);

// How the body of a response ends.
enum class BodyFraming {
  None,        // no body: HEAD, 1xx, 204, 304
  Length,      // Content-Length bytes
  Chunked,     // the chunked transfer coding
  UntilClose,  // read until the server closes
};
BodyFraming BodyFramingOf(const char* header, int length, int method, int status);

// The value of the Content-Encoding header, cut to outputSize - 1
// characters; empty when there is none.
void ContentEncodingOf(const char* header, int length, char* output, std::size_t outputSize);

// A Retry-After of seconds or an HTTP date, in milliseconds from now, at
// most kMaxRetryAfterMs; false when there is none or it cannot be read.
bool RetryAfterMs(const char* header, int length, std::uint32_t& ms);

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
  int startMethod = hmGet;
  int redirects = 0;
  // Of the last response, and why it was refused.
  int status = 0;
  std::uint32_t retryAfterMs = 0;
  TransferError error = teNone;
};

enum class [[nodiscard]] ResponseAction{
    Fail,        // context.error says why
    Accept,      // the body follows
    Reissue,     // send the request now in context.text to context.connectHost
    RetryLater,  // the server is busy: ask again after context.retryAfterMs
};

// Sets where the context's credentials belong: the scheme, host and port
// of address.
void BindCredentials(RequestContext& context, const char* address);

ResponseAction HandleResponse(RequestContext& context, const char* header);

// "localhost:8080" (and " over plain http" when the credentials belong to
// https) for a request the credentials were withheld from.
void DescribeWithheldCredentials(const RequestContext& context, char* output, std::size_t size);

}  // namespace qvl
