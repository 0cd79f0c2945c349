// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the crawl adds to every request text a transfer sends, the first and
// those after a redirect or a challenge alike: the linking page as Referer,
// the entry's own header lines (to the entry's host only) and the cookies
// the jar holds for the address; and the cookies each response sets.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvl {

class CookieJar;
struct TransferRequest;

struct RequestExtras {
  // The page whose link led here; never sent from https to http.
  std::string referer;
  // "Name: value" lines, checked by CheckHeaderLine, sent only to
  // headersHost (compared without letter case).
  const std::vector<std::string>* headers = nullptr;
  std::string headersHost;
  CookieJar* cookies = nullptr;  // null: no cookies sent or kept
  // Asked before a redirect is followed: false when robots.txt refuses the
  // address it leads to. Empty: every redirect may be followed.
  std::function<bool(const char* url)> mayFollow;
};

// Whether the extras of request let it follow a redirect to url.
[[nodiscard]] bool MayFollowRedirect(const TransferRequest& request, const char* url);

enum class HeaderCheck { Fine, NoColon, BadName, LineBreak, Reserved };
// Whether line can be sent as an extra request header: a token name, a
// colon, no CR, LF or NUL anywhere, and not a header that frames the
// request (Host, Content-Length, Transfer-Encoding, Connection).
[[nodiscard]] HeaderCheck CheckHeaderLine(std::string_view line);
// The reason, for a message naming the header.
const char* HeaderCheckText(HeaderCheck check);

// Adds the extras of request to the request text in buffer (which ends with
// its blank line); a header line of the entry replaces ours of that name.
void AppendRequestExtras(const TransferRequest& request, std::string& buffer);
// Keeps the cookies a response header for request.finalUrl sets.
void TakeResponseCookies(const TransferRequest& request, std::string_view header);

}  // namespace qvl
