// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// nginx serving any directory (a generated site) on a free loopback port, for end-to-end tests
// and benchmarks: started from a temporary configuration in the
// foreground (daemon off), stopped with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace qvl::testing_support {

class NginxSiteServer {
 public:
  // root: the directory served; work: a directory for nginx's own files;
  // locations: more of the server block (answers of a script's kind).
  NginxSiteServer(const std::string& root, const std::string& work, const std::string& locations = "") {
    Start(root, work, locations);
  }
  ~NginxSiteServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  NginxSiteServer(const NginxSiteServer&) = delete;
  NginxSiteServer& operator=(const NginxSiteServer&) = delete;

  // Tells how the start went; the process is not looked at again later.
  bool Running() const { return pid_ > 0 && port_ > 0; }
  int Port() const { return port_; }
  // path follows the port directly, so it has to begin with a slash.
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Returns the first candidate that may be executed, or an empty string. Being static, it lets a
  // test ask whether nginx is installed before building a server.
  static std::string Program() {
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"}) {
      if (access(candidate, X_OK) == 0) return candidate;
    }
    return "";
  }

 private:
  // Binding to port 0 makes the kernel choose an unused port, which getsockname reads back. The
  // socket is closed again so that nginx can bind the port itself.
  static int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    close(s);
    return port;
  }

  // A completed TCP connection is proof enough; no request is sent.
  static bool Accepting(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
  }

  void Start(const std::string& root, const std::string& work, const std::string& locations) {
    const std::string program = Program();
    if (program.empty()) return;
    std::filesystem::create_directories(work + "/logs");
    const int port = FreePort();
    const std::string conf = work + "/nginx.conf";
    std::ofstream(conf)
        << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "error_log " << work << "/logs/error.log;\npid " << work << "/nginx.pid;\n"
        << "events { worker_connections 1024; }\n"
        << "http {\n access_log off;\n"
        << " client_body_temp_path " << work << "/body;\n proxy_temp_path " << work << "/proxy;\n"
        << " fastcgi_temp_path " << work << "/fastcgi;\n uwsgi_temp_path " << work << "/uwsgi;\n"
        << " scgi_temp_path " << work << "/scgi;\n"
        << " types { text/html htm html; image/gif gif; text/css css; application/javascript js mjs;"
        << " image/png png; image/svg+xml svg; image/webp webp; image/x-icon ico; font/woff2 woff2;"
        << " video/webm webm; video/mp4 mp4; audio/ogg ogg opus; text/vtt vtt;"
        << " application/manifest+json webmanifest; }\n"
        << " default_type application/octet-stream;\n"
        << " server { listen 127.0.0.1:" << port << "; root " << root << "; " << locations << " }\n}\n";
    std::string prefixArg = work + "/";
    const char* argv[] = {program.c_str(), "-p", prefixArg.c_str(), "-c", conf.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
    pid_ = pid;
    for (int i = 0; i < 250; ++i) {
      if (Accepting(port)) {
        port_ = port;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace qvl::testing_support
