// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/http_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "net/base64.h"
#include "net/format_elapsed.h"
#include "net/http_date.h"
#include "platform/date_stamp.h"
#include "platform/file_dates.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

std::string Build(HttpMethod method, const char* target, const char* address, const char* user = nullptr,
                  const char* password = nullptr, bool range = false, long start = 0,
                  const DateStamp* date = nullptr, const char* agent = nullptr) {
  std::string text;
  const int length =
      BuildHttpRequest(text, {method, target, address, 17, date, agent, user, password, range, start, {}});
  EXPECT_EQ(length, static_cast<int>(text.size()));
  return text;
}

TEST(BuildHttpRequest, PlainGetHasTheLinesInOrder) {
  EXPECT_EQ(Build(HttpMethod::hmGet, "/", "http://h"),
            "GET / HTTP/1.1\r\n"
            "Connection: Keep-Alive\r\n"
            "User-Agent: Mozilla/3.0b4Gold (WinNT; I)\r\n"
            "Host: h:80\r\n"
            "Accept: */*\r\n"
            "Accept-Encoding: gzip, deflate\r\n"
            "\r\n");
}

TEST(BuildHttpRequest, EveryOptionalLineInItsPlace) {
  const DateStamp date{1, 2, 2000, 3, 4, 5};
  const std::string text = Build(HttpMethod::hmPost, "/f?x", "http://h:8080/f?x", "Aladdin", "open sesame",
                                 true, 1234, &date, "Agent/1");
  EXPECT_EQ(text.find("POST /f?x HTTP/1.1\r\n"), 0u);
  const char* lines[] = {"Connection: Keep-Alive\r\n",
                         "User-Agent: Agent/1\r\n",
                         "Host: h:8080\r\n",
                         "Accept: */*\r\n",
                         "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n",
                         "If-Modified-Since: ",
                         "Range: bytes=1234-\r\n",
                         "Content-Length: 17\r\n",
                         "Content-Type: application/x-www-form-urlencoded\r\n\r\n"};
  std::size_t at = 0;
  for (const char* line : lines) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
}

TEST(BuildHttpRequest, ValidatorsGoWithTheDateOnly) {
  const DateStamp date{1, 2, 2000, 3, 4, 5};
  Validators validators;
  validators.etag = "\"v1\"";
  validators.lastModified = "Tue, 01 Feb 2000 03:04:05 GMT";
  std::string text;
  BuildHttpRequest(
      text, {HttpMethod::hmGet, "/", "http://h", 0, &date, nullptr, nullptr, nullptr, false, 0, validators});
  EXPECT_NE(text.find("\r\nIf-Modified-Since: Tue, 01 Feb 2000 03:04:05 GMT\r\nIf-None-Match: \"v1\"\r\n"),
            std::string::npos)
      << text;
  BuildHttpRequest(text, {HttpMethod::hmGet, "/", "http://h", 0, nullptr, nullptr, nullptr, nullptr, false, 0,
                          validators});
  EXPECT_EQ(text.find("If-"), std::string::npos) << "no stored copy, no condition";
  // A range is of the bytes as stored, so it asks for them unencoded.
  const std::string ranged = Build(HttpMethod::hmGet, "/", "http://h", nullptr, nullptr, true, 5);
  EXPECT_NE(ranged.find("\r\nAccept-Encoding: identity\r\n"), std::string::npos) << ranged;
  EXPECT_EQ(ranged.find("gzip"), std::string::npos) << ranged;
}

TEST(BuildHttpRequest, IfRangeGoesWithTheRangeOnly) {
  std::string text;
  BuildHttpRequest(
      text,
      {HttpMethod::hmGet, "/", "http://h", 0, nullptr, nullptr, nullptr, nullptr, true, 2048, {}, "\"v1\""});
  EXPECT_NE(text.find("\r\nRange: bytes=2048-\r\nIf-Range: \"v1\"\r\n"), std::string::npos) << text;
  BuildHttpRequest(
      text,
      {HttpMethod::hmGet, "/", "http://h", 0, nullptr, nullptr, nullptr, nullptr, false, 0, {}, "\"v1\""});
  EXPECT_EQ(text.find("If-Range"), std::string::npos) << text;
}

TEST(BuildHttpRequest, MethodWords) {
  EXPECT_EQ(Build(HttpMethod::hmHead, "/", "http://h").substr(0, 5), "HEAD ");
  EXPECT_EQ(Build(static_cast<HttpMethod>(7), "/", "http://h").substr(0, 5), "POST ");
}

TEST(BuildHttpRequest, CredentialsNeedBothParts) {
  EXPECT_EQ(Build(HttpMethod::hmGet, "/", "http://h", "user", nullptr).find("Authorization"),
            std::string::npos);
  EXPECT_EQ(Build(HttpMethod::hmGet, "/", "http://h", "user", "").find("Authorization"), std::string::npos);
  EXPECT_EQ(Build(HttpMethod::hmGet, "/", "http://h", "", "secret").find("Authorization"), std::string::npos);
}

TEST(BuildHttpRequest, LongCredentialsAndTargetsAreNotCut) {
  const std::string user(300, 'u');
  const std::string password(300, 'p');
  const std::string target = "/" + std::string(8000, 'a');
  const std::string text =
      Build(HttpMethod::hmGet, target.c_str(), "http://h", user.c_str(), password.c_str());
  EXPECT_NE(text.find("Authorization: Basic " + Base64Encode(user + ":" + password) + "\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("GET " + target + " HTTP/1.1\r\n"), std::string::npos);
}

TEST(BuildHttpRequest, LineBreaksInAnAddressCannotAddHeaderLines) {
  const std::string text = Build(HttpMethod::hmGet, "/a\r\nX-Evil: 1", "http://h");
  EXPECT_EQ(text.find("\r\nX-Evil"), std::string::npos);
  EXPECT_EQ(text.find("GET /a%0D%0AX-Evil: 1 HTTP/1.1\r\n"), 0u);
}

TEST(ComposeRequest, DirectAndProxied) {
  struct Case {
    const char* url;
    bool proxy;
    const char* requestLine;
    const char* hostLine;
    const char* connectHost;
    int connectPort;
    const char* finalUrl;
  } cases[] = {
      {"http://site.example", false, "GET / HTTP/1.1", "Host: site.example:80", "site.example", 80,
       "http://site.example"},
      {"HTTP://site.example:81/a/b?c=d", false, "GET /a/b?c=d HTTP/1.1", "Host: site.example:81",
       "site.example", 81, "http://site.example:81/a/b?c=d"},
      {"www.site.example/x", false, "GET /x HTTP/1.1", "Host: www.site.example:80", "www.site.example", 80,
       "http://www.site.example/x"},
      {"http://site.example/x", true, "GET http://site.example/x HTTP/1.1", "Host: site.example:80",
       "proxy.example", 3128, "http://site.example/x"},
  };
  for (const Case& c : cases) {
    TransferRequest request;
    request.url = c.url;
    request.useProxy = c.proxy;
    request.proxyHost = "proxy.example";
    request.proxyPort = 3128;
    request.user = "user";
    request.password = "secret";
    std::string text;
    char host[kConnectHostSize];
    int port = 0;
    const int length = ComposeRequest(request, nullptr, text, host, port);
    EXPECT_EQ(length, static_cast<int>(text.size()));
    EXPECT_EQ(text.substr(0, text.find("\r\n")), c.requestLine) << c.url;
    EXPECT_NE(text.find(std::string("\r\n") + c.hostLine + "\r\n"), std::string::npos) << c.url;
    EXPECT_EQ(text.find("Authorization"), std::string::npos) << "never in the first request";
    EXPECT_STREQ(host, c.connectHost);
    EXPECT_EQ(port, c.connectPort);
    EXPECT_STREQ(request.finalUrl, c.finalUrl);
  }
}

TEST(ComposeRequest, LeavesTheCallersAddressAlone) {
  char url[] = "HTTP://h/x";
  TransferRequest request;
  request.url = url;
  std::string text;
  char host[kConnectHostSize];
  int port = 0;
  ComposeRequest(request, nullptr, text, host, port);
  EXPECT_STREQ(url, "HTTP://h/x");
}

TEST(Base64Encode, PaddingFollowsTheLength) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {"abcde", "YWJjZGU="}, {"\xff\xfe\xfd", "//79"}};
  for (const Case& c : cases) EXPECT_EQ(Base64Encode(std::string(c.in)), c.out) << c.in;
  char out[Base64Length(4) + 1];
  Base64Encode(out, reinterpret_cast<const unsigned char*>("abcd"), 4);
  EXPECT_STREQ(out, "YWJjZA==");
}

TEST(FormatHttpDate, WritesTheGmtDateOfALocalTime) {
  {
    testing_support::ScopedEnv tz("TZ", "EST5");
    tzset();
    char text[kHttpDateSize];
    FormatHttpDate(text, DateStamp{31, 12, 1999, 23, 59, 59});
    EXPECT_STREQ(text, "Sat, 01 Jan 2000 04:59:59 GMT");
    FormatHttpDate(text, DateStamp{6, 11, 1994, 3, 49, 37});
    EXPECT_STREQ(text, "Sun, 06 Nov 1994 08:49:37 GMT");
  }
  tzset();
}

TEST(DaysBetween, CountsCalendarDaysOnly) {
  EXPECT_EQ(DaysBetween(DateStamp{1, 3, 2000, 0, 0, 0}, DateStamp{28, 2, 2000, 23, 59, 59}), 2);
  EXPECT_EQ(DaysBetween(DateStamp{1, 3, 1900, 0, 0, 0}, DateStamp{28, 2, 1900, 0, 0, 0}), 1);
  EXPECT_EQ(DaysBetween(DateStamp{1, 1, 2001, 1, 0, 0}, DateStamp{1, 1, 2000, 23, 0, 0}), 366);
  EXPECT_EQ(DaysBetween(DateStamp{5, 5, 2020, 0, 0, 0}, DateStamp{6, 5, 2020, 0, 0, 0}), -1);
}

TEST(DateStamp, FileLayoutIsLittleEndian) {
  unsigned char bytes[kDateStampFileSize];
  const DateStamp date{31, 12, 1999, 23, 58, 57};
  PackDateStamp(date, bytes);
  const unsigned char expected[] = {31, 12, 0xCF, 0x07, 23, 58, 57, 0};
  EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));
  EXPECT_EQ(UnpackDateStamp(bytes), date);
}

TEST(FileDates, RoundTripAndMissingFile) {
  testing_support::ScratchDir dir;
  const std::string path = dir.Write("page.htm", "x");
  const DateStamp date{2, 3, 2004, 5, 6, 7};
  ASSERT_TRUE(SetFileDate(path.c_str(), date));
  DateStamp read;
  ASSERT_TRUE(GetFileDate(path.c_str(), &read));
  EXPECT_EQ(read, date);

  const std::string missing = dir / "missing.htm";
  DateStamp untouched{1, 1, 1990, 0, 0, 0};
  EXPECT_FALSE(GetFileDate(missing.c_str(), &untouched));
  EXPECT_EQ(untouched, (DateStamp{1, 1, 1990, 0, 0, 0}));
  EXPECT_FALSE(SetFileDate(missing.c_str(), date));
  EXPECT_FALSE(FileExists(missing.c_str()));
}

TEST(FormatElapsed, HoursMinutesSecondsWithTheCap) {
  struct Case {
    std::uint32_t ms;
    const char* text;
  } cases[] = {{0, "00:00:00"},
               {3599999, "00:59:59"},
               {3600000, "01:00:00"},
               {99 * 3600000u + 59 * 60000u + 59999u, "99:59:59"},
               {100 * 3600000u, "99:99:99"}};
  for (const Case& c : cases) {
    char text[kElapsedTextSize];
    FormatElapsed(text, c.ms);
    EXPECT_STREQ(text, c.text) << c.ms;
  }
}

}  // namespace
}  // namespace qvl
