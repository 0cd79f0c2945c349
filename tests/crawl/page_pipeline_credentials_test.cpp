// SPDX-License-Identifier: GPL-3.0-or-later
// An entry's credentials in a whole crawl: they go to the server the entry
// names, never to another one that answers 401, whether a link or a
// redirect leads there.
#include <gtest/gtest.h>

#include <string>

#include "crawl/local_storage.h"
#include "crawl_fixture.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::ReadWholeFile;
using testing_support::ReceivedRequest;
using testing_support::Reply;
using testing_support::TestHttpServer;

class CredentialsCrawlTest : public CrawlFixture {};

bool AnyAuthorization(const TestHttpServer& server) {
  for (const ReceivedRequest& request : server.Requests()) {
    if (request.HasHeader("Authorization")) return true;
  }
  return false;
}

TEST_F(CredentialsCrawlTest, OtherServersThatAskGetNothing) {
  TestHttpServer own;
  TestHttpServer other("127.0.0.2");
  const auto challenge = testing_support::RequireBasicAuth("user", "secret", Reply::Html("<p>inside</p>"));
  own.Route("/index.htm", Reply::Html("<a href=\"private.htm\">p</a> <a href=\"moved.htm\">m</a> <a href=\"" +
                                      other.Url("/linked.htm") + "\">o</a>"));
  own.Route("/private.htm", challenge);
  own.Route("/moved.htm", Reply::Redirect(302, other.Url("/moved.htm")));
  other.Route("/linked.htm", challenge);
  other.Route("/moved.htm", challenge);
  TEntry& entry = AddEntry(own.Url("/index.htm"), 3);
  entry.External = 1;
  CopyBounded(entry.User, "user");
  CopyBounded(entry.Pass, "secret");
  Crawl(true);

  EXPECT_EQ(ReadWholeFile(base_ + "/127.0.0.1/private.htm"), "<p>inside</p>");
  EXPECT_EQ(other.RequestCount(), 3u);  // its robots.txt, then the two pages
  EXPECT_FALSE(AnyAuthorization(other));
  const std::string log = ReadWholeFile(Companion(CompanionKind::Log));
  const std::string withheld = "credentials withheld from " + other.HostPort();
  EXPECT_NE(log.find("linked.htm (" + withheld), std::string::npos) << log;
  EXPECT_NE(log.find("moved.htm (" + withheld), std::string::npos) << log;
}

}  // namespace
}  // namespace qvl
