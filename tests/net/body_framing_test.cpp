// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/body_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http_request.h"

namespace qvl {
namespace {

ResponseFraming Framing(const std::string& lines, HttpMethod method = HttpMethod::hmGet, int status = 200) {
  const std::string header = "HTTP/1.1 " + std::to_string(status) + " X\r\n" + lines + "\r\n";
  return FramingOf(header.c_str(), static_cast<int>(header.size()), method, status);
}

TEST(BodyFraming, EveryLengthAndCodingLineCounts) {
  using C = ContentCoding;
  struct Case {
    const char* name;
    std::string lines;
    BodyFraming framing;
    std::int64_t length;
    bool reusable;
    std::vector<C> undone;  // outermost first
  } cases[] = {
      {"length", "Content-Length: 100\r\n", BodyFraming::Length, 100, true, {}},
      {"every digit read", "Content-Length: 1000000000\r\n", BodyFraming::Length, 1000000000, true, {}},
      {"leading zeros", "Content-Length: 0000000000100\r\n", BodyFraming::Length, 100, true, {}},
      {"past 32 bits", "Content-Length: 5000000000\r\n", BodyFraming::Length, 5000000000, true, {}},
      {"largest", "Content-Length: 9223372036854775807\r\n", BodyFraming::Length, INT64_MAX, true, {}},
      {"equal copies in a list", "Content-Length: 40, 40\r\n", BodyFraming::Length, 40, true, {}},
      {"equal copies on two lines",
       "Content-Length: 40\r\nContent-Length: 40\r\n",
       BodyFraming::Length,
       40,
       true,
       {}},
      {"no length", "", BodyFraming::UntilClose, -1, true, {}},
      {"chunked", "Transfer-Encoding: chunked\r\n", BodyFraming::Chunked, -1, true, {}},
      {"identity, then chunked on a second line",
       "Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n",
       BodyFraming::Chunked,
       -1,
       true,
       {}},
      {"chunked beside a length",
       "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n",
       BodyFraming::Chunked,
       -1,
       false,
       {}},
      {"a transfer coding under chunked",
       "Transfer-Encoding: gzip, chunked\r\n",
       BodyFraming::Chunked,
       -1,
       true,
       {C::Gzip}},
      {"a transfer coding without chunked",
       "Transfer-Encoding: gzip\r\n",
       BodyFraming::UntilClose,
       -1,
       true,
       {C::Gzip}},
      {"stacked content codings",
       "Content-Encoding: gzip, gzip\r\nContent-Length: 9\r\n",
       BodyFraming::Length,
       9,
       true,
       {C::Gzip, C::Gzip}},
      {"content codings on two lines, last applied undone first",
       "Content-Encoding: gzip\r\nContent-Encoding: deflate\r\n",
       BodyFraming::UntilClose,
       -1,
       true,
       {C::Deflate, C::Gzip}},
      {"transfer codings undone before content codings",
       "Content-Encoding: deflate\r\nTransfer-Encoding: x-gzip, chunked\r\n",
       BodyFraming::Chunked,
       -1,
       true,
       {C::Gzip, C::Deflate}},
      {"identity is no coding", "Content-Encoding: identity\r\n", BodyFraming::UntilClose, -1, true, {}},
  };
  for (const Case& c : cases) {
    const ResponseFraming f = Framing(c.lines);
    EXPECT_EQ(f.error, TransferError::teNone) << c.name;
    EXPECT_EQ(f.framing, c.framing) << c.name;
    EXPECT_EQ(f.length, c.length) << c.name;
    EXPECT_EQ(f.reusable, c.reusable) << c.name;
    EXPECT_EQ(std::vector<C>(f.codings, f.codings + f.codingCount), c.undone) << c.name;
  }
}

TEST(BodyFraming, WhatCannotBeReadOneWayOnlyIsRefused) {
  struct Case {
    const char* name;
    std::string lines;
    TransferError error;
  } cases[] = {
      {"lengths that differ, two lines", "Content-Length: 40\r\nContent-Length: 100\r\n",
       TransferError::teBadFraming},
      {"lengths that differ, a list", "Content-Length: 40, 100\r\n", TransferError::teBadFraming},
      {"past 63 bits", "Content-Length: 9223372036854775808\r\n", TransferError::teBadFraming},
      {"not a number", "Content-Length: abc\r\n", TransferError::teBadFraming},
      {"negative", "Content-Length: -5\r\n", TransferError::teBadFraming},
      {"a sign", "Content-Length: +5\r\n", TransferError::teBadFraming},
      {"digits and more", "Content-Length: 5 5\r\n", TransferError::teBadFraming},
      {"empty", "Content-Length:\r\n", TransferError::teBadFraming},
      {"chunked, not last", "Transfer-Encoding: chunked, gzip\r\n", TransferError::teBadFraming},
      {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
       TransferError::teBadFraming},
      {"unknown content coding", "Content-Encoding: br\r\n", TransferError::teUnsupportedCoding},
      {"unknown transfer coding", "Transfer-Encoding: compress, chunked\r\n",
       TransferError::teUnsupportedCoding},
      {"too many layers", "Content-Encoding: gzip, gzip, gzip, gzip, gzip\r\n",
       TransferError::teUnsupportedCoding},
  };
  for (const Case& c : cases) EXPECT_EQ(Framing(c.lines).error, c.error) << c.name;
}

TEST(BodyFraming, SomeAnswersHaveNoBody) {
  const std::string lines = "Content-Length: 40, 100\r\nContent-Encoding: br\r\n";
  EXPECT_EQ(Framing(lines, HttpMethod::hmHead).framing, BodyFraming::None);
  for (int status : {100, 204, 304}) {
    const ResponseFraming f = Framing(lines, HttpMethod::hmGet, status);
    EXPECT_EQ(f.framing, BodyFraming::None) << status;
    EXPECT_EQ(f.error, TransferError::teNone) << status;
  }
}

}  // namespace
}  // namespace qvl
