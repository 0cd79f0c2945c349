// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/content_range.h"

#include <gtest/gtest.h>

#include <string>

#include "net/http_response.h"

namespace qvl {
namespace {

TEST(ContentRange, ReadsOneSatisfiedRangeOnly) {
  struct Case {
    const char* value;
    bool read;
    ContentRange range;
  };
  const Case cases[] = {
      {"bytes 100-199/200", true, {100, 199, 200}},
      {"  BYTES 0-0/*  ", true, {0, 0, -1}},
      {"bytes 5-9/999999999999999999", true, {5, 9, 999999999999999999}},
      {"bytes */200", false, {}},
      {"bytes 10-9/200", false, {}},
      {"bytes 0-200/200", false, {}},
      {"bytes 0-1/2,3-4/5", false, {}},
      {"items 0-1/2", false, {}},
      {"bytes0-1/2", false, {}},
      {"bytes -1-5/9", false, {}},
      {"bytes 1-2/3x", false, {}},
      {"bytes 0-1/9999999999999999999", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    ContentRange range;
    EXPECT_EQ(ParseContentRange(c.value, range), c.read) << c.value;
    if (!c.read) continue;
    EXPECT_EQ(range.first, c.range.first) << c.value;
    EXPECT_EQ(range.last, c.range.last) << c.value;
    EXPECT_EQ(range.total, c.range.total) << c.value;
  }
}

// The rest of the part asked for (from byte 1000 of 3000, by ETag "v1"), or
// a reason to start over.
TEST(ContentRange, APartialAnswerFitsOnlyAsTheRestOfTheSameVersion) {
  struct Case {
    const char* name;
    std::string lines;
    bool fits;
  };
  const Case cases[] = {
      {"the rest", "Content-Range: bytes 1000-2999/3000\r\nContent-Length: 2000\r\nETag: \"v1\"\r\n", true},
      {"no validator named", "Content-Range: bytes 1000-2999/3000\r\n", true},
      {"identity coding", "Content-Range: bytes 1000-2999/3000\r\nContent-Encoding: identity\r\n", true},
      {"another ETag", "Content-Range: bytes 1000-2999/3000\r\nETag: \"v2\"\r\n", false},
      {"another start", "Content-Range: bytes 0-2999/3000\r\n", false},
      {"another total", "Content-Range: bytes 1000-3999/4000\r\n", false},
      {"unknown total", "Content-Range: bytes 1000-2999/*\r\n", false},
      {"stops short", "Content-Range: bytes 1000-1999/3000\r\n", false},
      {"a length that disagrees", "Content-Range: bytes 1000-2999/3000\r\nContent-Length: 1999\r\n", false},
      {"gzip", "Content-Range: bytes 1000-2999/3000\r\nContent-Encoding: gzip\r\n", false},
      {"two ranges", "Content-Range: bytes 1000-2999/3000\r\nContent-Range: bytes 1000-2999/3000\r\n", false},
      {"no Content-Range (multipart)", "Content-Type: multipart/byteranges; boundary=x\r\n", false},
  };
  TransferRequest request;
  request.range = true;
  request.rangeStart = 1000;
  request.rangeTotal = 3000;
  request.ifRange = "\"v1\"";
  for (const Case& c : cases) {
    const std::string header = "HTTP/1.1 206 Partial Content\r\n" + c.lines + "\r\n";
    std::int64_t whole = -1;
    EXPECT_EQ(PartialAnswerFits(request, header.data(), static_cast<int>(header.size()), whole), c.fits)
        << c.name;
    if (c.fits) {
      EXPECT_EQ(whole, 3000) << c.name;
    }
  }
}

TEST(ContentRange, APartKnownByItsDateAndOfUnknownLength) {
  TransferRequest request;
  request.range = true;
  request.rangeStart = 10;
  request.ifRange = "Tue, 01 Feb 2000 03:04:05 GMT";
  const std::string fits =
      "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10-99/100\r\n"
      "Last-Modified: Tue, 01 Feb 2000 03:04:05 GMT\r\n\r\n";
  const std::string changed =
      "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10-99/100\r\n"
      "Last-Modified: Wed, 02 Feb 2000 03:04:05 GMT\r\n\r\n";
  std::int64_t whole = -1;
  EXPECT_TRUE(PartialAnswerFits(request, fits.data(), static_cast<int>(fits.size()), whole));
  EXPECT_EQ(whole, 100);
  EXPECT_FALSE(PartialAnswerFits(request, changed.data(), static_cast<int>(changed.size()), whole));
}

TEST(ContentRange, OnlyAQuotedETagWithoutTheWeakMarkIsStrong) {
  EXPECT_TRUE(IsStrongEtag("\"abc\""));
  EXPECT_TRUE(IsStrongEtag("\"\""));
  EXPECT_FALSE(IsStrongEtag("W/\"abc\""));
  EXPECT_FALSE(IsStrongEtag("abc"));
  EXPECT_FALSE(IsStrongEtag("\""));
  EXPECT_FALSE(IsStrongEtag(""));
}

// A 206 that does not fit, or a 416, has the request sent again without
// the range; a 200 to a range request is the whole body from its start.
TEST(ContentRange, HandleResponseStartsOverWithoutTheRange) {
  struct Case {
    const char* name;
    std::string response;
    ResponseAction action;
    bool resumed;
  };
  const Case cases[] = {
      {"206 that fits", "HTTP/1.1 206 P\r\nContent-Range: bytes 1000-2999/3000\r\n\r\n",
       ResponseAction::Accept, true},
      {"206 that does not", "HTTP/1.1 206 P\r\nContent-Range: bytes 0-2999/3000\r\n\r\n",
       ResponseAction::Reissue, false},
      {"416", "HTTP/1.1 416 Range Not Satisfiable\r\n\r\n", ResponseAction::Reissue, false},
      {"200", "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n", ResponseAction::Accept, false},
  };
  for (const Case& c : cases) {
    TransferRequest request;
    request.url = "http://h/big.bin";
    request.range = true;
    request.rangeStart = 1000;
    request.rangeTotal = 3000;
    request.ifRange = "\"v1\"";
    RequestContext context;
    context.transfer = &request;
    context.startMethod = request.method;
    ComposeRequest(request, nullptr, context.text, context.connectHost, context.connectPort);
    const ResponseAction action =
        HandleResponse(context, c.response.data(), static_cast<int>(c.response.size()));
    EXPECT_EQ(action, c.action) << c.name;
    EXPECT_EQ(request.resumed, c.resumed) << c.name;
    if (action == ResponseAction::Reissue) {
      EXPECT_FALSE(request.range) << c.name;
      EXPECT_TRUE(request.rangeRefused) << c.name;
      EXPECT_EQ(context.text.find("Range"), std::string::npos) << c.name << ": " << context.text;
      EXPECT_NE(context.text.find("Accept-Encoding: gzip"), std::string::npos) << c.name;
    }
    if (action == ResponseAction::Accept) {
      EXPECT_EQ(request.wholeLength, 3000) << c.name;
    }
  }
}

}  // namespace
}  // namespace qvl
