// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/base64.h"

namespace qvl::testing_support {
namespace {

// Bounds how long a polling loop takes to notice stopping_.
constexpr int kPollMs = 20;
// A request that has not arrived by then is dropped, so a stuck client can
// never hang the server's shutdown.
constexpr int kRequestWaitMs = 10000;

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for negative values, which a plain char can hold.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Gives the offset just past the blank line, or npos while the header is incomplete. For "GET /
// HTTP/1.0\r\n\r\n" the match is at 14 and the result 18. Bare line feeds are tried only when no
// CRLF pair is found.
std::size_t HeaderEnd(const std::string& data) {
  const std::size_t crlf = data.find("\r\n\r\n");
  if (crlf != std::string::npos) return crlf + 4;
  const std::size_t lf = data.find("\n\n");
  return lf != std::string::npos ? lf + 2 : std::string::npos;
}

std::string ReasonPhrase(int code) {
  switch (code) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

void SendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the whole test process. Such an error just ends the sending, since a client may hang up on
    // purpose.
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string ReceivedRequest::Header(const std::string& name) const {
  // Starting at the first line feed skips the request line, whose target could contain a colon.
  std::size_t pos = text.find('\n');
  const std::size_t end = HeaderEnd(text);
  while (pos != std::string::npos && pos + 1 < end) {
    const std::size_t start = pos + 1;
    const std::size_t lineEnd = text.find('\n', start);
    std::string line = text.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && SameNoCase(line.substr(0, colon), name)) {
      std::size_t v = colon + 1;
      while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
      return line.substr(v);
    }
    pos = lineEnd;
  }
  return "";
}

// Tells a header with an empty value from a missing one, which Header cannot, as it returns "" for
// both.
bool ReceivedRequest::HasHeader(const std::string& name) const {
  const std::size_t end = HeaderEnd(text);
  std::size_t pos = text.find('\n');
  while (pos != std::string::npos && pos + 1 < end) {
    const std::size_t colon = text.find(':', pos + 1);
    const std::size_t lineEnd = text.find('\n', pos + 1);
    // A colon beyond lineEnd belongs to a later line. On a last line without a line feed lineEnd
    // is npos, the largest value, so the comparison still holds.
    if (colon != std::string::npos && colon < lineEnd &&
        SameNoCase(text.substr(pos + 1, colon - pos - 1), name)) {
      return true;
    }
    pos = lineEnd;
  }
  return false;
}

Reply Reply::Status(int code, const std::vector<std::pair<std::string, std::string>>& headers,
                    const std::string& body) {
  std::string text = "HTTP/1.0 " + std::to_string(code) + " " + ReasonPhrase(code) + "\r\n";
  bool hasLength = false;
  for (const auto& [name, value] : headers) {
    text += name + ": " + value + "\r\n";
    hasLength = hasLength || SameNoCase(name, "Content-Length");
  }
  // A Content-Length given by the caller is kept even if it disagrees with the body, so a test can
  // announce more bytes than it sends.
  if (!hasLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "\r\n" + body;
  return Raw(std::move(text));
}

Reply Reply::Html(const std::string& body) { return Status(200, {{"Content-Type", "text/html"}}, body); }

Reply Reply::Redirect(int code, const std::string& location) {
  return Status(code, {{"Location", location}});
}

Reply Reply::Raw(std::string bytes) {
  Reply reply;
  reply.pieces.push_back({std::move(bytes), 0});
  return reply;
}

// With no pieces and the default ending, Serve sends nothing and closes, even with keep-alive on.
Reply Reply::Hangup() { return Reply{}; }

Reply Reply::Silent() {
  Reply reply;
  reply.ending = Ending::Hold;
  return reply;
}

// Joins the existing pieces first, so their own pauses are lost, while pieces added later with
// Then keep theirs. Ten bytes with size 4 become pieces of 4, 4 and 2. size must be above zero,
// because the loop advances by it.
Reply& Reply::InPieces(std::size_t size, int pauseMs) {
  std::string all;
  for (const Piece& p : pieces) all += p.bytes;
  pieces.clear();
  for (std::size_t i = 0; i < all.size(); i += size) pieces.push_back({all.substr(i, size), pauseMs});
  return *this;
}

Reply& Reply::Then(std::string bytes, int pauseMs) {
  pieces.push_back({std::move(bytes), pauseMs});
  return *this;
}

Reply& Reply::Hold() {
  ending = Ending::Hold;
  return *this;
}

Reply& Reply::CloseAfter() {
  closeAfter = true;
  return *this;
}

Handler RequireBasicAuth(const std::string& user, const std::string& password, Reply granted) {
  const std::string expected = "Basic " + Base64Encode(user + ":" + password);
  return [expected, granted](const ReceivedRequest& request) {
    // The whole value is compared exactly, including the case of "Basic".
    if (request.Header("Authorization") == expected) return granted;
    return Reply::Status(401, {{"WWW-Authenticate", "Basic realm=\"test\""}}, "denied");
  };
}

Handler NotModifiedWhenAsked(Reply fresh) {
  return [fresh](const ReceivedRequest& request) {
    // Only the presence of the header counts; its date is not looked at.
    if (request.HasHeader("If-Modified-Since")) return Reply::Raw("HTTP/1.0 304 Not Modified\r\n\r\n");
    return fresh;
  };
}

TestHttpServer::TestHttpServer(const char* bindAddress) : address_(bindAddress) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, bindAddress, &address.sin_addr);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back into address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 128) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::fprintf(stderr, "test server: cannot listen: %s\n", std::strerror(errno));
    std::abort();
  }
  port_ = ntohs(address.sin_port);
  // Started last, when the socket is listening and all members are constructed, because the thread
  // uses them at once.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  stopping_ = true;
  // The acceptor is joined first because it alone changes connections_; after that the list can be
  // walked without the lock. The mutex must not be held here, since connection threads may still
  // need it to finish.
  acceptor_.join();
  ::close(listener_);
  for (Connection& c : connections_) c.thread.join();
}

std::string TestHttpServer::Url(const std::string& path) const { return "http://" + HostPort() + path; }

std::string TestHttpServer::HostPort() const { return address_ + ":" + std::to_string(port_); }

void TestHttpServer::Route(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(handler);
}

void TestHttpServer::Route(const std::string& path, Reply reply) {
  // Each request gets its own copy of reply, so the version digit that Serve may change does not
  // carry over to later requests.
  Route(path, Handler([reply](const ReceivedRequest&) { return reply; }));
}

void TestHttpServer::ForbidAuthorization(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  forbidAuthorization_.push_back(path);
}

// Returns a copy taken under the lock, so the caller can inspect it while further requests arrive.
std::vector<ReceivedRequest> TestHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t TestHttpServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

std::vector<std::string> TestHttpServer::Violations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return violations_;
}

void TestHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    const int socket = ::accept(listener_, nullptr, nullptr);
    if (socket < 0) continue;
    const int connection = ++accepted_;
    const int open = ++open_;
    // Raises the maximum to open if that is larger. A failed exchange reloads most, so the loop
    // ends once the stored value is at least open: with 2 stored and 3 open it becomes 3.
    for (int most = mostOpen_.load(); open > most && !mostOpen_.compare_exchange_weak(most, open);) {
    }
    ReapFinished();
    // The flag is shared between the thread and its list entry, so it stays valid while the vector
    // moves its entries around.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, socket, connection, done] {
      Serve(socket, connection);
      --open_;
      *done = true;
    });
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.push_back({std::move(thread), std::move(done)});
  }
}

void TestHttpServer::ReapFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    // The thread sets done as its last step, so this join returns almost at once although the
    // mutex is held.
    if (*it->done) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

bool TestHttpServer::ReadRequest(int socket, ReceivedRequest& request) {
  std::string data;
  std::size_t headerEnd = std::string::npos;
  std::size_t wanted = 0;
  char buffer[8192];
  int waited = 0;
  while (!stopping_ && waited < kRequestWaitMs) {
    if (headerEnd != std::string::npos && data.size() >= wanted) break;
    pollfd p{socket, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollMs);
    if (ready == 0) {
      waited += kPollMs;
      continue;
    }
    const ssize_t n = ready < 0 ? -1 : ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    // Stamped at the first byte: parsing and a busy machine only delay
    // what comes after.
    if (data.empty()) request.arrived = std::chrono::steady_clock::now();
    data.append(buffer, static_cast<std::size_t>(n));
    if (headerEnd == std::string::npos && (headerEnd = HeaderEnd(data)) != std::string::npos) {
      request.text = data.substr(0, headerEnd);
      wanted = headerEnd + static_cast<std::size_t>(std::atol(request.Header("Content-Length").c_str()));
    }
  }
  if (headerEnd == std::string::npos || data.size() < wanted) return false;
  request.text = data.substr(0, wanted);
  request.body = data.substr(headerEnd, wanted - headerEnd);
  const std::size_t space1 = data.find(' ');
  const std::size_t space2 = data.find(' ', space1 + 1);
  if (space1 == std::string::npos || space2 == std::string::npos || space2 > headerEnd) return true;
  request.method = data.substr(0, space1);
  request.target = data.substr(space1 + 1, space2 - space1 - 1);
  request.path = request.target;
  if (request.path.rfind("http://", 0) == 0) {
    const std::size_t slash = request.path.find('/', 7);
    request.path = slash == std::string::npos ? "/" : request.path.substr(slash);
  }
  return true;
}

Reply TestHttpServer::Answer(const ReceivedRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before any decision, so refused and unrouted requests show up in Requests too.
    requests_.push_back(request);
    for (const std::string& path : forbidAuthorization_) {
      if ((path == request.target || path == request.path) && request.HasHeader("Authorization")) {
        violations_.push_back("Authorization sent to " + request.target);
        return Reply::Status(400, {}, "credentials not wanted here");
      }
    }
    auto it = routes_.find(request.target);
    // The full target has precedence, so a test can give an absolute URL, as sent to a proxy, a
    // different answer from the plain path.
    if (it == routes_.end()) it = routes_.find(request.path);
    if (it != routes_.end()) handler = it->second;
  }
  if (!handler) return Reply::Status(404, {}, "not found");
  // The handler was copied under the lock but runs outside it, so it can take its time or call the
  // server's own methods without deadlocking on the mutex.
  return handler(request);
}

void TestHttpServer::Send(int socket, const Reply& reply) {
  for (const Reply::Piece& piece : reply.pieces) {
    // The reply is done before its last bytes can reach the client, which
    // may then ask again at once.
    if (&piece == &reply.pieces.back()) --answering_;
    SendAll(socket, piece.bytes);
    // Against the clock, not by counting naps: on a loaded machine each
    // nap runs late, and hundreds of them would stretch a pause past the
    // time-out it is meant to stay under.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(piece.pauseMs);
    for (auto now = std::chrono::steady_clock::now(); now < end && !stopping_;
         now = std::chrono::steady_clock::now()) {
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(5)));
    }
  }
}

void TestHttpServer::Serve(int socket, int connection) {
  ReceivedRequest request;
  request.connection = connection;
  while (ReadRequest(socket, request)) {
    const int answering = ++answering_;
    int most = mostAnswering_.load();
    while (answering > most && !mostAnswering_.compare_exchange_weak(most, answering)) {
    }
    Reply reply = Answer(request);
    const bool keep =
        keepAlive_ && !reply.closeAfter && !reply.pieces.empty() && reply.ending == Reply::Ending::Close;
    if (keepAlive_ && !reply.pieces.empty() && reply.pieces[0].bytes.rfind("HTTP/1.0 ", 0) == 0) {
      reply.pieces[0].bytes[7] = '1';
    }
    if (reply.pieces.empty()) --answering_;
    Send(socket, reply);
    if (keep) {
      request = ReceivedRequest{};
      request.connection = connection;
      continue;
    }
    if (reply.ending == Reply::Ending::Hold) {
      char sink[4096];
      while (!stopping_) {
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready < 0 || (ready > 0 && ::recv(socket, sink, sizeof sink, 0) <= 0)) break;
      }
    }
    break;
  }
  ::close(socket);
}

}  // namespace qvl::testing_support
