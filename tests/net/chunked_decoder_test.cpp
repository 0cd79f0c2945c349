// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/chunked_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "string_sink.h"

namespace qvl {
namespace {

// A result still at More after the whole body was fed means that the decoder waits for more bytes.
struct Decoded {
  ChunkedResult result = ChunkedResult::More;
  std::string data;
  std::size_t leftOver = 0;  // bytes after the end, not taken
};

// Feeds the body in pieces of the given size, as the network hands it over.
Decoded Decode(const std::string& body, std::size_t piece) {
  // One decoder serves all pieces, so a size line or line end split between two of them must be
  // remembered from one Feed to the next.
  ChunkedDecoder decoder;
  StringSink sink;
  Decoded out;
  // The position advances by used, not by size, so each More has to take at least one byte for the
  // loop to end.
  for (std::size_t at = 0; at < body.size() && out.result == ChunkedResult::More;) {
    const std::size_t size = std::min(piece, body.size() - at);
    std::size_t used = 0;
    out.result = decoder.Feed(body.data() + at, size, used, sink);
    EXPECT_LE(used, size);
    at += used;
    if (out.result == ChunkedResult::Done) out.leftOver = body.size() - at;
  }
  out.data = sink.text;
  return out;
}

TEST(ChunkedDecoder, DecodesWhateverThePiecesAre) {
  const std::string big(4097, 'b');
  struct Case {
    const char* name;
    std::string body;
    std::string data;
  } cases[] = {
      {"one chunk", "5\r\nhello\r\n0\r\n\r\n", "hello"},
      {"odd sizes, upper and lower hex", "1\r\na\r\n3\r\nbcd\r\nA\r\n0123456789\r\n0\r\n\r\n",
       "abcd0123456789"},
      {"bigger than a receive piece", "1001\r\n" + big + "\r\n0\r\n\r\n", big},
      {"extensions and blanks", "3;name=\"x;y\"\r\nabc\r\n2 ; q\r\nde\r\n0;last\r\n\r\n", "abcde"},
      {"trailers", "2\r\nhi\r\n0\r\nExpires: never\r\nX-Sum: 7\r\n\r\n", "hi"},
      {"bare line feeds", "2\nhi\n0\n\n", "hi"},
      {"leading zeros", "0003\r\nabc\r\n00\r\n\r\n", "abc"},
      {"leading zeros past the digit limit",
       std::string(20, '0') + "3\r\nabc\r\n" + std::string(20, '0') + "\r\n\r\n", "abc"},
      {"empty body", "0\r\n\r\n", ""},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
      const Decoded d = Decode(c.body, piece);
      EXPECT_EQ(d.result, ChunkedResult::Done) << c.name << " in pieces of " << piece;
      EXPECT_EQ(d.data, c.data) << c.name << " in pieces of " << piece;
    }
  }
}

// The body takes 11 of the 26 bytes; the 15 of the status line behind it must stay untaken.
TEST(ChunkedDecoder, StopsAtTheEndOfTheBody) {
  const Decoded d = Decode("1\r\nx\r\n0\r\n\r\nHTTP/1.1 200 OK", 4096);
  EXPECT_EQ(d.result, ChunkedResult::Done);
  EXPECT_EQ(d.data, "x");
  EXPECT_EQ(d.leftOver, 15u);
}

TEST(ChunkedDecoder, RefusesWhatIsNoChunkedCoding) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"no size", "\r\nabc"},
      {"not hex", "zz\r\nabc\r\n"},
      {"size that overflows", "10000000000000000\r\n"},
      {"sixteen significant digits behind zeros", "0001000000000000000\r\n"},
      {"data longer than its size", "2\r\nabc\r\n0\r\n\r\n"},
      {"size line without end", "3" + std::string(5000, ' ')},
      {"trailers without end", "0\r\n" + std::string(20000, 'T')},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
      EXPECT_EQ(Decode(c.body, piece).result, ChunkedResult::Error) << c.name << " in pieces of " << piece;
    }
  }
  EXPECT_EQ(Decode("5\r\nhel", 4096).result, ChunkedResult::More) << "cut short: the close decides";
}

}  // namespace
}  // namespace qvl
