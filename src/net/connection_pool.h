// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The connections of one crawl by host: how many each host has open (at
// most the per-host limit), the idle ones a finished exchange left for the
// next address of that host, and how long a host that said it was busy
// must be left alone.
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "net/net_context.h"

namespace qvl {

// A busy host is waited for at most this long in all during one crawl;
// after that its addresses fail as "server busy" instead of waiting again.
constexpr std::uint32_t kMaxHostWaitMs = 180000;

struct PoolLimits {
  int perHost = 6;
  int idlePerHost = 6;
  int idleTotal = 32;
  // An idle connection unused this long is closed: servers drop them too.
  std::uint32_t quietMs = 15000;
  std::uint32_t hostWaitMs = kMaxHostWaitMs;
};

enum class [[nodiscard]] PoolGrant{
    Reused,  // socket holds an idle connection to the host
    Open,    // a new connection may be opened
    Wait,    // the host is at its limit, or asked us to wait
};

class ConnectionPool {
 public:
  explicit ConnectionPool(const NetContext& net, PoolLimits limits = {});
  // Closes the idle connections.
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // Asks for a connection to host:port. Reused and Open count it as in use
  // until Release. fresh: never an idle one (a retry after a reused one
  // failed).
  PoolGrant Acquire(const std::string& key, bool fresh, int& socket);
  // Counts a connection that is not ours (a browser's) against the host's
  // limit, when there is room: idle connections of ours make way for it.
  // Ended by Release with kNoSocket.
  [[nodiscard]] bool AcquireUse(const std::string& key);
  // Ends a use that Acquire granted. A socket kept goes idle (when there is
  // room), otherwise it is closed; kNoSocket when it is already closed.
  void Release(const std::string& key, int socket, bool keep);
  // The host said "not now, ask again in waitMs": nothing new goes to it
  // until the hold ends. A host has one hold at a time, and the one that
  // ends first stands: the shortest wait asked for wins. False, with no
  // new hold, once the host's holds have added up to limits.hostWaitMs;
  // the last one granted is cut to what is left of that.
  [[nodiscard]] bool HoldHost(const std::string& key, std::uint32_t waitMs);
  // Milliseconds left of a hold, 0 when there is none.
  std::uint32_t HoldLeft(const std::string& key) const;
  // Closes idle connections that were quiet too long.
  void CloseQuiet();

  // The key of host and port as the pool knows them.
  static std::string KeyOf(const char* host, int port);

 private:
  struct Idle {
    int socket;
    std::uint32_t since;
  };
  struct Host {
    int inUse = 0;
    std::deque<Idle> idle;  // newest at the back
    bool held = false;
    std::uint32_t holdUntil = 0;
    std::uint32_t heldMs = 0;  // the holds granted so far, added up
  };
  // An idle connection the server has closed (or sent stray bytes on) is
  // no use.
  bool StillGood(int socket) const;
  void CloseIdle(Host& host, std::size_t index);
  void CloseOldestIdle();

  const NetContext& net_;
  PoolLimits limits_;
  std::map<std::string, Host> hosts_;
  int idleTotal_ = 0;
};

}  // namespace qvl
