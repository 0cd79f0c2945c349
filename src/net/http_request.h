// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of every HTTP request we send, and the record describing one
// fetch, which the crawl fills and the transfer reads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "net/type_extension.h"
#include "platform/date_stamp.h"

namespace qvl {

struct RequestExtras;

enum class HttpMethod : int { hmGet = 0, hmPost = 1, hmHead = 2 };

constexpr std::size_t kFinalUrlSize = 2000;
// An ETag or Last-Modified value we keep; longer ones are not kept.
constexpr std::size_t kValidatorSize = 200;
// A compressed body that decodes to more than this fails.
constexpr std::uint64_t kDefaultDecodedLimit = 256ull * 1024 * 1024;

// What identifies the stored copy to its server, for a conditional request.
struct Validators {
  const char* etag = nullptr;          // sent as If-None-Match
  const char* lastModified = nullptr;  // sent as If-Modified-Since instead of the date
};
constexpr std::size_t kConnectHostSize = 95;
// The agent sent when the request names none.
inline constexpr const char* kDefaultAgent = "Mozilla/3.0b4Gold (WinNT; I)";

struct TransferRequest {
  const char* url = nullptr;  // not owned
  // The address being requested; after the transfer, the last one (redirects
  // included).
  char finalUrl[kFinalUrlSize] = "";
  // 0 when the response's Content-Type begins with text/html.
  int notHtml = 1;
  // True when the response's Content-Type is text/css.
  bool stylesheet = false;
  // The extension the response's type gives a file that is no page
  // (TypeExtensionOf); empty for a page or an unknown type.
  char typeExtension[kTypeExtensionSize] = "";
  const char* outputPath = nullptr;
  const char* user = nullptr;
  const char* password = nullptr;
  // The address the credentials were given for: only its scheme, host and
  // port ever receive them. Null: url.
  const char* credentialsFor = nullptr;
  bool useProxy = false;
  const char* proxyHost = nullptr;
  int proxyPort = 0;
  const char* agent = nullptr;  // null: kDefaultAgent
  const DateStamp* ifModifiedSince = nullptr;
  // Only sent together with ifModifiedSince, as the server's own words
  // mean more to it than our date.
  Validators validators;
  // A redirected POST turns into a GET for the rest of the
  // request and is restored when the request is over.
  HttpMethod method = HttpMethod::hmGet;
  // POST form data; read, never written.
  const char* body = nullptr;
  int bodyLength = 0;
  // Resuming a body cut short: the bytes from rangeStart on, only while the
  // file is still the version ifRange names (a strong ETag or the
  // Last-Modified date); rangeTotal is the whole length the first answer
  // gave, -1 when it gave none. An answer that does not fit is asked again
  // without the range, and the body starts over.
  bool range = false;
  long rangeStart = 0;
  const char* ifRange = nullptr;
  std::int64_t rangeTotal = -1;
  // After the transfer: the body was appended at rangeStart to what the
  // output file held.
  bool resumed = false;
  // A range was asked for and refused or answered with bytes that did not
  // fit: the body was fetched whole.
  bool rangeRefused = false;
  std::uint64_t decodedLimit = kDefaultDecodedLimit;
  // A body of at most this many bytes is kept in heldBody and no file is
  // made at outputPath (bodyHeld tells, once the transfer is done); 0: the
  // body always goes to the file.
  std::size_t memoryLimit = 0;
  // On a 304 the stored copy at outputPath is given today's date, unless
  // the caller keeps its copy elsewhere and dates it itself.
  bool redateOnNotModified = true;
  std::string heldBody;
  bool bodyHeld = false;
  // Of the accepted response (200 or 304): what the next conditional
  // request names the copy by; empty when the server sent none.
  char etag[kValidatorSize] = "";
  char lastModified[kValidatorSize] = "";
  // Of the accepted body: the whole file's length when known (-1), and
  // whether a content coding had to be undone to store it.
  std::int64_t wholeLength = -1;
  bool bodyCoded = false;
  // Called once the answer is accepted and before the first body byte goes
  // to the output file, so the caller can note what the file will hold.
  std::function<void(TransferRequest&)> bodyStarts;
  // Referer, the entry's header lines and cookies, added to every request
  // text of the transfer (net/request_extras.h); null: none.
  const RequestExtras* extras = nullptr;
  // Redirects followed before the request fails (never above kMaxRedirects).
  int maxRedirects = 20;
};

// What one request text says.
struct RequestLines {
  HttpMethod method = HttpMethod::hmGet;
  const char* target = "/";
  const char* address = nullptr;  // used only for the Host line
  int contentLength = 0;          // of a POST's form data
  // Null: no If-Modified-Since (nor validators).
  const DateStamp* date = nullptr;
  const char* agent = nullptr;  // null: kDefaultAgent
  // Null or empty user or password: no Authorization line.
  const char* user = nullptr;
  const char* password = nullptr;
  // The bytes from rangeStart on, unencoded, while the copy is what ifRange
  // (when given) names.
  bool range = false;
  long rangeStart = 0;
  Validators validators;
  const char* ifRange = nullptr;
};

// Writes the request line, the header lines and the blank line into buffer
// (replacing its contents) and returns the length. The buffer grows to fit,
// so long credentials or targets are never cut.
int BuildHttpRequest(std::string& buffer, const RequestLines& lines);

// Overwrites text before letting it go: a request text may carry
// credentials.
void WipeText(std::string& text);

// The request target for address: the whole address of an http address
// through a proxy, otherwise its path and query, or "/" when there is none.
void RequestTargetFor(const char* address, bool useProxy, std::string& target);

// The request text for the transfer's final URL as it stands (method,
// range, validators, extras), with the credentials only when asked: the
// first request and every one sent again after a redirect, a challenge or
// a refused range.
void WriteTransferRequest(const TransferRequest& request, const DateStamp* date, bool withCredentials,
                          std::string& buffer);

// Prepares the first request of a transfer: sets the final URL, writes the
// request (never with credentials) and the host and port to connect to.
// Returns the request length.
int ComposeRequest(TransferRequest& request, const DateStamp* date, std::string& buffer,
                   char (&connectHost)[kConnectHostSize], int& connectPort);

}  // namespace qvl
