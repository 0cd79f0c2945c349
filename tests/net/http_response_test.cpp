// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/http_response.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace qvl {
namespace {

int HeaderEnd(const std::string& bytes) {
  return FindHeaderEnd(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(FindHeaderEnd, PrefersCrLfThenLfThenCr) {
  struct Case {
    std::string bytes;
    int end;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody", 25},
      {"HTTP/1.0 200 OK\nA: b\n\nbody", 22},
      {"HTTP/1.0 200 OK\rA: b\r\rbody", 22},
      {"HTTP/1.0 200 OK\nA\n\nB\r\n\r\n", 24},  // the CR LF pair wins although later
      {"HTTP/1.0 200 OK\r\nA: b\r\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HeaderEnd(c.bytes), c.end) << c.bytes;
}

TEST(ParseStatusCode, ReadsTheSecondWord) {
  struct Case {
    const char* line;
    int code;
  } cases[] = {{"HTTP/1.0 200 OK\r\n", 200}, {"HTTP/1.1 404\r\n", 404},
               {"HTTP/1.0 2000 OK", 200},    {"garbage", 0},
               {"HTTP/1.0 abc", 0},          {"", 0},
               {"HTTP/1.0  200 OK", 0},      {"HTTP/1.0 30", 30}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseStatusCode(c.line, static_cast<int>(std::strlen(c.line))), c.code) << c.line;
  }
}

bool Value(const std::string& header, const char* name, std::string& value, std::size_t size = 100) {
  char out[5000];
  const bool found = FindHeaderValue(out, size, name, header.data(), static_cast<int>(header.size()));
  value = found ? out : "";
  return found;
}

TEST(FindHeaderValue, LooksUpLinesByName) {
  struct Case {
    std::string header;
    const char* name;
    bool found;
    std::string value;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 1234\r\n\r\n", "Content-Length", true, "1234"},
      {"HTTP/1.0 200 OK\r\ncontent-length:\t 7\r\n\r\n", "CONTENT-LENGTH", true, "7"},
      {"HTTP/1.0 200 OK\nA: 1\nContent-Type: text/html\n\n", "Content-Type", true, "text/html"},
      {"HTTP/1.0 200 OK\r\nContent-Length : 5\r\n\r\n", "Content-Length", false, ""},
      {"HTTP/1.0 200 OK\r\nA: 1\r\nA: 2\r\n\r\n", "A", true, "1"},
      // The whole name counts, bytes after a zero included.
      {std::string("HTTP/1.0 200 OK\r\nA\0B: 1\r\nA: 2\r\n\r\n", 33), "A", true, "2"},
      {"HTTP/1.0 200 OK\r\nA: first\r\n  second\r\n\r\n", "A", true, "second"},
      {"HTTP/1.0 200 OK\r\nA: no line end", "A", false, ""},
      {"HTTP/1.0 200 OK\r\n\r\n", "A", false, ""},
      {"HTTP/1.0 200 OK", "A", false, ""},
      {"", "A", false, ""},
  };
  for (const Case& c : cases) {
    std::string value;
    EXPECT_EQ(Value(c.header, c.name, value), c.found) << c.header;
    EXPECT_EQ(value, c.value) << c.header;
  }
}

TEST(FindHeaderValue, CutsToTheOutputAndItsLimits) {
  std::string value;
  ASSERT_TRUE(Value("HTTP/1.0 200 OK\r\nContent-Length: 1234567890123\r\n\r\n", "Content-Length", value, 10));
  EXPECT_EQ(value, "123456789");
  const std::string longValue(5000, 'v');
  ASSERT_TRUE(Value("HTTP/1.0 200 OK\r\nA: " + longValue + "\r\n\r\n", "A", value, 5000));
  EXPECT_EQ(value.size(), 4095u);
  const std::string longName(300, 'n');
  EXPECT_FALSE(Value("HTTP/1.0 200 OK\r\n" + longName + ": x\r\n\r\n", longName.c_str(), value));
}

// One transfer's current request, as the request level keeps it.
struct Fixture {
  explicit Fixture(const char* url, const char* user = nullptr, const char* password = nullptr) {
    request.url = url;
    request.user = user;
    request.password = password;
    Start();
  }
  void Start() {
    context = RequestContext{};
    context.transfer = &request;
    context.progress = &progress;
    context.startMethod = request.method;
    BindCredentials(context, request.url);
    ComposeRequest(request, nullptr, context.text, context.connectHost, context.connectPort);
  }
  ResponseAction Handle(const std::string& header) {
    return HandleResponse(context, header.data(), static_cast<int>(header.size()));
  }
  std::string RequestLine() const { return context.text.substr(0, context.text.find("\r\n")); }
  bool SendsCredentials() const {
    return context.text.find("\r\nAuthorization: Basic ") != std::string::npos;
  }

  TransferRequest request;
  ProgressEvent progress;
  RequestContext context;
};

TEST(HandleResponse, StatusTable) {
  struct Case {
    const char* name;
    std::vector<std::string> responses;  // in order, the last one decides
    bool credentials;
    ResponseAction result;
    TransferError error;
  } cases[] = {
      {"200", {"HTTP/1.0 200 OK\r\n\r\n"}, false, ResponseAction::Accept, TransferError::teNone},
      // Nobody asked for a range: a part is no file, the whole body is.
      {"206 unasked",
       {"HTTP/1.1 206 Partial Content\r\n\r\n"},
       false,
       ResponseAction::Fail,
       TransferError::teBadResponse},
      {"206 unasked, part",
       {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/20\r\n\r\n"},
       false,
       ResponseAction::Fail,
       TransferError::teBadResponse},
      {"206 unasked, whole",
       {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-19/20\r\n\r\n"},
       false,
       ResponseAction::Accept,
       TransferError::teNone},
      {"304", {"HTTP/1.0 304 Not Modified\r\n\r\n"}, false, ResponseAction::Accept, TransferError::teNone},
      {"401 with credentials",
       {"HTTP/1.0 401 No\r\n\r\n"},
       true,
       ResponseAction::Reissue,
       TransferError::teNone},
      {"401 without credentials",
       {"HTTP/1.0 401 No\r\n\r\n"},
       false,
       ResponseAction::Fail,
       TransferError::teHttpStatus},
      {"401 twice",
       {"HTTP/1.0 401 No\r\n\r\n", "HTTP/1.0 401 No\r\n\r\n"},
       true,
       ResponseAction::Fail,
       TransferError::teHttpStatus},
      {"301",
       {"HTTP/1.0 301 Moved\r\nLocation: /b\r\n\r\n"},
       false,
       ResponseAction::Reissue,
       TransferError::teNone},
      {"302 without Location",
       {"HTTP/1.0 302 Found\r\n\r\n"},
       false,
       ResponseAction::Fail,
       TransferError::teNoLocation},
      {"303",
       {"HTTP/1.0 303 See Other\r\nLocation: /b\r\n\r\n"},
       false,
       ResponseAction::Fail,
       TransferError::teHttpStatus},
      {"404", {"HTTP/1.0 404 Not Found\r\n\r\n"}, false, ResponseAction::Fail, TransferError::teHttpStatus},
      {"404 with credentials",
       {"HTTP/1.0 404 Not Found\r\n\r\n"},
       true,
       ResponseAction::Fail,
       TransferError::teHttpStatus},
      {"500", {"HTTP/1.0 500 Oops\r\n\r\n"}, false, ResponseAction::Fail, TransferError::teHttpStatus},
      {"garbled", {"Hello there\r\n\r\n"}, false, ResponseAction::Fail, TransferError::teBadResponse},
      {"empty", {""}, false, ResponseAction::Fail, TransferError::teBadResponse},
  };
  for (const Case& c : cases) {
    Fixture f("http://h/a", c.credentials ? "user" : nullptr, c.credentials ? "secret" : nullptr);
    ResponseAction result = ResponseAction::Fail;
    for (const std::string& response : c.responses) result = f.Handle(response);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(f.context.error, c.error) << c.name;
  }
}

TEST(HandleResponse, AcceptedResponseSetsLengthAndKind) {
  struct Case {
    const char* header;
    std::int64_t expected;
    int notHtml;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 1234\r\n\r\n", 1234, 1},
      {"HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n", -1, 0},
      {"HTTP/1.0 200 OK\r\nContent-Type: TEXT/HTML\r\n\r\n", -1, 0},
      {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n", -1, 1},
      {"HTTP/1.0 200 OK\r\nContent-Length: 1234567890\r\n\r\n", 1234567890, 1},
      {"HTTP/1.0 200 OK\r\nContent-Length: 5000000000\r\n\r\n", 5000000000, 1},
      {"HTTP/1.0 200 OK\nContent-Length: 5\nContent-Type: text/html\n\n", 5, 0},
      {"HTTP/1.0 200 OK\r\nContent-Length : 5\r\n\r\n", -1, 1},
      {"HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\n", -1, 1},
      {"HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n", -1, 1},
      {"HTTP/1.0 200 OK\r\nContent-Length: +5\r\n\r\n", -1, 1},
  };
  for (const Case& c : cases) {
    Fixture f("http://h/");
    f.progress.received = 99;
    f.progress.expected = 42;
    f.request.notHtml = 0;
    EXPECT_EQ(f.Handle(c.header), ResponseAction::Accept) << c.header;
    EXPECT_EQ(f.progress.expected, c.expected) << c.header;
    EXPECT_EQ(f.progress.received, 0);
    EXPECT_EQ(f.request.notHtml, c.notHtml) << c.header;
  }
}

TEST(HandleResponse, RedirectsResolveAgainstTheLastAddress) {
  Fixture f("http://h/dir/page.htm");
  ASSERT_EQ(f.Handle("HTTP/1.0 302 Found\r\nLocation: http://other:81/x/y.htm\r\n\r\n"),
            ResponseAction::Reissue);
  EXPECT_STREQ(f.request.finalUrl, "http://other:81/x/y.htm");
  EXPECT_STREQ(f.context.connectHost, "other");
  EXPECT_EQ(f.context.connectPort, 81);
  ASSERT_EQ(f.Handle("HTTP/1.0 301 Moved\r\nLocation: z.htm\r\n\r\n"), ResponseAction::Reissue);
  EXPECT_STREQ(f.request.finalUrl, "http://other:81/x/z.htm");
  EXPECT_EQ(f.RequestLine(), "GET /x/z.htm HTTP/1.1");
  ASSERT_EQ(f.Handle("HTTP/1.0 302 Found\r\nLocation: www.third.example/q\r\n\r\n"), ResponseAction::Reissue);
  EXPECT_STREQ(f.request.finalUrl, "http://www.third.example/q");
  EXPECT_STREQ(f.context.connectHost, "www.third.example");
  EXPECT_EQ(f.context.connectPort, 80);
}

TEST(HandleResponse, ThroughAProxyOnlyTheTargetChanges) {
  Fixture f("http://h/a");
  f.request.useProxy = true;
  f.request.proxyHost = "127.0.0.1";
  f.request.proxyPort = 3128;
  f.Start();
  ASSERT_EQ(f.Handle("HTTP/1.0 302 Found\r\nLocation: http://other/b\r\n\r\n"), ResponseAction::Reissue);
  EXPECT_EQ(f.RequestLine(), "GET http://other/b HTTP/1.1");
  EXPECT_STREQ(f.context.connectHost, "127.0.0.1");
  EXPECT_EQ(f.context.connectPort, 3128);
}

TEST(HandleResponse, PostRedirectBecomesGetWithTheFormData) {
  Fixture f("http://h/form");
  f.request.method = HttpMethod::hmPost;
  f.request.body = "a=1&b=2";
  f.request.bodyLength = 7;
  f.Start();
  EXPECT_EQ(f.RequestLine(), "POST /form HTTP/1.1");
  ASSERT_EQ(f.Handle("HTTP/1.0 302 Found\r\nLocation: /done\r\n\r\n"), ResponseAction::Reissue);
  EXPECT_EQ(f.request.method, HttpMethod::hmGet);
  EXPECT_STREQ(f.request.finalUrl, "http://h/done?a=1&b=2");
  EXPECT_EQ(f.RequestLine(), "GET /done?a=1&b=2 HTTP/1.1");
  EXPECT_STREQ(f.request.body, "a=1&b=2") << "the caller's body is read, not written";
}

TEST(HandleResponse, RedirectsThatDoNotFitAreRefused) {
  const std::string www = "www." + std::string(1990, 'w') + ".example/";  // over 1999 once expanded
  Fixture longLocation("http://h/");
  EXPECT_EQ(longLocation.Handle("HTTP/1.0 302 Found\r\nLocation: " + www + "\r\n\r\n"), ResponseAction::Fail);
  EXPECT_EQ(longLocation.context.error, TransferError::teRedirectTooLong);
  EXPECT_STREQ(longLocation.request.finalUrl, "http://h/");

  // Resolved, the path would not fit: it must not be left out, which would
  // send the request to the site's root instead.
  const std::string deep = "deep/" + std::string(1985, 'R');
  Fixture longPath("http://h/rel");
  EXPECT_EQ(longPath.Handle("HTTP/1.0 302 Found\r\nLocation: " + deep + "\r\n\r\n"), ResponseAction::Fail);
  EXPECT_EQ(longPath.context.error, TransferError::teRedirectTooLong);
  EXPECT_STREQ(longPath.request.finalUrl, "http://h/rel");
  Fixture longQuery("http://h/rel");
  EXPECT_EQ(longQuery.Handle("HTTP/1.0 302 Found\r\nLocation: /x?" + std::string(1600, 'q') + "\r\n\r\n"),
            ResponseAction::Fail);
  EXPECT_EQ(longQuery.context.error, TransferError::teRedirectTooLong);

  const std::string body(1990, 'b');
  Fixture post("http://h/form");
  post.request.method = HttpMethod::hmPost;
  post.request.body = body.c_str();
  post.request.bodyLength = static_cast<int>(body.size());
  post.Start();
  EXPECT_EQ(post.Handle("HTTP/1.0 302 Found\r\nLocation: /somewhere/else\r\n\r\n"), ResponseAction::Fail);
  EXPECT_EQ(post.context.error, TransferError::teRedirectTooLong);
  EXPECT_STREQ(post.request.finalUrl, "http://h/form");
}

TEST(HandleResponse, RedirectLoopEndsAfterTwentyRedirects) {
  Fixture f("http://h/loop");
  const std::string loop = "HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n";
  for (int i = 0; i < kMaxRedirects; ++i) ASSERT_EQ(f.Handle(loop), ResponseAction::Reissue) << i;
  EXPECT_EQ(f.Handle(loop), ResponseAction::Fail);
  EXPECT_EQ(f.context.error, TransferError::teTooManyRedirects);
}

TEST(HandleResponse, CredentialsGoOnlyWhereTheyWereAskedFor) {
  struct Case {
    const char* name;
    const char* start;
    const char* location;
    bool credentials;
  } cases[] = {
      {"same host, other path", "http://h/private", "/other/path", true},
      {"same host, port written", "http://h/private", "http://h:80/x", true},
      {"same host in capitals", "http://h/private", "http://H/x", true},
      {"other host", "http://h/private", "http://elsewhere/x", false},
      {"same host, other port", "http://h/private", "http://h:8080/x", false},
      {"user name in Location", "http://h/private", "http://user@h/x", false},
      {"http to https", "http://h/private", "https://h/x", false},
      {"https, other path", "https://h/private", "/x", true},
      {"https, port written", "https://h/private", "https://h:443/x", true},
      {"https down to http, same port", "https://h:8443/private", "http://h:8443/x", false},
      {"https down to http", "https://h/private", "http://h/x", false},
  };
  for (const Case& c : cases) {
    Fixture f(c.start, "user", "secret");
    ASSERT_EQ(f.Handle("HTTP/1.0 401 No\r\n\r\n"), ResponseAction::Reissue) << c.name;
    EXPECT_TRUE(f.SendsCredentials()) << c.name;
    EXPECT_STREQ(f.context.connectHost, "h");
    ASSERT_EQ(f.Handle(std::string("HTTP/1.0 302 Found\r\nLocation: ") + c.location + "\r\n\r\n"),
              ResponseAction::Reissue)
        << c.name;
    EXPECT_EQ(f.SendsCredentials(), c.credentials) << c.name;
  }
}

TEST(HandleResponse, CredentialsAreNotSentBeforeA401OrAfterLeavingTheHost) {
  Fixture f("http://h/a", "user", "secret");
  ASSERT_EQ(f.Handle("HTTP/1.0 302 Found\r\nLocation: /b\r\n\r\n"), ResponseAction::Reissue);
  EXPECT_FALSE(f.SendsCredentials()) << "no 401 yet";
  ASSERT_EQ(f.Handle("HTTP/1.0 401 No\r\n\r\n"), ResponseAction::Reissue);
  EXPECT_TRUE(f.SendsCredentials());
  ASSERT_EQ(f.Handle("HTTP/1.0 302 Found\r\nLocation: http://elsewhere/c\r\n\r\n"), ResponseAction::Reissue);
  EXPECT_FALSE(f.SendsCredentials());
  ASSERT_EQ(f.Handle("HTTP/1.0 302 Found\r\nLocation: http://h/d\r\n\r\n"), ResponseAction::Reissue);
  EXPECT_TRUE(f.SendsCredentials()) << "back on the host that asked";
}

TEST(HandleResponse, A401ElsewhereGetsNoCredentials) {
  const char* const elsewhere[] = {"http://elsewhere/x", "http://h:8080/x", "https://h/x", "http://user@h/x"};
  for (const char* location : elsewhere) {
    Fixture f("http://h/public", "user", "secret");
    ASSERT_EQ(f.Handle(std::string("HTTP/1.0 302 Found\r\nLocation: ") + location + "\r\n\r\n"),
              ResponseAction::Reissue)
        << location;
    EXPECT_EQ(f.Handle("HTTP/1.0 401 No\r\n\r\n"), ResponseAction::Fail) << location;
    EXPECT_EQ(f.context.error, TransferError::teCredentialsWithheld) << location;
    EXPECT_FALSE(f.SendsCredentials()) << location;
  }
  Fixture secure("https://h/a", "user", "secret");
  ASSERT_EQ(secure.Handle("HTTP/1.0 302 Found\r\nLocation: http://h/b\r\n\r\n"), ResponseAction::Reissue);
  EXPECT_EQ(secure.Handle("HTTP/1.0 401 No\r\n\r\n"), ResponseAction::Fail);
  char text[100];
  DescribeWithheldCredentials(secure.context, text, sizeof text);
  EXPECT_STREQ(text, "credentials withheld from h:80 over plain http");
}

}  // namespace
}  // namespace qvl
