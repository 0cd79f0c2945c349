// SPDX-License-Identifier: GPL-3.0-or-later
// qvl copying a site from nginx on [::1], where the machine has IPv6
// loopback: bracketed addresses all the way from the argument to the files.
#include <gtest/gtest.h>

#include <string>

#include "support/qvl_process.h"
#include "support/real_servers.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

TEST(QvlIpv6Mirror, CopiesASiteFromTheIpv6Loopback) {
  if (!testing_support::HasIpv6Loopback()) GTEST_SKIP() << "this machine has no ::1";
  testing_support::NginxServer nginx;
  std::string error;
  testing_support::NginxListen listen;
  listen.ipv6 = true;
  ASSERT_TRUE(nginx.Start(&error, listen)) << error;
  nginx.Directory().Write("www/v6/index.html", "<html><a href=\"a.html\">a</a> <a href=\"" +
                                                   nginx.Url("/v6/b.html") + "\">b</a></html>");
  nginx.Directory().Write("www/v6/a.html", "<html>a</html>");
  nginx.Directory().Write("www/v6/b.html", "<html>b</html>");
  testing_support::ScratchDir home;
  testing_support::ScratchDir work;

  const std::string start = nginx.Url("/v6/index.html");
  ASSERT_EQ(start.rfind("http://[::1]:", 0), 0u) << start;
  const testing_support::QvlResult result =
      testing_support::RunQvl({"mirror", start, "site", "--storage=short"}, home.Path(), work.Path());
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("3 of 3 addresses stored."), std::string::npos) << result.out;
  const std::string index = testing_support::ReadWholeFile(work / "site/[::1]/index.html");
  EXPECT_NE(index.find("href=\"b.html\""), std::string::npos) << index;
  EXPECT_EQ(testing_support::ReadWholeFile(work / "site/[::1]/a.html"), "<html>a</html>");
}

}  // namespace
}  // namespace qvl
