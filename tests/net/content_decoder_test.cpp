// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/content_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "string_sink.h"
#include "support/compressed.h"

namespace qvl {
namespace {

struct Outcome {
  bool putOk = true;
  DecodeResult finish = DecodeResult::Ok;
  std::string text;
};

// The default limit of 1 GiB is far above the ordinary cases, so only the bomb test meets it.
Outcome Decode(ContentCoding coding, const std::string& encoded, std::size_t piece,
               std::uint64_t limit = 1u << 30) {
  StringSink sink;
  ContentDecoder decoder(coding, limit, sink);
  Outcome out;
  for (std::size_t at = 0; at < encoded.size() && out.putOk; at += piece) {
    out.putOk = decoder.Put(encoded.data() + at, std::min(piece, encoded.size() - at));
  }
  // Called after a refused Put as well, because only Finish gives the reason: Put just returns
  // false.
  out.finish = decoder.Finish();
  out.text = sink.text;
  return out;
}

// Case and surrounding blanks do not matter, and a coding that is not supported is reported as
// Unknown, never passed off as Identity.
TEST(ContentDecoder, NamesOfTheCodings) {
  EXPECT_EQ(ContentCodingOf(""), ContentCoding::Identity);
  EXPECT_EQ(ContentCodingOf(" GZIP "), ContentCoding::Gzip);
  EXPECT_EQ(ContentCodingOf("x-gzip"), ContentCoding::Gzip);
  EXPECT_EQ(ContentCodingOf("Deflate"), ContentCoding::Deflate);
  EXPECT_EQ(ContentCodingOf("br"), ContentCoding::Unknown);
}

// Both deflate forms come under the same coding, so the decoder has to tell them apart by their
// bytes, even when these arrive one at a time. The two gzip members show that the end of one
// member is not the end of the body.
TEST(ContentDecoder, DecodesGzipAndBothFormsOfDeflateInAnyPieces) {
  std::string page;
  for (int i = 0; i < 3000; ++i) page += "<p>line " + std::to_string(i) + "</p>\n";
  struct Case {
    const char* name;
    ContentCoding coding;
    std::string encoded;
    std::string decoded;
  } cases[] = {
      {"gzip", ContentCoding::Gzip, testing_support::Compress(page, testing_support::Wrapper::Gzip), page},
      {"two gzip members", ContentCoding::Gzip,
       testing_support::Compress("abc", testing_support::Wrapper::Gzip) +
           testing_support::Compress("def", testing_support::Wrapper::Gzip),
       "abcdef"},
      {"zlib deflate", ContentCoding::Deflate,
       testing_support::Compress(page, testing_support::Wrapper::Zlib), page},
      {"raw deflate", ContentCoding::Deflate, testing_support::Compress(page, testing_support::Wrapper::Raw),
       page},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
      const Outcome out = Decode(c.coding, c.encoded, piece);
      EXPECT_TRUE(out.putOk) << c.name << " " << piece;
      EXPECT_EQ(out.finish, DecodeResult::Ok) << c.name << " " << piece;
      // Compared outside EXPECT_EQ, so a failure does not print two pages of nearly 50,000
      // characters.
      EXPECT_TRUE(out.text == c.decoded) << c.name << " " << piece;
    }
  }
}

TEST(ContentDecoder, ABombStopsAtTheLimitAndBrokenStreamsAreCorrupt) {
  const std::string zeros(20u << 20, '\0');
  const std::string bomb = testing_support::Compress(zeros, testing_support::Wrapper::Gzip);
  // Smaller than the 1 MiB limit used below, so only the decoded size, 20 MiB, can exceed it.
  ASSERT_LT(bomb.size(), 100000u);
  Outcome out = Decode(ContentCoding::Gzip, bomb, 4096, 1u << 20);
  EXPECT_FALSE(out.putOk);
  EXPECT_EQ(out.finish, DecodeResult::TooLarge);
  EXPECT_LE(out.text.size(), 1u << 20) << "nothing past the limit reaches the file";

  EXPECT_EQ(Decode(ContentCoding::Gzip, std::string(64, 'x'), 4096).finish, DecodeResult::Corrupt);
  const std::string page = testing_support::Compress("complete page", testing_support::Wrapper::Gzip);
  // A gzip stream ends in eight bytes of checksum and length. Without the last six the text itself
  // is complete, yet the stream must still count as corrupt.
  EXPECT_EQ(Decode(ContentCoding::Gzip, page.substr(0, page.size() - 6), 4096).finish, DecodeResult::Corrupt)
      << "a stream cut short";
  // No Put takes place here; Finish alone must accept that nothing came.
  EXPECT_EQ(Decode(ContentCoding::Gzip, "", 4096).finish, DecodeResult::Ok) << "an empty body";
}

}  // namespace
}  // namespace qvl
