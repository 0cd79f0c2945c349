// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the network steps of one crawl share, handed to every connection.
// The crawl owns the settings; the look-up slots and the host cache live as
// long as the front end. All of it must outlive the connections.
namespace qvl {

struct NetSettings;
class SocketIo;
class LookupSlots;
class HostCache;
class ConnectionPool;
class TlsSocketIo;

struct NetContext {
  NetSettings* settings = nullptr;
  SocketIo* io = nullptr;
  LookupSlots* lookups = nullptr;
  // May be null: then every name goes to the resolver and nothing is kept.
  HostCache* cache = nullptr;
  // May be null: then every exchange opens its own connection and closes
  // it after the answer, with no limit per host.
  ConnectionPool* pool = nullptr;
  // May be null: then https addresses fail. When set, io is this same
  // object, so secured sockets read and write through it.
  TlsSocketIo* tls = nullptr;
};

}  // namespace qvl
