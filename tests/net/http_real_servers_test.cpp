// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer against real peers: nginx as the web server and tinyproxy as
// the proxy, both on loopback ports of their own.
#include <gtest/gtest.h>

#include <string>

#include "net/http_transfer.h"
#include "platform/date_stamp.h"
#include "support/real_servers.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"
#include "support/transfer_harness.h"

namespace qvl {
namespace {

using testing_support::NginxServer;
using testing_support::Reply;
using testing_support::TinyproxyServer;

class RealServerTest : public ::testing::Test {
 protected:
  // Sets the address and the output file and nothing else, so credentials, date and proxy that a
  // test puts in request stay for its later fetches. The text is copied to url_ because
  // request.url is a bare pointer and callers pass temporaries.
  TransferResult Fetch(const std::string& url) {
    url_ = url;
    request.url = url_.c_str();
    request.outputPath = output.c_str();
    StartTransfer(transfer, harness.net, request, &progress);
    return testing_support::RunTransfer(transfer);
  }
  void UseProxy(const TinyproxyServer& proxy) {
    request.useProxy = true;
    request.proxyHost = "127.0.0.1";
    request.proxyPort = proxy.Port();
  }
  std::string Output() const { return testing_support::ReadWholeFile(output); }

  testing_support::NetHarness harness;
  testing_support::ScratchDir dir;
  std::string output = dir / "out.bin";
  TransferRequest request;
  ProgressEvent progress;
  HttpTransfer transfer;
  std::string url_;
};

TEST_F(RealServerTest, NginxServesPagesRedirectsAndChallenges) {
  NginxServer nginx;
  std::string error;
  ASSERT_TRUE(nginx.Start(&error)) << error;

  ASSERT_EQ(Fetch(nginx.Url("/index.html")), TransferResult::Done);
  EXPECT_EQ(Output(), NginxServer::kIndexBody);
  EXPECT_EQ(request.notHtml, 0);
  ASSERT_EQ(Fetch(nginx.Url("/page.txt")), TransferResult::Done);
  EXPECT_EQ(request.notHtml, 1);

  ASSERT_EQ(Fetch(nginx.Url("/moved")), TransferResult::Done);
  EXPECT_EQ(Output(), NginxServer::kIndexBody);
  EXPECT_EQ(std::string(request.finalUrl), nginx.Url("/index.html"));

  // The order matters: request still has no user here, so the challenge cannot be met and 401 is
  // the result. Wrong credentials must end in 401 as well, instead of being repeated without end.
  // The right ones then stay in request for the fetches that follow.
  EXPECT_EQ(Fetch(nginx.Url("/private/secret.html")), TransferResult::Failed) << "no credentials configured";
  EXPECT_EQ(transfer.status, 401);

  request.user = NginxServer::kUser;
  request.password = "wrong";
  EXPECT_EQ(Fetch(nginx.Url("/private/secret.html")), TransferResult::Failed);
  EXPECT_EQ(transfer.status, 401);

  request.password = NginxServer::kPassword;
  ASSERT_EQ(Fetch(nginx.Url("/private/secret.html")), TransferResult::Done);
  EXPECT_EQ(Output(), NginxServer::kSecretBody);

  // A redirect into the protected area, then the challenge there.
  ASSERT_EQ(Fetch(nginx.Url("/found")), TransferResult::Done);
  EXPECT_EQ(Output(), NginxServer::kSecretBody);
  EXPECT_EQ(std::string(request.finalUrl), nginx.Url("/private/secret.html"));

  EXPECT_EQ(Fetch(nginx.Url("/missing.html")), TransferResult::Failed);
  EXPECT_EQ(transfer.status, 404);
}

TEST_F(RealServerTest, NginxAnswersNotModified) {
  NginxServer nginx;
  std::string error;
  ASSERT_TRUE(nginx.Start(&error)) << error;
  // Plays the part of an earlier download. A 304 brings no body, so the transfer must leave this
  // file as it is, or the kept copy would be lost.
  dir.Write("out.bin", "kept copy");
  const DateStamp now = DateNow();
  request.ifModifiedSince = &now;
  EXPECT_EQ(Fetch(nginx.Url("/index.html")), TransferResult::NotModified);
  EXPECT_EQ(Output(), "kept copy");

  // A date older than the page makes the server send it in full, and the same file is then
  // overwritten. request holds a pointer to the date, so the date must outlive the fetch.
  const DateStamp longAgo{1, 1, 2001, 0, 0, 0};
  request.ifModifiedSince = &longAgo;
  EXPECT_EQ(Fetch(nginx.Url("/index.html")), TransferResult::Done);
  EXPECT_EQ(Output(), NginxServer::kIndexBody);
}

TEST_F(RealServerTest, TinyproxyCarriesTheRequestToTheOrigin) {
  TinyproxyServer proxy;
  std::string error;
  ASSERT_TRUE(proxy.Start(&error)) << error;
  testing_support::TestHttpServer origin;
  origin.Route("/via", Reply::Html("through the proxy"));
  UseProxy(proxy);

  ASSERT_EQ(Fetch(origin.Url("/via")), TransferResult::Done);
  EXPECT_EQ(Output(), "through the proxy");
  // The origin must see a plain path and its own Host although the client spoke to the proxy, and
  // finalUrl must name the origin, not the proxy.
  const auto requests = origin.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/via");
  EXPECT_EQ(requests[0].Header("Host"), origin.HostPort());
  EXPECT_EQ(std::string(request.finalUrl), origin.Url("/via"));
}

TEST_F(RealServerTest, TinyproxyInFrontOfNginx) {
  TinyproxyServer proxy;
  NginxServer nginx;
  std::string error;
  ASSERT_TRUE(proxy.Start(&error)) << error;
  ASSERT_TRUE(nginx.Start(&error)) << error;
  UseProxy(proxy);

  ASSERT_EQ(Fetch(nginx.Url("/index.html")), TransferResult::Done);
  EXPECT_EQ(Output(), NginxServer::kIndexBody);

  // The first page needed no login. /found adds a redirect and a challenge, so the proxy settings
  // have to hold for the follow-up requests too. The user and password are meant for nginx, not
  // for the proxy.
  request.user = NginxServer::kUser;
  request.password = NginxServer::kPassword;
  ASSERT_EQ(Fetch(nginx.Url("/found")), TransferResult::Done);
  EXPECT_EQ(Output(), NginxServer::kSecretBody);
}

}  // namespace
}  // namespace qvl
