// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/tls_socket_io.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>

namespace qvl {

// What the session's BIO writes to and reads from: the wrapped layer, so
// TLS bytes travel like plain ones (no SIGPIPE, the same would-block).
struct SocketLink {
  SocketIo* io = nullptr;
  int socket = kNoSocket;
};

struct TlsSocketIo::Session {
  SocketLink link;
  struct SslFree {
    void operator()(ssl_st* ssl) const { SSL_free(ssl); }
  };
  std::unique_ptr<ssl_st, SslFree> ssl;
  std::string host;
  // Decrypted bytes not yet taken; peeks look here.
  std::string plain;
  // The peer ended the stream: cleanly (close_notify) or not.
  bool closed = false;
  bool broken = false;
  bool established = false;
};

void TlsSocketIo::ContextFree::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }

namespace {

// Why OpenSSL gave up, in its own words ("wrong version number"), with the
// queue cleared so the next connection does not inherit it.
std::string TakeLibraryError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "connection closed during the handshake";
  if (const char* reason = ERR_reason_error_string(code)) return reason;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

int LinkWrite(BIO* bio, const char* data, int length) {
  const auto* link = static_cast<const SocketLink*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  const long n = link->io->Send(link->socket, data, length);
  if (n == kIoWouldBlock) BIO_set_retry_write(bio);
  return n >= 0 ? static_cast<int>(n) : -1;
}

int LinkRead(BIO* bio, char* buffer, int length) {
  const auto* link = static_cast<const SocketLink*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  const long n = link->io->Receive(link->socket, buffer, length, false);
  if (n == kIoWouldBlock) BIO_set_retry_read(bio);
  return n >= 0 ? static_cast<int>(n) : -1;
}

long LinkControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int LinkCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// Made once for the process and never changed, like OpenSSL's own methods.
const BIO_METHOD* LinkMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "qvl socket");
    if (m != nullptr) {
      BIO_meth_set_write(m, LinkWrite);
      BIO_meth_set_read(m, LinkRead);
      BIO_meth_set_ctrl(m, LinkControl);
      BIO_meth_set_create(m, LinkCreate);
    }
    return m;
  }();
  return method;
}

bool IsAddressLiteral(const char* host) {
  unsigned char bytes[16];
  return ::inet_pton(AF_INET, host, bytes) == 1 || ::inet_pton(AF_INET6, host, bytes) == 1;
}

bool NameMismatch(long verify) {
  return verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH;
}

TlsFailure DescribeVerifyFailure(long verify, const std::string& host, std::string& reason) {
  if (NameMismatch(verify)) {
    reason = "certificate is for another host: " + host;
    return TlsFailure::OtherHost;
  }
  reason = "certificate not trusted: ";
  reason += X509_verify_cert_error_string(verify);
  return TlsFailure::Untrusted;
}

}  // namespace

bool IsUsableCaFile(const char* path) {
  TlsSocketIo probe(SystemSocketIo());
  TlsSettings settings;
  settings.caFile = path;
  return path[0] != '\0' && probe.Setup(settings) == TlsSetup::Ready;
}

TlsSocketIo::TlsSocketIo(SocketIo& inner) : inner_(inner) {}

TlsSocketIo::~TlsSocketIo() = default;

TlsSetup TlsSocketIo::Setup(const TlsSettings& settings) {
  settings_ = settings;
  acceptUnverified_ = settings.acceptUnverified;
  context_.reset();
  // Reading the system's certificates takes a while; a crawl of plain http
  // sites never needs them. A file of the user's own is read now, so that a
  // problem with it is known at the start.
  if (settings.caFile.empty()) return TlsSetup::Ready;
  return MakeContext();
}

TlsSetup TlsSocketIo::MakeContext() {
  const TlsSettings& settings = settings_;
  context_.reset(SSL_CTX_new(TLS_client_method()));
  if (!context_) return TlsSetup::LibraryFailed;
  SSL_CTX* context = context_.get();
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // Partial writes let the send step hand over pieces; the step may offer
  // the same bytes again from a moved position after a would-block.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Verification always runs; accepting unverified certificates only keeps
  // a failed check from ending the handshake.
  SSL_CTX_set_verify(context, acceptUnverified_ ? SSL_VERIFY_NONE : SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_set_default_verify_paths(context) != 1) ERR_clear_error();
  if (!settings.caFile.empty() &&
      SSL_CTX_load_verify_locations(context, settings.caFile.c_str(), nullptr) != 1) {
    ERR_clear_error();
    return TlsSetup::CaFileUnreadable;
  }
  return TlsSetup::Ready;
}

bool TlsSocketIo::Secure(int socket, const char* host) {
  // An unreadable file of the user's was reported by Setup; the system's
  // certificates still serve.
  if (!context_) static_cast<void>(MakeContext());
  if (!context_) return false;
  auto session = std::make_unique<Session>();
  session->ssl.reset(SSL_new(context_.get()));
  session->host = host;
  session->link = SocketLink{&inner_, socket};
  SSL* ssl = session->ssl.get();
  BIO* bio = LinkMethod() != nullptr ? BIO_new(LinkMethod()) : nullptr;
  if (ssl == nullptr || bio == nullptr) {
    BIO_free(bio);
    ERR_clear_error();
    return false;
  }
  BIO_set_data(bio, &session->link);
  SSL_set_bio(ssl, bio, bio);  // the session owns the BIO from here
  bool named = false;
  if (IsAddressLiteral(host)) {
    named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) == 1;
  } else {
    // Server name indication is for names only, never for literals.
    named = SSL_set_tlsext_host_name(ssl, host) == 1 && SSL_set1_host(ssl, host) == 1;
  }
  if (!named) {
    ERR_clear_error();
    return false;
  }
  SSL_set_connect_state(ssl);
  sessions_[socket] = std::move(session);
  return true;
}

HandshakeResult TlsSocketIo::Handshake(int socket, TlsFailure& failure, std::string& reason) {
  Session* session = Find(socket);
  failure = TlsFailure::Protocol;
  if (session == nullptr) {
    reason = "TLS not started";
    return HandshakeResult::Failed;
  }
  SSL* ssl = session->ssl.get();
  const int result = SSL_do_handshake(ssl);
  const long verify = SSL_get_verify_result(ssl);
  if (result != 1) {
    const int error = SSL_get_error(ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return HandshakeResult::Again;
    if (verify != X509_V_OK) {
      ERR_clear_error();
      failure = DescribeVerifyFailure(verify, session->host, reason);
    } else {
      reason = "TLS handshake failed: " + TakeLibraryError();
    }
    return HandshakeResult::Failed;
  }
  if (verify != X509_V_OK) {
    if (!acceptUnverified_) {
      failure = DescribeVerifyFailure(verify, session->host, reason);
      return HandshakeResult::Failed;
    }
    if (unverifiedHosts_.insert(session->host).second && onUnverified) {
      std::string reason;
      DescribeVerifyFailure(verify, session->host, reason);
      onUnverified(session->host, reason);
    }
  }
  session->established = true;
  failure = TlsFailure::None;
  return HandshakeResult::Done;
}

TlsSocketIo::Session* TlsSocketIo::Find(int socket) {
  auto it = sessions_.find(socket);
  return it != sessions_.end() ? it->second.get() : nullptr;
}

void TlsSocketIo::Fill(Session& session, long wanted) {
  char piece[4096];
  while (!session.closed && !session.broken && static_cast<long>(session.plain.size()) < wanted) {
    const long room = std::min<long>(sizeof piece, wanted - static_cast<long>(session.plain.size()));
    const int n = SSL_read(session.ssl.get(), piece, static_cast<int>(room));
    if (n > 0) {
      session.plain.append(piece, static_cast<std::size_t>(n));
      continue;
    }
    const int error = SSL_get_error(session.ssl.get(), n);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return;
    // Only close_notify ends a stream cleanly; a bare close could be a cut
    // an attacker made, so it counts as a failed read.
    if (error == SSL_ERROR_ZERO_RETURN) {
      session.closed = true;
    } else {
      session.broken = true;
    }
    ERR_clear_error();
  }
}

OpenedSocket TlsSocketIo::Open(int family) { return inner_.Open(family); }
bool TlsSocketIo::Configure(int socket) { return inner_.Configure(socket); }
bool TlsSocketIo::SetNonBlocking(int socket) { return inner_.SetNonBlocking(socket); }
ConnectOutcome TlsSocketIo::Connect(int socket, const sockaddr* peer, socklen_t length) {
  return inner_.Connect(socket, peer, length);
}
bool TlsSocketIo::ConnectFailed(int socket) { return inner_.ConnectFailed(socket); }
int TlsSocketIo::PollWritable(int socket) { return inner_.PollWritable(socket); }

int TlsSocketIo::PollReadable(int socket) {
  Session* session = Find(socket);
  if (session != nullptr && session->established &&
      (!session->plain.empty() || session->closed || session->broken ||
       SSL_pending(session->ssl.get()) > 0)) {
    return 1;
  }
  return inner_.PollReadable(socket);
}

bool TlsSocketIo::PeerShutDown(int socket) {
  Session* session = Find(socket);
  if (session == nullptr) return inner_.PeerShutDown(socket);
  if (session->closed || session->broken) return true;
  return SSL_pending(session->ssl.get()) == 0 && inner_.PeerShutDown(socket);
}

long TlsSocketIo::Send(int socket, const char* data, long length) {
  Session* session = Find(socket);
  if (session == nullptr) return inner_.Send(socket, data, length);
  if (!session->established || session->broken) return kIoError;
  std::size_t written = 0;
  if (SSL_write_ex(session->ssl.get(), data, static_cast<std::size_t>(length), &written) == 1) {
    return static_cast<long>(written);
  }
  const int error = SSL_get_error(session->ssl.get(), 0);
  ERR_clear_error();
  return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? kIoWouldBlock : kIoError;
}

long TlsSocketIo::Receive(int socket, char* buffer, long length, bool peek) {
  Session* session = Find(socket);
  if (session == nullptr) return inner_.Receive(socket, buffer, length, peek);
  if (!session->established || length <= 0) return kIoError;
  Fill(*session, length);
  if (session->plain.empty()) {
    if (session->broken) return kIoError;
    return session->closed ? 0 : kIoWouldBlock;
  }
  const std::size_t count = std::min(session->plain.size(), static_cast<std::size_t>(length));
  std::memcpy(buffer, session->plain.data(), count);
  if (!peek) session->plain.erase(0, count);
  return static_cast<long>(count);
}

void TlsSocketIo::Close(int socket) {
  auto it = sessions_.find(socket);
  if (it != sessions_.end()) {
    // One try at saying goodbye; the socket closes right after either way.
    if (it->second->established && !it->second->broken) SSL_shutdown(it->second->ssl.get());
    ERR_clear_error();
    sessions_.erase(it);
  }
  inner_.Close(socket);
}

}  // namespace qvl
