// SPDX-License-Identifier: GPL-3.0-or-later
// qvl copying a site served over https by nginx, with certificates made for
// the test: refused while their authority is unknown, copied once the CA
// file is set in the preferences.
#include <gtest/gtest.h>

#include <string>

#include "support/qvl_process.h"
#include "support/real_servers.h"
#include "support/scoped_env.h"
#include "support/test_certificates.h"

namespace qvl {
namespace {

using testing_support::NginxListen;
using testing_support::NginxServer;
using testing_support::QvlResult;
using testing_support::ReadWholeFile;

// Runs qvl as a separate process against a three-page site and judges it by exit status, printed
// text and the files it stores. Each test gets its own certificates, server and directories, so
// nothing carries over between tests. Within a test, every run shares the same home and work
// directories. The order of runs therefore matters: a preference set by one run governs the mirror
// runs after it.
class QvlHttpsMirror : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The certificates come first because nginx is started with their paths. A failed ASSERT here
    // is fatal, so gtest does not go on to the test body.
    ASSERT_TRUE(testing_support::MakeTestCertificates(certsDir_.Path(), &certs_, &error)) << error;
    ASSERT_TRUE(nginx_.Start(&error, NginxListen{certs_.good, certs_.key})) << error;
    const testing_support::ScratchDir& www = nginx_.Directory();
    // A relative and an absolute https link: both are the entry's own pages.
    www.Write("www/site/index.html", "<html><title>Home</title><a href=\"a.html\">a</a> <a href=\"" +
                                         nginx_.Url("/site/b.html") + "\">b</a></html>");
    www.Write("www/site/a.html", "<html><a href=\"index.html\">home</a></html>");
    www.Write("www/site/b.html", "<html>b</html>");
  }
  QvlResult Run(const std::vector<std::string>& args) {
    return testing_support::RunQvl(args, home_.Path(), work_.Path());
  }
  std::string Stored(const std::string& name) { return ReadWholeFile(work_ / ("site/127.0.0.1/" + name)); }

  testing_support::ScratchDir certsDir_;
  testing_support::TestCertificates certs_;
  NginxServer nginx_;
  testing_support::ScratchDir home_;
  testing_support::ScratchDir work_;
};

TEST_F(QvlHttpsMirror, RefusesAnUnknownAuthorityThenCopiesWithTheCaFile) {
  const std::string start = nginx_.Url("/site/index.html");
  const QvlResult refused = Run({"mirror", start, "site", "--storage=short"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(
      (refused.out + refused.err).find("certificate not trusted: unable to get local issuer certificate"),
      std::string::npos)
      << refused.out << refused.err;
  EXPECT_EQ(Stored("index.html").find("Home"), std::string::npos) << "nothing fetched without verification";

  const QvlResult prefs = Run({"prefs", "--ca-file", certs_.ca});
  ASSERT_EQ(prefs.status, 0) << prefs.out << prefs.err;
  EXPECT_NE(prefs.out.find("Trusted CA file:     " + certs_.ca), std::string::npos) << prefs.out;

  const QvlResult copied = Run({"mirror", start, "site", "--storage=short"});
  ASSERT_EQ(copied.status, 0) << copied.out << copied.err;
  EXPECT_NE(copied.out.find("3 of 3 addresses stored."), std::string::npos) << copied.out;
  const std::string index = Stored("index.html");
  EXPECT_NE(index.find("href=\"a.html\""), std::string::npos) << index;
  EXPECT_NE(index.find("href=\"b.html\""), std::string::npos) << "the absolute https link is local too:\n"
                                                              << index;
  EXPECT_EQ(Stored("b.html"), "<html>b</html>");
  EXPECT_EQ(ReadWholeFile(work_ / "site/127.0.0.1.log").find("Warning"), std::string::npos);
}

TEST_F(QvlHttpsMirror, PreferencesForCertificatesAreCheckedAndShown) {
  const QvlResult missing = Run({"prefs", "--ca-file", certsDir_ / "missing.pem"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("is not a readable file of PEM certificates"), std::string::npos) << missing.err;

  const QvlResult insecure = Run({"prefs", "--insecure"});
  ASSERT_EQ(insecure.status, 0) << insecure.err;
  EXPECT_NE(insecure.out.find("Bad certificates:    accepted (insecure)"), std::string::npos) << insecure.out;

  // Accepted, but the host it was used on is named in the log.
  const QvlResult copied = Run({"mirror", nginx_.Url("/site/index.html"), "site", "--storage=short"});
  ASSERT_EQ(copied.status, 0) << copied.out << copied.err;
  EXPECT_EQ(Stored("b.html"), "<html>b</html>");
  const std::string log = ReadWholeFile(work_ / "site/127.0.0.1.log");
  EXPECT_NE(log.find("Warning: accepted an unverified certificate of 127.0.0.1 (certificate not trusted: "),
            std::string::npos)
      << log;

  const QvlResult secure = Run({"prefs", "--no-insecure"});
  EXPECT_NE(secure.out.find("Bad certificates:    refused"), std::string::npos) << secure.out;
}

}  // namespace
}  // namespace qvl
