// SPDX-License-Identifier: GPL-3.0-or-later
// Transfers over TLS against nginx with certificates made for the test:
// what verification accepts, what it refuses and why, and the proxy tunnel.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "net/host_cache.h"
#include "net/http_transfer.h"
#include "net/tls_socket_io.h"
#include "support/real_servers.h"
#include "support/scoped_env.h"
#include "support/test_certificates.h"
#include "support/transfer_harness.h"

namespace qvl {
namespace {

using testing_support::NginxListen;
using testing_support::NginxServer;
using testing_support::TestCertificates;
using testing_support::TinyproxyServer;

// Fixture that wires one client to one nginx. The harness holds raw pointers to cache and tls, and
// the request holds raw pointers into output and url_, so those members have to stay in place for
// as long as a transfer runs.
class HttpsTransferTest : public ::testing::Test {
 protected:
  // Only the cache is attached here. The TLS pointers stay unset until Serve or the test sets
  // them, which is what lets one test run with no TLS at all.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testing_support::MakeTestCertificates(certsDir.Path(), &certs, &error)) << error;
    // "localhost" is known without asking any resolver.
    cache.Add("localhost", ::inet_addr("127.0.0.1"));
    harness.net.cache = &cache;
  }

  // Starts nginx with the server certificate and sets up the client's TLS.
  void Serve(const std::string& certificate, const TlsSettings& settings) {
    // An ASSERT that fails in here leaves only this helper, not the calling test. All certificates
    // go with the same key, so a test picks its case by the certificate alone.
    std::string error;
    ASSERT_TRUE(nginx.Start(&error, NginxListen{certificate, certs.key})) << error;
    ASSERT_EQ(tls.Setup(settings), TlsSetup::Ready);
    // The same object is put in both places: it carries the bytes and it stands for the TLS side
    // of the context.
    harness.net.io = &tls;
    harness.net.tls = &tls;
  }
  TlsSettings TrustingTestCa() const {
    TlsSettings settings;
    settings.caFile = certs.ca;
    return settings;
  }

  TransferResult Fetch(const std::string& url) {
    // The request keeps only a pointer, so the text is copied into a member that outlives this
    // call. Assigning url_ may move its buffer, hence request.url is set again for each fetch.
    url_ = url;
    request.url = url_.c_str();
    request.outputPath = output.c_str();
    StartTransfer(transfer, harness.net, request, &progress);
    return testing_support::RunTransfer(transfer);
  }
  std::string Reason() const {
    char text[300];
    DescribeTransferError(transfer, text, sizeof text);
    return text;
  }
  // Read anew on each call, so the text holds what nginx has logged up to that moment.
  std::string AccessLog() const { return testing_support::ReadWholeFile(nginx.Directory() / "access.log"); }

  testing_support::ScratchDir certsDir;
  TestCertificates certs;
  testing_support::NetHarness harness;
  HostCache cache;
  TlsSocketIo tls{SystemSocketIo()};
  NginxServer nginx;
  testing_support::ScratchDir dir;
  // Built from dir, so dir has to be declared before it.
  std::string output = dir / "out.bin";
  TransferRequest request;
  ProgressEvent progress;
  HttpTransfer transfer;
  std::string url_;
};

TEST_F(HttpsTransferTest, FetchesPagesRedirectsAndChallengesOverTls) {
  Serve(certs.good, TrustingTestCa());
  ASSERT_EQ(Fetch(nginx.Url("/index.html")), TransferResult::Done) << Reason();
  EXPECT_EQ(testing_support::ReadWholeFile(output), NginxServer::kIndexBody);
  EXPECT_EQ(request.notHtml, 0);

  // The name is checked and sent as SNI, not only literal addresses.
  const std::string byName = "https://localhost:" + std::to_string(nginx.Port());
  ASSERT_EQ(Fetch(byName + "/moved"), TransferResult::Done) << Reason();
  EXPECT_EQ(std::string(request.finalUrl), byName + "/index.html") << "a relative redirect stays on https";

  // Credentials are set only now; the fetches above had to succeed without them.
  request.user = NginxServer::kUser;
  request.password = NginxServer::kPassword;
  ASSERT_EQ(Fetch(nginx.Url("/found")), TransferResult::Done) << Reason();
  EXPECT_EQ(testing_support::ReadWholeFile(output), NginxServer::kSecretBody);
  // An entry here would mean that one of the three fetches went through without a verified
  // certificate.
  EXPECT_TRUE(tls.UnverifiedHosts().empty());
}

// Each refusal names its reason, and nothing is ever sent in its place:
// no request reaches the server, with or without TLS.
TEST_F(HttpsTransferTest, RefusesCertificatesThatFailVerification) {
  struct Case {
    const char* name;
    std::string certificate;
    bool trustTestCa;
    TransferError error;
    std::string reason;
  };
  const Case cases[] = {
      {"unknown authority", certs.good, false, TransferError::teCertificateUntrusted,
       "certificate not trusted: unable to get local issuer certificate"},
      {"expired", certs.expired, true, TransferError::teCertificateUntrusted,
       "certificate not trusted: certificate has expired"},
      {"another host", certs.otherHost, true, TransferError::teCertificateOtherHost,
       "certificate is for another host: 127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NginxServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error, NginxListen{c.certificate, certs.key})) << error;
    TlsSocketIo io(SystemSocketIo());
    ASSERT_EQ(io.Setup(c.trustTestCa ? TrustingTestCa() : TlsSettings{}), TlsSetup::Ready);
    harness.net.io = harness.net.tls = &io;
    EXPECT_EQ(Fetch(server.Url("/index.html")), TransferResult::Failed);
    EXPECT_EQ(transfer.error, c.error);
    EXPECT_EQ(Reason(), c.reason);
    EXPECT_EQ(testing_support::ReadWholeFile(server.Directory() / "access.log").find("GET"),
              std::string::npos);
  }
}

TEST_F(HttpsTransferTest, AcceptingUnverifiedCertificatesRemembersTheHost) {
  TlsSettings settings;
  settings.acceptUnverified = true;
  std::string noted;
  tls.onUnverified = [&](const std::string& host, const std::string& reason) {
    // Appended rather than assigned: a second report for the same host would lengthen the text and
    // fail the comparison below.
    noted += host + ": " + reason;
  };
  // This certificate is expired and its issuer is unknown too, as no CA file is set. The one
  // reason noted is the missing issuer.
  Serve(certs.expired, settings);
  ASSERT_EQ(Fetch(nginx.Url("/index.html")), TransferResult::Done) << Reason();
  ASSERT_EQ(Fetch(nginx.Url("/page.txt")), TransferResult::Done) << Reason();
  EXPECT_EQ(tls.UnverifiedHosts().count("127.0.0.1"), 1u);
  EXPECT_EQ(noted, "127.0.0.1: certificate not trusted: unable to get local issuer certificate")
      << "once per host";
}

TEST_F(HttpsTransferTest, CaFileThatIsNoCertificateIsReported) {
  TlsSettings settings;
  // A file that can be read but holds no certificate gives the same result as a missing one.
  settings.caFile = dir.Write("not-a-cert.pem", "hello\n");
  EXPECT_EQ(tls.Setup(settings), TlsSetup::CaFileUnreadable);
  settings.caFile = dir / "missing.pem";
  EXPECT_EQ(tls.Setup(settings), TlsSetup::CaFileUnreadable);
}

TEST_F(HttpsTransferTest, WithoutTlsAnHttpsAddressFailsInsteadOfGoingPlain) {
  std::string error;
  ASSERT_TRUE(nginx.Start(&error)) << error;  // plain HTTP on the port
  const std::string url = "https://127.0.0.1:" + std::to_string(nginx.Port()) + "/index.html";
  EXPECT_EQ(Fetch(url), TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teTlsFailed);

  ASSERT_EQ(tls.Setup(TrustingTestCa()), TlsSetup::Ready);
  harness.net.io = harness.net.tls = &tls;
  EXPECT_EQ(Fetch(url), TransferResult::Failed) << "a server that answers in plain text is no TLS server";
  EXPECT_EQ(transfer.error, TransferError::teTlsFailed);
  EXPECT_EQ(Reason(), "TLS handshake failed: wrong version number");
}

TEST_F(HttpsTransferTest, ChecksAnIpv6LiteralAgainstTheCertificate) {
  if (!testing_support::HasIpv6Loopback()) GTEST_SKIP() << "this machine has no ::1";
  std::string error;
  // Serve passes only the certificate and the key, so this test does the same steps by hand to add
  // the third field, which asks for the IPv6 listener.
  ASSERT_TRUE(nginx.Start(&error, NginxListen{certs.good, certs.key, true})) << error;
  ASSERT_EQ(tls.Setup(TrustingTestCa()), TlsSetup::Ready);
  harness.net.io = harness.net.tls = &tls;
  ASSERT_EQ(Fetch(nginx.Url("/index.html")), TransferResult::Done) << Reason();
  EXPECT_EQ(testing_support::ReadWholeFile(output), NginxServer::kIndexBody);
}

TEST_F(HttpsTransferTest, TunnelsThroughTheProxyWithConnect) {
  Serve(certs.good, TrustingTestCa());
  TinyproxyServer proxy;
  std::string error;
  ASSERT_TRUE(proxy.Start(&error)) << error;
  request.useProxy = true;
  request.proxyHost = "127.0.0.1";
  request.proxyPort = proxy.Port();

  ASSERT_EQ(Fetch(nginx.Url("/index.html")), TransferResult::Done) << Reason();
  EXPECT_EQ(testing_support::ReadWholeFile(output), NginxServer::kIndexBody);
  EXPECT_NE(AccessLog().find("\"GET /index.html HTTP/"), std::string::npos)
      << "inside the tunnel the request names only the path:\n"
      << AccessLog();
  EXPECT_NE(testing_support::ReadWholeFile(proxy.Directory() / "tinyproxy.log").find("CONNECT"),
            std::string::npos);

  // A tunnel the proxy cannot open fails with its reason.
  const std::string closed = "https://127.0.0.1:1/index.html";
  EXPECT_EQ(Fetch(closed), TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teTunnelRefused);
  EXPECT_EQ(Reason().find("proxy refused the tunnel to 127.0.0.1:1: HTTP "), 0u) << Reason();
}

}  // namespace
}  // namespace qvl
