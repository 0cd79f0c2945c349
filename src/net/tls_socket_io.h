// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TLS over the socket layer. Wraps another SocketIo: sockets that went
// through Secure() carry TLS, every other socket passes straight through,
// so the send, receive and peek steps need not know which is which.
// Decrypted bytes wait in a buffer of the session, which is what lets the
// header step peek at a response split over several TLS records.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "net/socket_io.h"

struct ssl_ctx_st;
struct ssl_st;

namespace qvl {

struct TlsSettings {
  // A file of extra trusted certificates (PEM), besides the system store.
  std::string caFile;
  // Certificates that fail verification are used anyway; every host this
  // happened on is remembered so the crawl can log it.
  bool acceptUnverified = false;
};

enum class TlsSetup { Ready, CaFileUnreadable, LibraryFailed };

enum class HandshakeResult { Done, Again, Failed };

enum class TlsFailure { None, Untrusted, OtherHost, Protocol };

// path is a file of PEM certificates that TLS can load.
bool IsUsableCaFile(const char* path);

class TlsSocketIo final : public SocketIo {
 public:
  explicit TlsSocketIo(SocketIo& inner);
  ~TlsSocketIo() override;
  TlsSocketIo(const TlsSocketIo&) = delete;
  TlsSocketIo& operator=(const TlsSocketIo&) = delete;

  // Takes the settings. The client context is made when the first socket
  // is secured, or at once when a file of trusted certificates is to be
  // checked (CaFileUnreadable: only the system's certificates are trusted).
  [[nodiscard]] TlsSetup Setup(const TlsSettings& settings);
  // Starts TLS on a connected socket for host (its name or a literal
  // address, without brackets): SNI and the name the certificate must hold.
  [[nodiscard]] bool Secure(int socket, const char* host);
  // Drives the handshake without blocking; on Failed, reason names why
  // ("certificate not trusted: certificate has expired").
  [[nodiscard]] HandshakeResult Handshake(int socket, TlsFailure& failure, std::string& reason);
  // The hosts whose certificate was accepted without passing verification.
  const std::set<std::string>& UnverifiedHosts() const { return unverifiedHosts_; }
  // Called once for each host added to UnverifiedHosts, with the reason
  // its certificate failed.
  std::function<void(const std::string& host, const std::string& reason)> onUnverified;

  OpenedSocket Open(int family) override;
  [[nodiscard]] bool Configure(int socket) override;
  [[nodiscard]] bool SetNonBlocking(int socket) override;
  ConnectOutcome Connect(int socket, const sockaddr* peer, socklen_t length) override;
  bool ConnectFailed(int socket) override;
  int PollReadable(int socket) override;
  int PollWritable(int socket) override;
  bool PeerShutDown(int socket) override;
  long Send(int socket, const char* data, long length) override;
  long Receive(int socket, char* buffer, long length, bool peek) override;
  void Close(int socket) override;
  bool ReportsWouldBlock() const override { return inner_.ReportsWouldBlock(); }

 private:
  struct Session;
  struct ContextFree {
    void operator()(ssl_ctx_st* context) const;
  };
  Session* Find(int socket);
  // Decrypts until wanted bytes wait or nothing more is there right now.
  void Fill(Session& session, long wanted);

  SocketIo& inner_;
  // Made by the first connection that needs it (or by Setup when a file of
  // trusted certificates is to be checked).
  [[nodiscard]] TlsSetup MakeContext();

  std::unique_ptr<ssl_ctx_st, ContextFree> context_;
  TlsSettings settings_;
  bool acceptUnverified_ = false;
  std::map<int, std::unique_ptr<Session>> sessions_;
  std::set<std::string> unverifiedHosts_;
};

}  // namespace qvl
