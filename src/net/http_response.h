#pragma once
// Reading what a server sends before the body: the header's end, the status
// code, header values, and what the response leads to.
#include <cstddef>
#include <string>

#include "net/http_request.h"
#include "net/progress_event.h"
#include "net/transfer_error.h"
#include "url/url.h"

namespace qvl {

// A redirect loop ends here instead of running until the user cancels.
constexpr int kMaxRedirects = 20;

// The position just past the blank line that ends the header within the
// first count bytes, or 0 when it is not there yet. "\r\n\r\n" is looked
// for first, then "\n\n", then "\r\r".
int FindHeaderEnd(const char* bytes, int count);

// The status code of the status line; 0 when it is unreadable.
int ParseStatusCode(const char* text, int length);

// The value of the first header line named name (ignoring case), cut to
// output_size - 1 characters; false when there is none.
bool FindHeaderValue(char* output, std::size_t output_size, const char* name, const char* text, int length);

// The current request of a transfer, which HandleResponse may replace.
struct RequestContext {
  TransferRequest* transfer = nullptr;
  std::string text;  // the request text; it may carry credentials, so it is never shown
  char connect_host[kConnectHostSize] = "";
  int connect_port = 0;
  const DateStamp* date = nullptr;  // If-Modified-Since of every request
  ProgressEvent* progress = nullptr;
  bool credentials_sent = false;
  // The host and port that asked for the credentials: only they get them.
  char credentials_host[kHostNameSize] = "";
  int credentials_port = 0;
  bool credentials_secure = false;
  int start_method = hmGet;
  int redirects = 0;
  // Of the last response, and why it was refused.
  int status = 0;
  TransferError error = teNone;
};

enum class [[nodiscard]] ResponseAction{
    Fail,     // context.error says why
    Accept,   // the body follows
    Reissue,  // send the request now in context.text to context.connect_host
};

ResponseAction HandleResponse(RequestContext& context, const char* header);

}  // namespace qvl
