#include "crawl/crawl_host.h"

#include <poll.h>

#include <algorithm>
#include <iterator>

namespace qvl {

void CrawlHost::WaitForActivity(const WaitSocket* sockets, int count, int max_ms) {
  // Called on every idle pass: no allocation. A crawl has at most this many
  // connections.
  pollfd fds[100];
  const int used = std::clamp(count, 0, static_cast<int>(std::size(fds)));
  for (int i = 0; i < used; ++i) {
    fds[i] = pollfd{};
    fds[i].fd = sockets[i].socket;
    fds[i].events = sockets[i].want_write ? POLLOUT : POLLIN;
  }
  // With no socket this is a plain sleep of max_ms: something else (a name
  // look-up, a cancel) is what the engine waits for.
  poll(fds, static_cast<nfds_t>(used), max_ms);
}

}  // namespace qvl
