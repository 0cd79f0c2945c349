// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Non-blocking TCP under the HTTP transfer: zero-wait polls, a connection
// state machine and the send and receive steps. No call here ever blocks;
// a step that cannot proceed says so and is called again later.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "net/host_lookup.h"
#include "net/net_context.h"
#include "net/net_settings.h"
#include "net/progress_event.h"
#include "net/socket_io.h"
#include "net/step_result.h"
#include "net/transfer_error.h"

namespace qvl {

constexpr int kSendPiece = 512;
constexpr int kReceivePiece = 4096;

// Zero-wait readiness of a real socket: 1 ready, 0 not ready, -1 error.
int PollReadable(int socket);
int PollWritable(int socket);
// Applies the fixed option set to a real socket; true only if every option
// this platform has succeeded.
[[nodiscard]] bool ConfigureSocket(int socket);

enum class ConnectionState {
  csResolving,
  csCreating,
  csWaiting,
  csTunnelSending,  // CONNECT to the proxy
  csTunnelReading,  // the proxy's answer to it
  csHandshaking,    // TLS
  csConnected,
  csFailed
};

struct NetConnection {
  NetConnection() = default;
  // Closes a socket still open.
  ~NetConnection();
  NetConnection(const NetConnection&) = delete;
  NetConnection& operator=(const NetConnection&) = delete;

  int socket = kNoSocket;
  ConnectionState state = ConnectionState::csFailed;
  const char* host = nullptr;  // not owned
  int port = 0;
  // The resolved addresses are tried in their order until one connects.
  AddressList addresses;
  int addressIndex = 0;
  sockaddr_storage peer{};
  ProgressEvent* progress = nullptr;
  std::uint32_t startTick = 0;
  HostLookup lookup;
  const NetContext* net = nullptr;
  // The peer's numeric address that the progress text points at once
  // connected.
  char peerText[INET6_ADDRSTRLEN] = "";

  // For https: the name the certificate must carry (brackets stripped);
  // empty for plain HTTP.
  std::string tlsHost;
  // Through a proxy: the "host:port" its tunnel leads to, asked for first.
  std::string tunnelTarget;
  std::string tunnelRequest;
  int tunnelDone = 0;
  char tunnelReply[1024] = "";
  std::uint32_t lastActivity = 0;
  // Why a TLS or tunnel step failed, with the details a user needs.
  TransferError failure = TransferError::teNone;
  std::string failureReason;
};

// Begins connecting to host:port; net must outlive the connection.
void StartConnect(NetConnection& connection, const NetContext& net, const char* host, int port,
                  ProgressEvent* progress);
// Makes a just started connection secure: TLS to tlsHost (the address's
// host) after the connect, through a CONNECT tunnel to tlsHost:tlsPort
// first when the connection goes to a proxy.
void RequireTls(NetConnection& connection, const char* tlsHost, int tlsPort, bool throughProxy);
// Complete once connected; Failed closes the socket.
StepResult ConnectStep(NetConnection& connection);
// Closes the socket if one is open.
void CloseConnection(NetConnection& connection);
// Takes over a socket that is already connected to host:port (an idle one
// of the pool) as connected.
void AdoptConnection(NetConnection& connection, const NetContext& net, int socket, const char* host, int port,
                     ProgressEvent* progress);
// Gives up the socket without closing it, for the pool to keep.
int ReleaseSocket(NetConnection& connection);

// Finds the end of a response header in the first count bytes: the position
// just past the blank line, or 0.
using HeaderEndFinder = int (*)(const char* bytes, int count);

// Sends data[sent..length) in pieces as far as the socket accepts.
StepResult SendStep(const NetContext& net, int socket, const char* data, int length, int& sent, int piece,
                    std::uint32_t& lastActivity);
// Reads a header by peeking, then takes exactly the header off the socket so
// what follows stays there (a tunnel's reply, before TLS starts). Complete with the header terminated in
// buffer; PeerClosed when the peer closed first (buffer holds what came); Failed also when no header end fits
// in the buffer. seen is 0 at the start.
StepResult ReceiveHeaderStep(const NetContext& net, int socket, char* buffer, int size, int& seen, int piece,
                             HeaderEndFinder finder, std::uint32_t& lastActivity);
// Reads a header off the socket in as few calls as it arrives in: seen
// counts the bytes held (0 at the start). Complete with the header
// terminated in buffer and the bytes that came after it (the start of what
// follows) right behind the terminator, extra of them; PeerClosed when the
// peer closed first (buffer holds what came, terminated); Failed also when
// no header end fits in the buffer.
StepResult ReadHeaderStep(const NetContext& net, int socket, char* buffer, int size, int& seen, int& extra,
                          int piece, HeaderEndFinder finder, std::uint32_t& lastActivity);
// Reads into buffer + filled up to limit; Complete when filled reached it.
StepResult ReceiveStep(const NetContext& net, int socket, char* buffer, int limit, int& filled, int piece,
                       std::uint32_t& lastActivity);

}  // namespace qvl
