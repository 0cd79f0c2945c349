// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/real_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qvl::testing_support {
namespace {

// Both limits count pauses, not clock time: 10000 / 20 and 5000 / 10 are 500 rounds each.
constexpr int kStartWaitMs = 10000;
constexpr int kStopWaitMs = 5000;

// The loopback address of either family with port.
sockaddr_storage Loopback(bool ipv6, int port, socklen_t* length) {
  // Large enough and suitably aligned for either family. The length is handed back separately
  // because bind and connect want the size of the address actually used.
  sockaddr_storage storage{};
  if (ipv6) {
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_addr = in6addr_loopback;
    address->sin6_port = htons(static_cast<std::uint16_t>(port));
    *length = sizeof *address;
  } else {
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address->sin_port = htons(static_cast<std::uint16_t>(port));
    *length = sizeof *address;
  }
  return storage;
}

// A loopback port without a listener refuses at once, so this is cheap enough to call in a loop.
bool Accepts(bool ipv6, int port) {
  const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  socklen_t length = 0;
  const sockaddr_storage address = Loopback(ipv6, port, &length);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return ok;
}

// The last lines of a log are the likeliest to say why a server gave up, and the cut keeps error
// messages readable.
std::string Tail(const std::string& text) {
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

// Creating a socket shows only that the kernel knows IPv6; binding shows that ::1 is really
// configured. Port 0 avoids a clash with a port in use.
bool HasIpv6Loopback() {
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return false;
  socklen_t length = 0;
  sockaddr_storage address = Loopback(true, 0, &length);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  ::close(fd);
  return bound;
}

// Does nothing for a server that never started or was already stopped.
RealServer::~RealServer() { Stop(); }

// Brackets keep the colons of the IPv6 address apart from the one before the port. path must bring
// its own leading slash.
std::string RealServer::Url(const std::string& path) const {
  return scheme_ + (ipv6_ ? "://[::1]:" : "://127.0.0.1:") + std::to_string(port_) + path;
}

// Lets the kernel choose by binding to port 0, and returns -1 on failure. ipv6_ must be set
// beforehand, since the port is tried on the address of that family.
int RealServer::FreeLoopbackPort() const {
  const int fd = ::socket(ipv6_ ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  socklen_t length = 0;
  sockaddr_storage address = Loopback(ipv6_, 0, &length);
  int port = -1;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(ipv6_ ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                       : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

// port_ and ipv6_ must be set and the configuration written before this call. It returns true only
// after a connection was accepted. On false, error is filled in and no child is left behind.
bool RealServer::StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                              std::string* error) {
  if (::access(program.c_str(), X_OK) != 0) {
    *error = program + " is not installed (scripts/install-deps installs it)";
    return false;
  }
  const std::string log = dir_ / "server-output.log";
  // Built before the fork, so the child has little more to do than redirect its output and call
  // execv. The pointers refer to program and arguments, which outlive the call.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Appending keeps the output of an earlier start in the same directory. If the log cannot be
    // opened, the server still runs, with the output streams it inherited.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (pid < 0) {
    *error = std::string("fork failed: ") + std::strerror(errno);
    return false;
  }
  pid_ = pid;
  for (int waited = 0; waited < kStartWaitMs; waited += 20) {
    int status = 0;
    // With WNOHANG this gives 0 while the server runs. A server that quits early, for example over
    // its configuration, is thus reported at once and not after the full wait. It has been reaped
    // here, so pid_ is cleared to keep Stop from signalling a number that may belong to another
    // process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *error = program + " exited at start:\n" + Tail(ReadWholeFile(log));
      return false;
    }
    // Comes after the exit check, because a connection alone does not tell which process is
    // listening.
    if (Accepts(ipv6_, port_)) return true;
    ::poll(nullptr, 0, 20);
  }
  *error = program + " did not accept connections on port " + std::to_string(port_) + ":\n" +
           Tail(ReadWholeFile(log));
  // The process is still running but never answered, so it is ended before the failure is
  // returned.
  Stop();
  return false;
}

// SIGTERM lets the server shut down by itself. If it is still there after about five seconds,
// SIGKILL cannot be ignored, so the blocking wait that follows comes to an end. Both ways reap the
// child and reset pid_, which makes a second call harmless.
void RealServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < kStopWaitMs; waited += 10) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    ::poll(nullptr, 0, 10);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// Sets up an open page, a text file and a directory behind basic authentication. /moved and /found
// redirect with 301 and 302, the second into the protected directory, so that a redirect can lead
// to a password request. TLS needs both certificate and key; with only one of them the server
// speaks plain HTTP.
bool NginxServer::Start(std::string* error, const NginxListen& listen) {
  const std::string d = dir_.Path();
  const bool tls = !listen.certificate.empty() && !listen.key.empty();
  // scheme_ and ipv6_ are set before Launch, because the search for a port and the connection test
  // use the family, and Url uses both.
  scheme_ = tls ? "https" : "http";
  ipv6_ = listen.ipv6;
  const std::string address = listen.ipv6 ? "[::1]:" : "127.0.0.1:";
  const std::string tlsLines = tls ? "    ssl_certificate " + listen.certificate +
                                         ";\n    ssl_certificate_key " + listen.key +
                                         ";\n    ssl_protocols TLSv1.2 TLSv1.3;\n"
                                   : "";
  dir_.Write("www/index.html", kIndexBody);
  dir_.Write("www/page.txt", "plain text\n");
  dir_.Write("www/private/secret.html", kSecretBody);
  // nginx reads this scheme itself, so no hashing tool is needed.
  dir_.Write("htpasswd", std::string(kUser) + ":{PLAIN}" + kPassword + "\n");
  return Launch(
      kProgram,
      [&](int port) {
        const std::string p = std::to_string(port);
        // With daemon and master process off, the forked process is the server itself, so Stop
        // signals the right one. Its logs, pid file and temporary paths stay under d.
        // "if_modified_since before" answers 304 for any date at or after the file's own, where
        // nginx by default wants an exact match.
        dir_.Write("nginx.conf",
                   "daemon off;\n"
                   "master_process off;\n"
                   "worker_processes 1;\n"
                   "pid " +
                       d +
                       "/nginx.pid;\n"
                       "error_log " +
                       d +
                       "/error.log info;\n"
                       "events { worker_connections 64; }\n"
                       "http {\n"
                       "  access_log " +
                       d +
                       "/access.log;\n"
                       "  client_body_temp_path " +
                       d +
                       "/tmp-body;\n"
                       "  proxy_temp_path " +
                       d +
                       "/tmp-proxy;\n"
                       "  fastcgi_temp_path " +
                       d +
                       "/tmp-fastcgi;\n"
                       "  uwsgi_temp_path " +
                       d +
                       "/tmp-uwsgi;\n"
                       "  scgi_temp_path " +
                       d +
                       "/tmp-scgi;\n"
                       "  types { text/html html; text/plain txt; }\n"
                       "  default_type application/octet-stream;\n"
                       "  if_modified_since before;\n"
                       "  server {\n"
                       "    listen " +
                       address + p + (tls ? " ssl" : "") + ";\n" + tlsLines + "    root " + d +
                       "/www;\n"
                       "    location /private/ {\n"
                       "      auth_basic \"test\";\n"
                       "      auth_basic_user_file " +
                       d +
                       "/htpasswd;\n"
                       "    }\n"
                       "    location = /moved { return 301 /index.html; }\n"
                       "    location = /found { return 302 /private/secret.html; }\n"
                       "  }\n"
                       "}\n");
        // -e names the error log used before the configuration is read; without it nginx would
        // first try its built-in path.
        return std::vector<std::string>{"-p", d + "/", "-c", d + "/nginx.conf", "-e", d + "/error.log"};
      },
      error);
}

bool TinyproxyServer::Start(std::string* error) {
  const std::string d = dir_.Path();
  return Launch(
      kProgram,
      [&](int port) {
        // Listen and Allow both name the IPv4 loopback address, so only clients on this machine
        // reach the proxy. Without the Via header, forwarded messages do not carry the proxy's
        // mark.
        dir_.Write("tinyproxy.conf", "Port " + std::to_string(port) +
                                         "\n"
                                         "Listen 127.0.0.1\n"
                                         "Timeout 60\n"
                                         "MaxClients 20\n"
                                         "Allow 127.0.0.1\n"
                                         "LogLevel Info\n"
                                         "LogFile \"" +
                                         d +
                                         "/tinyproxy.log\"\n"
                                         "DisableViaHeader Yes\n");
        // -d keeps tinyproxy in the foreground. If it went into the background, the forked process
        // would exit and StartProcess would take that for a failed start.
        return std::vector<std::string>{"-d", "-c", d + "/tinyproxy.conf"};
      },
      error);
}

}  // namespace qvl::testing_support
