// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/connection_pool.h"

#include <algorithm>
#include <cstdio>

#include "net/net_settings.h"
#include "net/socket_io.h"

namespace qvl {

ConnectionPool::ConnectionPool(const NetContext& net, PoolLimits limits) : net_(net), limits_(limits) {}

ConnectionPool::~ConnectionPool() {
  for (auto& [key, host] : hosts_) {
    for (const Idle& idle : host.idle) net_.io->Close(idle.socket);
  }
}

// Folds ASCII letters only, whatever the locale, so WWW and www with port 80 share the key www:80.
// A null host gives just :80.
std::string ConnectionPool::KeyOf(const char* host, int port) {
  std::string key = host != nullptr ? host : "";
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  char number[16];
  std::snprintf(number, sizeof number, ":%d", port);
  return key + number;
}

bool ConnectionPool::StillGood(int socket) const { return net_.io->PollReadable(socket) == 0; }

void ConnectionPool::CloseIdle(Host& host, std::size_t index) {
  net_.io->Close(host.idle[index].socket);
  host.idle.erase(host.idle.begin() + static_cast<long>(index));
  --idleTotal_;
}

// The clock is 32 bits wide and wraps, so ages compare by signed difference: 0xFFFFFFF0 minus 0x10
// gives -32, and the first counts as older.
void ConnectionPool::CloseOldestIdle() {
  Host* oldest = nullptr;
  for (auto& [key, host] : hosts_) {
    if (host.idle.empty()) continue;
    if (oldest == nullptr ||
        static_cast<std::int32_t>(host.idle.front().since - oldest->idle.front().since) < 0) {
      oldest = &host;
    }
  }
  if (oldest != nullptr) CloseIdle(*oldest, 0);
}

PoolGrant ConnectionPool::Acquire(const std::string& key, bool fresh, int& socket) {
  socket = kNoSocket;
  Host& host = hosts_[key];
  if (HoldLeft(key) > 0) return PoolGrant::Wait;
  host.held = false;
  // Dead sockets are closed on the way, and a fresh request closes every idle one. Open is
  // therefore reached only with no idle connection left, and the limit check below needs to look
  // at inUse alone.
  while (!host.idle.empty()) {
    const Idle idle = host.idle.back();
    if (fresh || !StillGood(idle.socket)) {
      CloseIdle(host, host.idle.size() - 1);
      continue;
    }
    host.idle.pop_back();
    --idleTotal_;
    ++host.inUse;
    socket = idle.socket;
    return PoolGrant::Reused;
  }
  if (host.inUse >= limits_.perHost) return PoolGrant::Wait;
  ++host.inUse;
  return PoolGrant::Open;
}

bool ConnectionPool::AcquireUse(const std::string& key) {
  Host& host = hosts_[key];
  if (HoldLeft(key) > 0 || host.inUse >= limits_.perHost) return false;
  host.held = false;
  while (!host.idle.empty() && host.inUse + static_cast<int>(host.idle.size()) >= limits_.perHost)
    CloseIdle(host, 0);
  ++host.inUse;
  return true;
}

void ConnectionPool::Release(const std::string& key, int socket, bool keep) {
  Host& host = hosts_[key];
  if (host.inUse > 0) --host.inUse;
  if (socket == kNoSocket) return;
  // Idle ones and those in use together stay within the host's limit.
  if (!keep || limits_.idlePerHost < 1 || limits_.idleTotal < 1 ||
      host.inUse + static_cast<int>(host.idle.size()) >= limits_.perHost) {
    net_.io->Close(socket);
    return;
  }
  if (static_cast<int>(host.idle.size()) >= limits_.idlePerHost) CloseIdle(host, 0);
  // Comes after the eviction within the host, which may already have made room in the total.
  if (idleTotal_ >= limits_.idleTotal) CloseOldestIdle();
  host.idle.push_back({socket, NetNow(*net_.settings)});
  ++idleTotal_;
}

bool ConnectionPool::HoldHost(const std::string& key, std::uint32_t waitMs) {
  const std::uint32_t left = HoldLeft(key);
  Host& host = hosts_[key];
  const std::uint32_t now = NetNow(*net_.settings);
  if (left > 0) {
    // Holds never add up behind each other: a shorter one replaces the
    // hold in force, and the time it spares is not counted.
    if (waitMs < left) {
      host.holdUntil = now + waitMs;
      host.heldMs -= left - waitMs;
    }
    return true;
  }
  if (host.heldMs >= limits_.hostWaitMs) return false;
  const std::uint32_t granted = std::min(waitMs, limits_.hostWaitMs - host.heldMs);
  host.held = true;
  host.holdUntil = now + granted;
  host.heldMs += granted;
  return true;
}

std::uint32_t ConnectionPool::HoldLeft(const std::string& key) const {
  const auto it = hosts_.find(key);
  if (it == hosts_.end() || !it->second.held) return 0;
  const std::int32_t left = static_cast<std::int32_t>(it->second.holdUntil - NetNow(*net_.settings));
  return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

void ConnectionPool::CloseQuiet() {
  const std::uint32_t now = NetNow(*net_.settings);
  for (auto& [key, host] : hosts_) {
    while (!host.idle.empty() && now - host.idle.front().since > limits_.quietMs) CloseIdle(host, 0);
  }
}

}  // namespace qvl
