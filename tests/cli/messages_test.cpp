// SPDX-License-Identifier: GPL-3.0-or-later
// What qvl says when something outside the site fails: each message names
// the culprit and the exit status tells usage from a failure.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/qvl_process.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using qvl::testing_support::Reply;
using testing_support::QvlResult;
using testing_support::RunQvl;

// A loopback port nothing listens on (free a moment ago).
int ClosedPort() {
  // The address leaves sin_port at zero, so bind lets the kernel pick a free port and getsockname
  // reads back which one. No listen call follows and the socket is closed, so a connection to that
  // port is refused. If either call fails, the result is 0.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

class QvlMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Route("/", Reply::Html("<html><title>Home</title>home</html>"));
    // An empty regular file: the case that mirrors into "file/c" needs a parent that exists but is
    // no directory.
    std::FILE* file = std::fopen((work_ / "file").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  QvlResult Run(const std::vector<std::string>& args) { return RunQvl(args, home_.Path(), work_.Path()); }

  qvl::testing_support::TestHttpServer server_;
  qvl::testing_support::ScratchDir home_;
  qvl::testing_support::ScratchDir work_;
};

TEST_F(QvlMessages, NameTheCulprit) {
  const std::string proxy = "127.0.0.1:" + std::to_string(ClosedPort());
  struct Case {
    const char* what;
    std::vector<std::string> prefs;  // set before the run
    std::vector<std::string> args;
    int status;
    std::string said;  // in standard output or error
  };
  // The two rows that expect 2 are refused for their arguments, such as port 99999 above the limit
  // of 65535. The rows that expect 1 have valid arguments and fail only on the proxy or the disk.
  const std::vector<Case> cases = {
      {"a dead proxy",
       {"prefs", "--proxy", proxy},
       {"mirror", server_.Url("/"), "a"},
       1,
       "proxy " + proxy + ": connection refused"},
      {"a port beyond 16 bits",
       {"prefs", "--no-proxy"},
       {"mirror", "http://127.0.0.1:99999/", "b"},
       2,
       "invalid port 99999"},
      {"a port that is no number",
       {"prefs", "--no-proxy"},
       {"mirror", "http://127.0.0.1:8x/", "b"},
       2,
       "invalid port 8x"},
      {"a file in the way of the directory",
       {"prefs", "--no-proxy"},
       {"mirror", server_.Url("/"), "file/c"},
       1,
       "file/c: cannot create the directory: Not a directory"},
  };
  for (const Case& c : cases) {
    // Preferences last from run to run in home_, so every row sets its own; otherwise the dead
    // proxy of the first row would still apply to the later ones.
    ASSERT_EQ(Run(c.prefs).status, 0) << c.what;
    const QvlResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.out << result.err;
    // Both streams are joined, so a message may move between them without breaking this check.
    EXPECT_NE((result.out + result.err).find(c.said), std::string::npos) << c.what << "\n"
                                                                         << result.out << result.err;
  }
}

}  // namespace
}  // namespace qvl
