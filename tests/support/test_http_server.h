// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scriptable HTTP server for tests: one thread accepting on an ephemeral
// 127.0.0.1 port, a thread per connection, answers chosen per path, and a
// record of every request exactly as it arrived.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qvl::testing_support {

struct ReceivedRequest {
  std::string text;  // header and body, byte for byte
  std::string method;
  std::string target;  // as in the request line
  std::string path;    // target without scheme and host when it was absolute
  std::string body;
  // Which accepted connection brought it, from 1.
  int connection = 0;
  // When its first byte arrived.
  std::chrono::steady_clock::time_point arrived;
  // Value of the first header line with this name (ignoring case), or "".
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

// What the server does on one connection once the request has arrived.
struct Reply {
  struct Piece {
    std::string bytes;
    int pauseMs = 0;  // after sending this piece
  };
  enum class Ending {
    Close,  // close after the last piece
    Hold,   // keep the connection open until the client closes it
  };
  std::vector<Piece> pieces;
  Ending ending = Ending::Close;
  // With keep-alive on: close after this reply all the same.
  bool closeAfter = false;

  // Status line, the headers, a Content-Length matching the body unless one
  // is among the headers, and the body.
  static Reply Status(int code, const std::vector<std::pair<std::string, std::string>>& headers = {},
                      const std::string& body = "");
  static Reply Html(const std::string& body);
  static Reply Redirect(int code, const std::string& location);
  static Reply Raw(std::string bytes);
  // Closes as soon as the request has arrived.
  static Reply Hangup();
  // Never answers and never closes.
  static Reply Silent();

  // Splits the bytes so far into pieces of at most size, pausing after each.
  Reply& InPieces(std::size_t size, int pauseMs);
  Reply& Then(std::string bytes, int pauseMs = 0);
  Reply& Hold();
  Reply& CloseAfter();
};

using Handler = std::function<Reply(const ReceivedRequest&)>;

// 401 until the request carries Basic credentials for user and password.
Handler RequireBasicAuth(const std::string& user, const std::string& password, Reply granted);
// 304 when the request carries If-Modified-Since, otherwise fresh.
Handler NotModifiedWhenAsked(Reply fresh);

class TestHttpServer {
 public:
  // Listens on 127.0.0.1, or on another loopback address such as
  // 127.0.0.2 so one test can have two hosts.
  explicit TestHttpServer(const char* address = "127.0.0.1");
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string Url(const std::string& path) const;
  // "127.0.0.1:<port>", as a Host line names this server.
  std::string HostPort() const;

  // Answers requests for path (the target, or the path of an absolute
  // target). Unrouted paths get a 404.
  void Route(const std::string& path, Handler handler);
  void Route(const std::string& path, Reply reply);
  // Any Authorization line arriving for path is recorded as a violation and
  // answered with 400 instead of the route's reply.
  void ForbidAuthorization(const std::string& path);

  std::vector<ReceivedRequest> Requests() const;
  std::size_t RequestCount() const;
  std::vector<std::string> Violations() const;
  int ConnectionsAccepted() const { return accepted_.load(); }
  // The most connections that were open at once.
  int MostOpenAtOnce() const { return mostOpen_.load(); }
  // The most requests being answered at once (from the request's arrival
  // until its reply's last piece is sent).
  int MostAnsweredAtOnce() const { return mostAnswering_.load(); }
  // Serves request after request on a connection, as an HTTP/1.1 server
  // does: replies say HTTP/1.1, and a connection closes only after a
  // Hangup, a reply marked CloseAfter, or when the client closes it.
  void SetKeepAlive(bool on) { keepAlive_ = on; }

 private:
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void AcceptLoop();
  void Serve(int socket, int connection);
  bool ReadRequest(int socket, ReceivedRequest& request);
  Reply Answer(const ReceivedRequest& request);
  void Send(int socket, const Reply& reply);
  void ReapFinished();

  int listener_ = -1;
  int port_ = 0;
  std::string address_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> open_{0};
  std::atomic<int> mostOpen_{0};
  std::atomic<int> answering_{0};
  std::atomic<int> mostAnswering_{0};
  std::atomic<bool> keepAlive_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::map<std::string, Handler> routes_;
  std::vector<std::string> forbidAuthorization_;
  std::vector<ReceivedRequest> requests_;
  std::vector<std::string> violations_;
  std::vector<Connection> connections_;
};

}  // namespace qvl::testing_support
