// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real HTTP peers for the network tests: nginx serving a small static tree
// and tinyproxy as an HTTP proxy. Each runs on a free loopback port with its
// own configuration in a scratch directory and is stopped with its object.
// A server that cannot be started is a test failure, never a skip.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace qvl::testing_support {

// The machine has ::1, so IPv6 tests can run (they skip otherwise).
bool HasIpv6Loopback();

class RealServer {
 public:
  RealServer() = default;
  ~RealServer();
  RealServer(const RealServer&) = delete;
  RealServer& operator=(const RealServer&) = delete;

  int Port() const { return port_; }
  const ScratchDir& Directory() const { return dir_; }
  // "http://127.0.0.1:<port>" followed by path (https, or [::1], for an
  // nginx started so).
  std::string Url(const std::string& path) const;
  void Stop();

 protected:
  // Writes the configuration for port (configFor), starts the program and
  // waits until it accepts connections. A few ports are tried, since a free
  // port can be taken between choosing it and the server binding it.
  template <typename ConfigFor>
  bool Launch(const std::string& program, ConfigFor configFor, std::string* error) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = FreeLoopbackPort();
      if (port_ <= 0) break;
      if (StartProcess(program, configFor(port_), error)) return true;
    }
    return false;
  }
  bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                    std::string* error);
  int FreeLoopbackPort() const;

  ScratchDir dir_;
  int port_ = 0;
  std::string scheme_ = "http";
  bool ipv6_ = false;

 private:
  pid_t pid_ = -1;
};

// How nginx listens: plain HTTP on 127.0.0.1 unless told otherwise.
struct NginxListen {
  // Both set: https with this certificate chain and key (PEM files).
  std::string certificate;
  std::string key;
  // On [::1] instead of 127.0.0.1.
  bool ipv6 = false;
};

class NginxServer : public RealServer {
 public:
  static constexpr const char* kProgram = "/usr/sbin/nginx";
  static constexpr const char* kUser = "tester";
  static constexpr const char* kPassword = "s3cret";
  // www/index.html (an HTML page), www/page.txt, and www/private/secret.html
  // behind Basic authentication (kUser, kPassword). /moved answers 301 to
  // /index.html, /found 302 to /private/secret.html. If-Modified-Since
  // gets a 304 whenever the file is not newer than the date.
  bool Start(std::string* error, const NginxListen& listen = {});
  static constexpr const char* kIndexBody =
      "<html><head><title>Index</title></head><body>nginx</body></html>\n";
  static constexpr const char* kSecretBody = "<html><body>secret</body></html>\n";
};

class TinyproxyServer : public RealServer {
 public:
  static constexpr const char* kProgram = "/usr/bin/tinyproxy";
  bool Start(std::string* error);
};

}  // namespace qvl::testing_support
