// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The replaceable pieces of a crawl's surroundings, which a front end or a
// test hands StartCrawl; apart from the crawl's own state, so a front end
// that passes them compiles nothing of the crawl's inside.
#include <functional>

#include "net/resolver.h"
#include "net/socket_io.h"
#include "platform/clock.h"

namespace qvl {

struct CrawlServices {
  Resolver* resolver = nullptr;  // null: the system resolver
  SocketIo* io = nullptr;        // null: real sockets
  // Free space for the base directory in units of 1,024,000 bytes, -1 when
  // unknown; empty: FreeMegabytes.
  std::function<long(const char* baseDir)> freeMegabytes;
  // Time-outs, checkpoints and the elapsed time; null: the system's.
  const TickClock* clock = nullptr;
  // The caller holds the project's lock (LockProjectFiles) and keeps it
  // until it has saved what the crawl learnt of the project.
  bool projectLocked = false;
  // Threads that scan and write the stored pages; -1: one a core, at most
  // one a connection; 0: the crawl's own thread does it.
  int scanThreads = -1;
};

}  // namespace qvl
